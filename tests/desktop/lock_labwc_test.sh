#!/usr/bin/env bash
# velmora --lock on a headless labwc with two outputs, as a test user with a password of its own:
# the held frame on both outputs, an output powered off while locked (the other goes on drawing
# and shows the prompt, the one off gets the whole picture when it comes back), an output off
# before the lock, and the right password unlocking through it all.
#
# Like desktop_lock it makes a user, so it runs only as root in the Debian 13 root that
# scripts/test-debian13 makes (VELMORA_LOCK_ROOT=1 there), which has labwc; elsewhere it says it
# was skipped and why. VELMORA_REQUIRE_LOCK=1 makes a skip a failure.
SUITE="lock labwc desktop tests"
LOCK_COMPOSITOR=labwc
. "$(dirname "$0")/lock-lib.sh"
[ "$has_protocol" = 1 ] ||
  skip "sway $sway_version has no ext-session-lock-v1 (the lock tests run in the Debian 13 root)"
prompt_shown() {  # prompt_shown OUTPUT: the prompt's box shows there
  labwc_shot "$1" "$tmp/prompt.png" && [ "$(colour_count "$tmp/prompt.png" C0C0C0)" -gt 1000 ]
}
report_lock() {  # report_lock ARGS...: lock_daemon ARGS with a frame report of its own
  new_report
  chown "$user" "$REPORT"
  VELMORA_FRAME_REPORT=$REPORT lock_daemon "$@"
  VPID=${LOCKER:-0}
}
wrong_shown() {  # wrong_shown OUTPUT: the prompt says "Wrong password" there (in its dark red)
  labwc_shot "$1" "$tmp/prompt.png" && [ "$(colour_count "$tmp/prompt.png" 800000)" -gt 0 ]
}

echo "== locked: both outputs"
held_lock 40 --seed 600
[ "$DAEMON_STATUS" = 0 ] && [ -n "$LOCKER" ] && pass "--daemonize returns 0 once locked" ||
  fail "--daemonize: status $DAEMON_STATUS, locker '$LOCKER'"
expect_frame "locked" "$LAYOUT" 600 40 2 wl_shot
unlocks "both outputs on"

echo "== an output powered off while locked"
report_lock --seed 601
wait_shown HEADLESS-1 HEADLESS-2
labwc_power HEADLESS-2 off
expect_goes_on HEADLESS-2 HEADLESS-1 "locked"
# Keys alone, no Enter: nothing but the next frame can show them.
wtype -s 300 -k Escape "not-the-password"
wait_until 10 prompt_shown HEADLESS-1 && pass "the keys show the prompt on the output that is on" ||
  fail "no prompt on the output that is on after the keys"
wtype -s 300 -k Return
wait_until 10 wrong_shown HEADLESS-1 && alive "$LOCKER" && pass "a wrong password: said there, and it stays locked" ||
  fail "a wrong password: $(alive "$LOCKER" && echo "not said on the output that is on" || echo "the locker ended")"
labwc_power HEADLESS-2 on
expect_back HEADLESS-2 HEADLESS-1 "locked"
wait_until 10 prompt_shown HEADLESS-2 && pass "powered on, the output shows the prompt too" ||
  fail "no prompt on the output powered on again"
unlocks "an output powered off and on"

echo "== an output off before the lock"
labwc_power HEADLESS-2 off
held_lock 30 --seed 700
[ "$DAEMON_STATUS" = 0 ] && pass "locked with an output off" || fail "locking with an output off: status $DAEMON_STATUS"
expect_frame "the output that is on" "$LAYOUT" 700 30 1 wl_shot
labwc_power HEADLESS-2 on
# What it missed: the whole of its part of the held frame.
expect_frame "powered on, both outputs" "$LAYOUT" 700 30 2 wl_shot
unlocks "an output off before the lock"

echo "== no password in any output"
leaked=0
for f in "$tmp/out" "$tmp/stderr" "$LABWC_RUNTIME/log"; do
  [ -e "$f" ] && grep -qF "$secret" "$f" && { leaked=1; fail "the password appears in $(basename "$f")"; }
done
[ "$leaked" = 0 ] && pass "the password is in no output of the locker or the compositor"
finish
