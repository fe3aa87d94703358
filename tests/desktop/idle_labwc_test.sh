#!/usr/bin/env bash
# Idle on a headless labwc with two outputs (labwc 0.8 offers ext-idle-notify-v1 and
# ext-session-lock-v1): swayidle starting the saver, as the README tells a labwc user, and
# velmora --idle: the saver after the idle time on both outputs (compared exactly), a key ending
# it, the next period; an idle inhibitor on a visible window keeping it off until released; and
# --idle --lock as the lock tests' user: the locker after idle (compared exactly), the password
# unlocking, and with the stand-in logind the session locked before the inhibitor is released.
#
# It makes a user, so it runs only as root in the Debian 13 root that scripts/test-debian13
# makes (VELMORA_LOCK_ROOT=1 there), which has labwc; elsewhere it says it was skipped and why.
# VELMORA_REQUIRE_LOCK=1 makes a skip a failure.
SUITE="idle labwc desktop tests"
set -u
: "${IDLE_INHIBIT:?}"
LOCK_COMPOSITOR=labwc
. "$(dirname "$0")/lock-lib.sh"
command -v swayidle >/dev/null || skip "swayidle is missing (scripts/setup installs it)"
if [ "$(id -u)" = 0 ]; then
  cp "$IDLE_INHIBIT" "$tmp/bin/" && chmod 0755 "$tmp/bin/idle_inhibit" && IDLE_INHIBIT=$tmp/bin/idle_inhibit
fi
. "$(dirname "$0")/idle-lib.sh"
# A key for the saver (wtype's keyboard is new each time: the Escape before it may be lost).
labwc_key() { wtype -s 300 -k Escape -k x; }
# What labwc shows with no client: the first output's desktop.
labwc_shot "${LABWC_OUTPUTS[0]}" "$tmp/desktop.png" || fail "no shot of the desktop"
desktop_shows() { labwc_shot "${LABWC_OUTPUTS[0]}" "$tmp/now.png" && [ "$("$PIXELS" diff "$tmp/desktop.png" "$tmp/now.png")" = 0 ]; }

echo "== swayidle starts the saver"
# The README's line with a 2 s timeout; the saver it starts inherits the frame report and hold.
new_report
chown "$user" "$REPORT"
(
  user_exec env VELMORA_FRAME_REPORT="$REPORT" VELMORA_HOLD_FRAME=30 \
    swayidle -w timeout 2 "$VELMORA /s --seed 4242" 2>>"$tmp/stderr"
) &
SWAYIDLE=$!
VPID=$SWAYIDLE
pids+=("$SWAYIDLE")
# The saver swayidle runs (through a shell, or the shell become it).
saver_of_swayidle() {
  local p
  for p in $(pgrep -P "$SWAYIDLE") $(pgrep -P "$(pgrep -P "$SWAYIDLE" | head -n 1)" 2>/dev/null); do
    [ "$(readlink "/proc/$p/exe")" = "$VELMORA" ] && { echo "$p"; return 0; }
  done
  return 1
}
for round in 1 2; do
  expect_frame "swayidle, idle period $round" "$LAYOUT" 4242 30 2 wl_shot
  saver=$(saver_of_swayidle) || fail "no saver under swayidle"
  labwc_key
  gone "$saver" 5 && wait_until 10 desktop_shows && pass "a key ends it: the desktop shows again" ||
    fail "the saver outlived a key"
  report_mark
done
kill -TERM "$SWAYIDLE"
wait_exit "$SWAYIDLE" 5 || fail "swayidle did not end"
# A saver it may have started meanwhile: our copy of the program, nobody else's.
for p in /proc/[0-9]*; do
  [ "$(readlink "$p/exe" 2>/dev/null)" != "$VELMORA" ] || kill "${p#/proc/}"
done

echo "== velmora --idle: the saver after idle, a key, the next period"
HOLD=30 idle_start 2
for round in 1 2; do
  expect_frame "idle period $round: the saver" "$LAYOUT" "" 30 2 wl_shot
  saver=$(children_of "$IDLE")
  [ -n "$saver" ] && pass "the saver ($saver) is the watcher's child" || fail "the saver is no child of the watcher"
  labwc_key
  gone "$saver" 5 && wait_until 10 desktop_shows && pass "a key ends it" || fail "the saver outlived a key"
  report_mark
done
idle_stop

echo "== an idle inhibitor on a visible window"
start_inhibitor
idle_start 2
expect_inhibited labwc_key
idle_stop
exec {inhibit_fd}>&-
helper_fds=()
wait_until 10 desktop_shows || fail "the inhibitor's window did not go"

echo "== velmora --idle --lock: the locker after idle"
# At the moment an inhibitor is released: what the first output shows.
start_logind "grim -o ${LABWC_OUTPUTS[0]} $tmp/at-release-\$RELEASE.png"
HOLD=30 idle_start 2 --lock
wait_until 10 eval '[ "$(inhibits)" = 1 ]' && pass "a delay sleep inhibitor is taken" ||
  fail "no delay inhibitor: $(cat "$tmp/logind.out"; tail -n 5 "$tmp/stderr")"
expect_frame "locked after idle" "$LAYOUT" "" 30 2 wl_shot
LOCKER=$(locker_pid) && [ "$(children_of "$IDLE")" = "$LOCKER " ] && pass "the locker ($LOCKER) is the watcher's child" ||
  fail "the locker (${LOCKER:-none}) is not the watcher's child ($(children_of "$IDLE"))"
unlocks "locked after idle"
wait_until 10 desktop_shows && pass "the desktop shows again" || fail "the desktop does not show after the unlock"
idle_stop

echo "== velmora --idle --lock: PrepareForSleep locks first"
# labwc's desktop is black, as a locker's first frames are: a grey window on it is what the lock
# must hide.
start_inhibitor
labwc_shot "${LABWC_OUTPUTS[0]}" "$tmp/window.png"
grey=$(colour_count "$tmp/window.png" 808080)
[ "$grey" -gt 1000 ] || fail "the grey window does not show on ${LABWC_OUTPUTS[0]} ($grey pixels)"
idle_start 600 --lock
wait_until 10 eval '[ "$(inhibits)" = 2 ]' || fail "no inhibitor taken by the new watcher"
echo sleep >&"$logind_fd"
wait_until 20 grep -q '^released 2$' "$tmp/logind.out" && pass "the inhibitor is released" || fail "the inhibitor is never released"
at=$(colour_count "$tmp/at-release-2.png" 808080 2>/dev/null)
[ -n "$at" ] && [ "$((at * 2))" -lt "$grey" ] &&
  pass "at its release the session was locked already (${LABWC_OUTPUTS[0]} shows $at of the window's $grey grey pixels)" ||
  fail "the inhibitor was released before the session was locked (${at:-no shot}: the window's $grey grey pixels showed)"
LOCKER=$(locker_pid) && alive "$LOCKER" && pass "the locker ($LOCKER) runs on" || fail "no locker after the sleep"
echo wake >&"$logind_fd"
wait_until 10 eval '[ "$(inhibits)" = 3 ]' && pass "awake again: the inhibitor is taken again" || fail "no inhibitor after waking"
unlocks "locked before sleep"
alive "$IDLE" && pass "the watcher runs on" || fail "the watcher ended"
idle_stop
exec {logind_fd}>&- {inhibit_fd}>&-

echo "== no password in any output"
for f in "$tmp/stderr" "$LABWC_RUNTIME/log"; do
  [ -e "$f" ] && grep -qF "$secret" "$f" && fail "the password appears in $(basename "$f")"
done
finish
