#!/usr/bin/env bash
# Runs one of the programs in the current folder, as make play and make config do:
#   scripts/play.sh PROGRAM DEFAULT-SETTINGS
# Where the folder has no kormivex.cfg, DEFAULT-SETTINGS is copied there first; an existing one
# is never overwritten. A program that ends with a status of its own (a DOS program's: 255
# after Ctrl+Break or a closed window, a run-time error's number) has run as it should: that
# is said, and this succeeds. It fails when the program could not start (status 1: no display,
# or no graphics mode) or was killed by a signal.
set -uo pipefail
program=$1
settings=$2
name=$(basename "$program")

[ -e kormivex.cfg ] || [ -L kormivex.cfg ] || cp "$settings" kormivex.cfg || exit 1
"$program"
status=$?
case $status in
  0) ;;
  1) exit 1 ;;
  # Killed by SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGKILL or SIGSEGV: a crash.
  131 | 132 | 133 | 134 | 135 | 136 | 137 | 139)
    echo "$name was killed by signal SIG$(kill -l $((status - 128)))" >&2
    exit "$status" ;;
  255) echo "$name ended with status 255: stopped by Ctrl+Break or by closing its window," \
    "as DOS stops a program on Ctrl+Break" ;;
  *) echo "$name ended with status $status" ;;
esac
