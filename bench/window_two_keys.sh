#!/usr/bin/env bash
# Two quick keys in one frame, in the window: over TRIALS rounds of one start, Right then Down
# typed DELAY ms apart half a second into each (e2e_two_quick_keys, tests/e2e/lib.sh): how
# many rounds took both keys in one frame, and how many crashed at once. On a PC, about
# (25 - DELAY) / 25 of them. Prints one markdown row.
#
#   window_two_keys.sh KORMIVEX SETTINGS [TRIALS] [DELAY]      (defaults 20 and 2)

source "$(dirname "$0")/../tests/e2e/lib.sh"
trials=${3:-20}
delay=${4:-2}
e2e_two_quick_keys "$1" "$2" "$trials" "$delay"
echo "| Right then Down $delay ms apart, $trials rounds | both taken in one frame: $E2E_TOGETHER | crashed at once: $E2E_CRASHES |"
