# Shared by the shell tests of the generated and installed files: a private
# temporary directory removed at exit, checks that report what failed and
# let the test go on, and locales made on demand.
set -uo pipefail
export LC_ALL=C
unset LANGUAGE
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_same WHAT EXPECTED ACTUAL: the two texts are equal.
expect_same() {
    if [[ $2 != "$3" ]]; then
        fail "$1"
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /' >&2
    fi
}

# expect_in WHAT NEEDLE TEXT: TEXT contains NEEDLE.
expect_in() {
    [[ $3 == *"$2"* ]] || fail "$1: no \"$2\" in: ${3:0:400}"
}

# make_locale NAME (such as de_DE.UTF-8): made in $work/locales, which the
# caller passes as LOCPATH; false when the system cannot make it.
make_locale() {
    local name=$1
    [[ -d $work/locales/$name ]] && return 0
    mkdir -p "$work/locales"
    localedef -i "${name%%.*}" -f "${name#*.}" "$work/locales/$name" 2>/dev/null
    [[ -f $work/locales/$name/LC_CTYPE ]]
}

# The end of every test: the verdict and the exit status.
finish() {
    if ((failures)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
