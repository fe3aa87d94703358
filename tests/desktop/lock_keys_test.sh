#!/usr/bin/env bash
# What the keyboard does at velmora --lock's lock screen, on a headless sway with two outputs, as
# a test user with a password of its own, typed on vinput's keyboard (German and US layouts, by
# evdev codes as a real keyboard types): a password whose é is typed with a dead key, what was
# typed forgotten once the prompt hides, and the prompt's bottom line (Caps Lock, the layout's
# name), each output's prompt compared exactly with velmora-render's. The frame report's
# "indicators" lines say when an output shows the prompt, and what its bottom line says.
#
# Where it cannot run (no test user can be made, a sway without ext-session-lock-v1) it says it
# was skipped and why (lock-lib.sh); VELMORA_REQUIRE_LOCK=1 makes a skip a failure.
SUITE="lock keys desktop tests"
. "$(dirname "$0")/lock-lib.sh"
[ "$has_protocol" = 1 ] ||
  skip "sway $sway_version has no ext-session-lock-v1 (desktop_lock checks that the locker refuses it)"
[ -x "${VINPUT:-}" ] || { fail "no VINPUT: the keyboard's cases are untested"; finish; }

start_vinput
# From here on vinput's keyboard types: sway hands its keymap to the locker with its keys.
device "keyboard de,us" || finish
# In the German layout é is the dead key left of Backspace (dead_acute), then e.
set_password "café-$secret"
type_dead_password() {
  device "type caf"
  device "key dead_acute"
  device "type e-$secret"
}

# expect_gone WHAT: the locker (a daemon, not our child) ends within 10 s: it unlocked.
expect_gone() { gone "$LOCKER" 10 && pass "$1: unlocked" || fail "$1: still locked"; }
# The latest "indicators" line of output $1 since the mark, without its first two words.
indicators_of() {
  report_lines | awk -v id="$1" '$1 == "indicators" && $2 == id { sub(/^indicators [^ ]+ /, ""); l = $0 } END { print l }'
}
# wait_shows WHAT TEXT: both outputs show TEXT ("hidden", "caps=1 layout=German"), as the report
# says since the mark, within 20 s (the prompt hides 10 s after the last key).
wait_shows() {
  local want=$2
  wait_until 20 eval '[ "$(indicators_of HEADLESS-1)" = "$want" ] && [ "$(indicators_of HEADLESS-2)" = "$want" ]' &&
    return 0
  fail "$1: the outputs do not show '$want': '$(indicators_of HEADLESS-1)', '$(indicators_of HEADLESS-2)'"
  return 1
}

echo "== a dead key types é"
held_lock 10 --seed 600
expect_frame "locked" "$LAYOUT" 600 10 2 wl_shot
device "key Escape"
type_dead_password
device "key Return"
expect_gone "c a f dead_acute e ... and Enter"
unlocked "after a password typed with a dead key"

echo "== what was typed goes when the prompt hides"
# The right password, no Enter, then the prompt hides: a bare Enter after it checks nothing.
held_lock 10 --seed 610
expect_frame "locked" "$LAYOUT" 610 10 2 wl_shot
device "key Escape"
type_dead_password
wait_shows "typed" "caps=0 layout=German"
report_mark
wait_shows "idle" hidden && pass "the prompt hides when idle"
report_mark
# Enter on the prompt left empty checks the empty password, once (an account without one
# unlocks so); the password typed before the idle time is not what is checked.
device "key Return"
wait_until 20 eval '[ "$(shows_of HEADLESS-1)" = "Wrong password" ] && [ "$(shows_of HEADLESS-2)" = "Wrong password" ]' ||
  fail "an Enter after the idle time: the outputs show '$(shows_of HEADLESS-1)', '$(shows_of HEADLESS-2)', not 'Wrong password'"
expect_prompt "an Enter after the idle time: the empty password checked and refused" --layout German --wrong 1
alive "$LOCKER" && pass "an Enter after the idle time does not unlock" || fail "an Enter after the idle time unlocked"
type_dead_password
device "key Return"
expect_gone "the right password after it"
unlocked "after the right password, typed after the idle time"

# Garbage, then the prompt hides: the right password typed after it is all there is.
held_lock 10 --seed 620
expect_frame "locked" "$LAYOUT" 620 10 2 wl_shot
report_mark
device "type garbage"
wait_shows "garbage typed" "caps=0 layout=German"
report_mark
wait_shows "idle" hidden
type_dead_password
device "key Return"
expect_gone "garbage, the idle time, then the right password"
unlocked "after garbage and the idle time"

echo "== the bottom line: Caps Lock, the layout"
held_lock 10 --seed 630
expect_frame "locked" "$LAYOUT" 630 10 2 wl_shot
report_mark
device "key Caps_Lock"
wait_shows "Caps Lock pressed" "caps=1 layout=German" && expect_prompt "Caps Lock on" --caps 1 --layout German
device "key Caps_Lock"
wait_shows "Caps Lock pressed again" "caps=0 layout=German" && expect_prompt "Caps Lock off" --layout German
device "key Shift_L"  # a key, so that the prompt stays up
device "group 1"
wait_shows "the second layout" "caps=0 layout=English (US)" && expect_prompt "the second layout" --layout "English (US)"
device "group 0"
device "key Escape"
type_dead_password
device "key Return"
expect_gone "the right password after the indicators"
unlocked "after the indicators"

echo "== no password in any output"
leaked=0
for f in "$tmp/out" "$tmp/stderr" "$SWAY_RUNTIME/log"; do
  [ -e "$f" ] && grep -qF "$secret" "$f" && { leaked=1; fail "the password appears in $(basename "$f")"; }
done
grep -qF "$secret" "$REPORT" && { leaked=1; fail "the password appears in the frame report"; }
[ "$leaked" = 0 ] && pass "the password is in no output of the locker or the compositor, nor in the report"
finish
