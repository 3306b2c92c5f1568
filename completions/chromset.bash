# bash completion for chromset, written by hand beside vek's generated one:
# its options, then the name of a database file.
_chromset() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && return 0
    done
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-b --sh --bourne-shell -c --csh --c-shell -p
            --print-database --preview --help --version' -- "$cur"))
    fi
}
complete -o default -F _chromset chromset
