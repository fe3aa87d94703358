#!/usr/bin/env bash
# velmora --idle on a headless sway with two outputs (sway 1.10 in the Debian 13 root, which has
# ext-idle-notify-v1): idle starts the saver on both outputs (what they show compared exactly),
# a key ends it, the next idle period starts it again; a second --idle; SIGTERM; an idle
# inhibitor held on a visible window keeps the saver off until released; and --lock: the locker
# after idle, and with a stand-in logind on a bus of our own, a lock at PrepareForSleep(true)
# with the delay inhibitor released only once the session is locked, and taken again on waking.
# With a sway older than 1.8 (Debian 12's 1.7: no ext-idle-notify-v1) only the refusals can be
# tried. The lock part makes a user with a password: only as root in a throw-away root
# (VELMORA_LOCK_ROOT=1); elsewhere it says it was skipped. VELMORA_REQUIRE_LOCK=1 makes a skip
# a failure.
SUITE="idle Wayland desktop tests"
set -u
: "${VELMORA:?}" "${PIXELS:?}" "${IDLE_INHIBIT:?}" "${FAKE_LOGIND:?}"
# The sway, the test user (where it may be made) and the locker's helpers. ext-idle-notify-v1
# and ext-session-lock-v1 came with sway 1.8 alike.
. "$(dirname "$0")/lock-lib.sh"
has_protocols=$has_protocol
lock_root=$has_protocol
if [ "$(id -u)" = 0 ]; then
  for p in IDLE_INHIBIT WL_FILTER; do
    [ -x "${!p:-}" ] || continue
    cp "${!p}" "$tmp/bin/" && chmod 0755 "$tmp/bin/$(basename "${!p}")" && printf -v "$p" '%s' "$tmp/bin/$(basename "${!p}")"
  done
fi

. "$(dirname "$0")/idle-lib.sh"

if [ "$has_protocols" = 0 ]; then
  echo "== sway $sway_version: no ext-idle-notify-v1"
  as_user "$VELMORA" --idle 2 >/dev/null 2>"$tmp/err" &
  VPID=$!
  expect_exit "--idle 2 on sway $sway_version" "$VPID" 10 1 "ext-idle-notify-v1.*GNOME's idle monitor" "$tmp/err"
  [ "$failures" = 0 ] || finish
  skip "sway $sway_version has no ext-idle-notify-v1 (only the refusals above could be tried; the idle tests run in the Debian 13 root)"
fi

echo "== idle starts the saver, a key ends it, the next idle period starts it again"
HOLD=30 idle_start 2
wait_until 5 eval 'ls -l /proc/$IDLE/fd 2>/dev/null | grep -q velmora-idle.lock'
as_user "$VELMORA" --idle 2 >/dev/null 2>"$tmp/second.err" &
expect_exit "a second --idle in the session" "$!" 5 1 "another velmora --idle" "$tmp/second.err"
for round in 1 2; do
  expect_frame "idle period $round: the saver" "$LAYOUT" "" 30 2 wl_shot
  saver=$(children_of "$IDLE")
  [ -n "$saver" ] && pass "the saver ($saver) is the watcher's child" || fail "the saver is no child of the watcher"
  if [ "$round" = 1 ]; then
    sway_key x
    wait_views 0 && pass "a key ends it" || fail "the saver outlived a key"
    gone "$saver" 5 && pass "its process is gone" || fail "its process lingers"
    report_mark
  fi
done
idle_stop "SIGTERM while the saver runs"
gone "$saver" 5 && wait_views 0 && pass "the saver ended with the watcher" || fail "the saver outlived the watcher"

echo "== an idle inhibitor on a visible window"
start_inhibitor
idle_start 2
expect_inhibited sway_key x
wait_views 0 || fail "the saver's views outlived it"
exec {inhibit_fd}>&-
idle_stop

echo "== --lock where the compositor cannot lock"
if [ -x "${WL_FILTER:-}" ]; then
  as_user env XDG_CURRENT_DESKTOP=GNOME "$WL_FILTER" --hide ext_session_lock_manager_v1 -- \
    "$VELMORA" --idle 2 --lock >/dev/null 2>"$tmp/err" &
  expect_exit "--idle --lock, GNOME without ext-session-lock-v1" "$!" 10 1 "GNOME locks the screen itself: Settings > Privacy > Screen Lock" "$tmp/err"
else
  fail "no WL_FILTER to hide the protocol with"
fi

if [ "$lock_root" = 0 ]; then
  [ "$failures" = 0 ] || finish
  skip "the lock part needs a test user with a password, made as root in a throw-away root (scripts/test runs it in the Debian 13 root); the saver's part above passed"
fi

echo "== --lock: the locker after idle"
# At the moment the inhibitor is released: what the first output shows.
start_logind "grim -o ${SWAY_OUTPUTS[0]} $tmp/at-release-\$RELEASE.png"

idle_start 2 --lock
wait_until 10 eval '[ "$(inhibits)" = 1 ]' && pass "a delay sleep inhibitor is taken" ||
  fail "no delay inhibitor: $(cat "$tmp/logind.out"; tail -n 5 "$tmp/stderr")"
wait_until 20 eval 'LOCKER=$(locker_pid)' && pass "idle starts the locker" || fail "no locker after idling: $(tail -n 5 "$tmp/stderr")"
[ "$(children_of "$IDLE")" = "$LOCKER " ] && pass "the locker is the watcher's child" || fail "the locker ($LOCKER) is not the watcher's child ($(children_of "$IDLE"))"
wait_until 10 eval 'sway_shot "${SWAY_OUTPUTS[0]}" "$tmp/l.png" && [ "$(magenta "$tmp/l.png")" = 0 ]' &&
  pass "the session is locked" || fail "the desktop still shows"
type_password "$password"
gone "$LOCKER" 10 && pass "the password unlocks; the locker ends" || fail "no unlock"
idle_stop

echo "== --lock: PrepareForSleep locks first"
idle_start 600 --lock
wait_until 10 eval '[ "$(inhibits)" = 2 ]' || fail "no inhibitor taken by the new watcher"
# The first watcher's inhibitor went with it (release 1); this one's is the second.
echo sleep >&"$logind_fd"
wait_until 20 grep -q '^released 2$' "$tmp/logind.out" && pass "the inhibitor is released" || fail "the inhibitor is never released"
[ -s "$tmp/at-release-2.png" ] && [ "$(magenta "$tmp/at-release-2.png")" = 0 ] &&
  pass "at its release the session was locked already (no desktop on ${SWAY_OUTPUTS[0]})" ||
  fail "the inhibitor was released before the session was locked"
LOCKER=$(locker_pid) && alive "$LOCKER" && pass "the locker ($LOCKER) runs on" || fail "no locker after the sleep"
echo wake >&"$logind_fd"
wait_until 10 eval '[ "$(inhibits)" = 3 ]' && pass "awake again: the inhibitor is taken again" || fail "no inhibitor after waking"
type_password "$password"
gone "$LOCKER" 10 && pass "the password unlocks" || fail "no unlock after the sleep"
alive "$IDLE" && pass "the watcher runs on" || fail "the watcher ended"
idle_stop
exec {logind_fd}>&-

finish
