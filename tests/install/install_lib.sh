# Shared by the install cases: an install of the build into a place of its own, the
# reading of the installed desktop entry, and checks that count their failures and go on.
# Sourced; the caller has set -euo pipefail.

failures=0

# fail MESSAGE: one failed check; CHECK_CONTEXT, when set, names the case on its line.
fail() {
    echo "FAIL${CHECK_CONTEXT:+ [$CHECK_CONTEXT]}: $*"
    failures=$((failures + 1))
}

# finish: the end of a case script, failed if any check failed.
finish() {
    [ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
    echo "passed"
}

# install_into BUILD DESTDIR PREFIX: `cmake --install` of BUILD, staged under DESTDIR
# when it is not empty; only its errors are shown.
install_into() {
    local build="$1" destdir="$2" prefix="$3"
    if [ -n "$destdir" ]; then
        DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" >/dev/null
    else
        env -u DESTDIR cmake --install "$build" --prefix "$prefix" >/dev/null
    fi
}

# desktop_exec_path FILE: the program that the entry's Exec= starts, its escapes undone.
# Exec= holds one argument in double quotes; the value's own escapes (\\ for \) come off
# first, then the quoting's (\" \` \$ \\), then %% is a plain %.
desktop_exec_path() {
    local value i c out="" quoted=""
    value="$(sed -n 's/^Exec=//p' "$1")"
    for ((i = 0; i < ${#value}; i++)); do
        c="${value:i:1}"
        if [ "$c" = "\\" ]; then
            i=$((i + 1))
            c="${value:i:1}"
            [ "$c" = "\\" ] || { echo "unknown escape \\$c in Exec=$value" >&2; return 1; }
        fi
        out+="$c"
    done
    [ "${out:0:1}" = '"' ] && [ "${out: -1}" = '"' ] ||
        { echo "Exec= is not one quoted argument: $value" >&2; return 1; }
    out="${out:1:${#out}-2}"
    for ((i = 0; i < ${#out}; i++)); do
        c="${out:i:1}"
        if [ "$c" = "\\" ]; then
            i=$((i + 1))
            c="${out:i:1}"
        elif [ "$c" = "%" ]; then
            i=$((i + 1))
            [ "${out:i:1}" = "%" ] || { echo "a field code in Exec=$value" >&2; return 1; }
        fi
        quoted+="$c"
    done
    printf '%s\n' "$quoted"
}
