#!/usr/bin/env bash
# velmora --idle on a real X server (the tests' Xvfb): idle starts the saver (what it shows
# compared exactly), a key ends it, the next idle period starts it again; input (xdotool) keeps
# it off; the server's screen saver turned off (`xset s off`) or suspended by a client
# (XScreenSaverSuspend) keeps it off until that ends; one watcher a session; SIGTERM; --lock,
# which X11 cannot do; bad arguments.
SUITE="idle X11 desktop tests"
. "$(dirname "$0")/lib.sh"
: "${IDLE_XSUSPEND:?}"
command -v xset >/dev/null || { echo "$SUITE: FAILED: xset is missing (scripts/setup)" >&2; exit 1; }
# A session of our own: the watcher's lock file lives in its runtime directory.
export XDG_RUNTIME_DIR=$tmp/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The server's screen saver as the other tests find it.
suite_cleanup() { xset s default; }

# [HOLD=H] idle_start ARGS...: velmora --idle ARGS; sets IDLE, VPID and REPORT. It holds none of
# the pipes to our test clients (closing them must end those).
idle_start() {
  new_report
  (
    for fd in "${helper_fd[@]}"; do eval "exec $fd>&-"; done
    exec env VELMORA_FRAME_REPORT="$REPORT" ${HOLD:+VELMORA_HOLD_FRAME="$HOLD"} "$VELMORA" --idle "$@" 2>>"$tmp/idle.err"
  ) &
  IDLE=$!
  VPID=$IDLE
  pids+=("$IDLE")
}
# Until the watcher holds the session's watcher lock (looked at without touching it).
held_lock() { wait_until 5 eval 'ls -l /proc/$IDLE/fd 2>/dev/null | grep -q velmora-idle.lock'; }
# Until the watcher is connected to the X server (a server without -noreset forgets what xset
# set once its last client has gone).
connected() { wait_until 5 eval 'ls -l /proc/$IDLE/fd 2>/dev/null | grep -q socket:'; }
idle_stop() {
  kill -TERM "$IDLE" 2>/dev/null
  expect_exit "${1:-SIGTERM}: the watcher" "$IDLE" 5 0
}
key_ends_saver() {
  local saver
  saver=$(children_of "$IDLE")
  xdotool key a
  wait_no_window Velmora_Main && gone "$saver" 5 && pass "$1: a key ends the saver" || fail "$1: the saver outlived a key"
}

echo "== bad arguments, and what X11 cannot do"
for bad in "" "0" "86401" "5s" "-1" "+2" "2 --grace 3" "2 --lock --grace" "2 --lock --lock" "2 /s"; do
  # shellcheck disable=SC2086
  "$VELMORA" --idle $bad >/dev/null 2>"$tmp/err"
  st=$?
  [ "$st" = 1 ] && grep -q "Usage: velmora --idle" "$tmp/err" && pass "--idle $bad: status 1, '$(head -n 1 "$tmp/err")'" ||
    fail "--idle $bad: status $st: $(cat "$tmp/err")"
done
while IFS='|' read -r desktop says; do
  env XDG_CURRENT_DESKTOP="$desktop" "$VELMORA" --idle 2 --lock >/dev/null 2>"$tmp/err" &
  expect_exit "--idle 2 --lock on X11 (desktop '$desktop')" "$!" 5 1 "$says" "$tmp/err"
done <<'EOF2'
|xsecurelock or the xscreensaver daemon
GNOME|GNOME locks the screen itself: Settings > Privacy > Screen Lock
KDE|KDE Plasma locks the screen itself
EOF2
env -u DISPLAY "$VELMORA" --idle 2 >/dev/null 2>"$tmp/err" &
expect_exit "no display at all" "$!" 5 1 "no session to watch" "$tmp/err"
env -u DISPLAY WAYLAND_DISPLAY=velmora-no-such-compositor "$VELMORA" --idle 2 >/dev/null 2>"$tmp/err" &
expect_exit "a compositor that does not answer, no X display" "$!" 5 1 "cannot reach the Wayland compositor.*no X display" "$tmp/err"
env WAYLAND_DISPLAY=velmora-no-such-compositor "$VELMORA" --idle 3600 >/dev/null 2>"$tmp/err" &
stale=$!
wait_until 5 grep -q "watches the X display" "$tmp/err" &&
  pass "a compositor that does not answer: '$(cat "$tmp/err")'" || fail "a stale WAYLAND_DISPLAY: $(cat "$tmp/err")"
kill -TERM "$stale"
expect_exit "and SIGTERM ends that watcher" "$stale" 5 0

echo "== idle starts the saver, a key ends it, the next idle period starts it again"
wait_no_window Velmora_Main
HOLD=20 idle_start 2
held_lock
"$VELMORA" --idle 2 >/dev/null 2>"$tmp/second.err" &
expect_exit "a second --idle in the session" "$!" 5 1 "another velmora --idle" "$tmp/second.err"
for round in 1 2; do
  expect_frame "idle period $round: the saver" "${SCREEN_W}x$SCREEN_H" "" 20 1 x_shot
  [ -n "$(children_of "$IDLE")" ] && pass "the saver is the watcher's child" || fail "the saver is no child of the watcher"
  [ "$round" = 2 ] || { key_ends_saver "round 1"; report_mark; }
done
saver=$(children_of "$IDLE")
idle_stop "SIGTERM while the saver runs"
gone "$saver" 5 && wait_no_window Velmora_Main && pass "the saver ended with the watcher" || fail "the saver outlived the watcher"

echo "== input keeps it off"
idle_start 2
for i in $(seq 1 12); do
  xdotool mousemove_relative -- 1 1
  sleep 0.25
  xdotool mousemove_relative -- -1 -1
  sleep 0.25
done
[ -z "$(children_of "$IDLE")" ] && [ "$(frame_lines)" = 0 ] && pass "6 s of pointer movements: no saver" ||
  fail "the saver started during input"
wait_frame 1 1 && pass "input stops: the saver starts after the idle time"
key_ends_saver "after input"
idle_stop

echo "== the server's screen saver turned off (xset s off)"
idle_start 2
connected
xset s off
expect_no_saver "xset s off"
report_mark
xset s default
wait_frame 1 1 && pass "xset s default: the saver starts"
key_ends_saver "after xset s off"
idle_stop

echo "== the server's screen saver suspended by a client (XScreenSaverSuspend)"
rm -f "$tmp/suspend.in"
mkfifo "$tmp/suspend.in"
"$IDLE_XSUSPEND" <"$tmp/suspend.in" >"$tmp/suspend.out" 2>>"$tmp/stderr" &
pids+=("$!")
exec {suspend_fd}>"$tmp/suspend.in"
helper_fd[suspend]=$suspend_fd
wait_until 5 grep -q suspended "$tmp/suspend.out" || fail "the client did not suspend the screen saver"
idle_start 2
connected
# The server's own saver after 1 s: once it fails to start, the suspension shows.
xset s 1
expect_no_saver "XScreenSaverSuspend held"
report_mark
exec {suspend_fd}>&-
unset 'helper_fd[suspend]'
wait_frame 1 1 && pass "the suspension ends: the saver starts after the idle time"
key_ends_saver "after the suspension"
idle_stop
xset s default

finish
