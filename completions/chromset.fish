# fish completion for chromset, written by hand beside vek's generated one.
complete -c chromset -s b -l sh -d 'print Bourne shell code that sets VEK_COLORS'
complete -c chromset -l bourne-shell -d 'print Bourne shell code that sets VEK_COLORS'
complete -c chromset -s c -l csh -d 'print C shell code that sets VEK_COLORS'
complete -c chromset -l c-shell -d 'print C shell code that sets VEK_COLORS'
complete -c chromset -s p -l print-database -d 'print the built-in database (a commented file)'
complete -c chromset -l preview -d 'print each entry of the database in its own colours'
complete -c chromset -l help -d 'display this help and exit'
complete -c chromset -l version -d 'output version information and exit'
