#!/usr/bin/env bash
# scripts/play.sh, as make play runs the programs: a stand-in program ends in each way, and
# what the script says and the status it gives make are checked; the shipped settings are
# copied into a folder without any, and never over an existing file.
#
#   play_script_tests.sh PLAY-SCRIPT
set -uo pipefail
play=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx-play.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
expect() {
    if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}

printf 'shipped\r\n' >"$tmp/default.cfg"
# A stand-in for kormivex that ends as KX_ENDING says: a status, or a signal it sends itself.
cat >"$tmp/kormivex" <<'PROGRAM'
#!/usr/bin/env bash
case $KX_ENDING in
  signal-*) kill -s "${KX_ENDING#signal-}" $$ ;;
  *) exit "$KX_ENDING" ;;
esac
PROGRAM
chmod +x "$tmp/kormivex"
# run ENDING: play.sh runs the stand-in in a folder of its own; its status in got_status and
# the last line it wrote in got_said.
run() {
    local folder=$tmp/run-$1
    mkdir -p "$folder"
    (cd "$folder" && KX_ENDING=$1 "$play" "$tmp/kormivex" "$tmp/default.cfg" >"$tmp/out" 2>&1)
    got_status=$?
    got_said=$(tail -n 1 "$tmp/out")  # after what bash says of a signal
}

# how the program ends | status of make play | what it says
while IFS='|' read -r ending status said; do
    run "$ending"
    expect "$ending: status" "$status" "$got_status"
    expect "$ending: said" "$said" "$got_said"
done <<'CASES'
0|0|
255|0|kormivex ended with status 255: stopped by Ctrl+Break or by closing its window, as DOS stops a program on Ctrl+Break
106|0|kormivex ended with status 106
2|0|kormivex ended with status 2
1|1|
signal-SEGV|139|kormivex was killed by signal SIGSEGV
signal-ABRT|134|kormivex was killed by signal SIGABRT
CASES

expect "the shipped settings copied where there were none" shipped "$(tr -d '\r' <"$tmp/run-0/kormivex.cfg")"
printf 'mine\r\n' >"$tmp/run-0/kormivex.cfg"
run 0
expect "an existing kormivex.cfg kept" mine "$(tr -d '\r' <"$tmp/run-0/kormivex.cfg")"

[ "$failures" -eq 0 ]
