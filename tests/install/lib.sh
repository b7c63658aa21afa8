# shellcheck shell=bash
# Sourced by the tests of what `make install` and `make package` put in place: checks that
# report and count, and a scratch folder removed at the end.

set -uo pipefail

INSTALL_FAILURES=0
INSTALL_PASSES=0
INSTALL_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kx-install.XXXXXX")
trap 'rm -rf "$INSTALL_TMP"' EXIT

# check WHAT EXPECTED ACTUAL
check() {
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
        INSTALL_PASSES=$((INSTALL_PASSES + 1))
    else
        printf 'FAIL: %s:\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3" >&2
        INSTALL_FAILURES=$((INSTALL_FAILURES + 1))
    fi
}

# check_runs WHAT COMMAND...: the command succeeds; its output is shown when it does not.
check_runs() {
    local what=$1 output
    shift
    if output=$("$@" 2>&1); then
        check "$what" ok ok
    else
        check "$what" "success" "failure: $output"
    fi
}

# install_into DESTDIR BUILD [PREFIX]: what `make install` puts in place, under DESTDIR, and
# its record for make uninstall, BUILD/install_record.txt.
install_into() {
    DESTDIR=$1 "$(dirname "${BASH_SOURCE[0]}")/../../scripts/install.sh" "$2" "${3:-/usr/local}" \
        "$2/install_record.txt" >"$INSTALL_TMP/install.log" 2>&1 ||
        { cat "$INSTALL_TMP/install.log" >&2; echo "FAIL: make install's install" >&2; exit 1; }
}

# The bytes of a file, as numbers on one line.
bytes_of() { od -An -tu1 -v "$1" | tr -s ' \n' ' '; }

finish() {
    echo "$INSTALL_PASSES passed, $INSTALL_FAILURES failed"
    [ "$INSTALL_FAILURES" -eq 0 ]
}
