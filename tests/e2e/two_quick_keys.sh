#!/usr/bin/env bash
# Two keys typed 2 ms apart in the window are taken in one frame, as on a PC: in 20 rounds,
# Right then Down half a second in (e2e_two_quick_keys) turn player 1 back into its own trail
# at once in at least one. On a PC about 23 in 25 do; a look that ran ahead of the wall clock
# took the Down a frame later every time.
#
#   two_quick_keys.sh KORMIVEX DEFAULT-SETTINGS

source "$(dirname "$0")/lib.sh"
e2e_two_quick_keys "$1" "$2" 20 2
echo "both keys taken in one frame in $E2E_TOGETHER of 20 rounds, a crash at once in $E2E_CRASHES"
e2e_expect_at_least "rounds whose two keys were taken in one frame" 1 "$E2E_TOGETHER"
e2e_expect_at_least "rounds where player 1 crashed into its own trail at once" 1 "$E2E_CRASHES"
e2e_finish
