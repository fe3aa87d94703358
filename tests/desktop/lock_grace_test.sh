#!/usr/bin/env bash
# What a second `velmora --lock` does while one runs in the session, on a headless sway with two
# outputs, as lock_test.sh's test user: the idle daemon's two starts (a locker with a grace
# period, then the lock before sleep) leave the session locked without grace; starts at once;
# a stopped locker that cannot answer; an answer while no output shows frames; a killed one's
# socket left behind; and lock files that cannot be had, which the locker says and locks all
# the same.
#
# Like lock_test.sh it makes a user, so it runs only as root in the Debian 13 root that
# scripts/test-debian13 makes (VELMORA_LOCK_ROOT=1 there); elsewhere it says it was skipped and
# why. VELMORA_REQUIRE_LOCK=1 makes a skip a failure.
SUITE="lock grace desktop tests"
. "$(dirname "$0")/lock-lib.sh"
[ "$has_protocol" = 1 ] ||
  skip "sway $sway_version has no ext-session-lock-v1 (lock_test.sh checks the refusal; these run in the Debian 13 root)"
socket=$XDG_RUNTIME_DIR/velmora-locker.sock

# no_grace WHAT: a key, which in a grace period would unlock, brings up the password's prompt
# (drawn only by a locker that took the key and stayed) and leaves $LOCKER running; then the
# right password unlocks.
no_grace() {
  sway_key x
  if wait_until 10 eval 'sway_shot HEADLESS-1 "$tmp/key.png" && [ "$(colour_count "$tmp/key.png" C0C0C0)" -gt 1000 ]' &&
    alive "$LOCKER"; then
    pass "$1: a key does not unlock, the prompt asks for the password"
  else
    fail "$1: after a key the session is not locked with the prompt showing"
  fi
  type_password "$password"
  gone "$LOCKER" 10 && pass "$1: the right password unlocks" || fail "$1: the right password did not unlock"
  wait_until 5 eval '[ -z "$(lockers)" ]' || fail "$1: lockers left: $(lockers | tr '\n' ' ')"
}
# second_start WHAT STATUS ARGS...: velmora --lock ARGS as the user, which ends within 10 s with
# STATUS; its stderr in $tmp/second.err.
second_start() {
  local what=$1 want=$2 started ms
  shift 2
  started=$(date +%s%N)
  as_user "$VELMORA" --lock "$@" >>"$tmp/out" 2>"$tmp/second.err" &
  local p=$!
  pids+=("$p")
  if wait_exit "$p" 10; then
    ms=$((($(date +%s%N) - started) / 1000000))
    [ "$EXIT_STATUS" = "$want" ] &&
      pass "$what: status $want after $ms ms$([ -s "$tmp/second.err" ] && echo ": '$(head -n 1 "$tmp/second.err")'")" ||
      fail "$what: status $EXIT_STATUS, not $want: $(cat "$tmp/second.err")"
  else
    fail "$what: still running after 10 s"
  fi
  cat "$tmp/second.err" >>"$tmp/stderr"
}
still_locked() {  # still_locked WHAT: neither output shows the desktop
  shots held
  [ "$(magenta "$tmp/held-1.png")" = 0 ] && [ "$(magenta "$tmp/held-2.png")" = 0 ] &&
    pass "$1: the session stays locked" || fail "$1: the desktop shows"
}

echo "== the idle daemon's two starts: a grace period, then the lock before sleep"
# timeout 300 'velmora --lock --grace 30 --daemonize' before-sleep 'velmora --lock --daemonize'
held_lock 20 --grace 30 --seed 600
first=$LOCKER
[ "$DAEMON_STATUS" = 0 ] && [ -n "$first" ] && pass "the first start locks, with a grace period" ||
  fail "the first start: status $DAEMON_STATUS, locker '$first'"
[ -S "$socket" ] && pass "it serves the control socket" || fail "no control socket at $socket"
second_start "the lock before sleep" 0 --daemonize
[ ! -s "$tmp/second.err" ] || fail "the lock before sleep said something: $(cat "$tmp/second.err")"
wait_until 5 eval '[ "$(lockers)" = "$first" ]' && pass "the first locker is the only one" ||
  fail "lockers: $(lockers | tr '\n' ' '), not $first alone"
expect_frame "the first locker, after the lock before sleep" "$LAYOUT" 600 20 2 wl_shot
no_grace "after the lock before sleep"
[ ! -e "$socket" ] && pass "the unlocked locker took its socket away" || fail "the socket stays after the unlock"

echo "== starts at once: one with a grace period, two without"
# Whichever gets the lock file locks, the others ask it: all end with status 0, one locker runs,
# and whichever it is, no grace is left.
starts=()
started=$(date +%s%N)
for args in "--grace 30 --daemonize" "--daemonize" "--daemonize"; do
  # shellcheck disable=SC2086
  as_user "$VELMORA" --lock $args >>"$tmp/out" 2>>"$tmp/stderr" &
  starts+=("$!")
  pids+=("$!")
done
statuses=""
for p in "${starts[@]}"; do
  wait_exit "$p" 10 && statuses+="$EXIT_STATUS " || statuses+="running "
done
[ "$statuses" = "0 0 0 " ] &&
  pass "three starts at once: each ends with status 0 (all within $((($(date +%s%N) - started) / 1000000)) ms)" ||
  fail "three starts at once: statuses $statuses: $(tail -n 3 "$tmp/stderr")"
LOCKER=$(locker_pid)
wait_until 5 eval '[ "$(lockers)" = "$LOCKER" ]' && pass "one locker runs ($LOCKER)" ||
  fail "lockers: $(lockers | tr '\n' ' '), the lock file's holder '$LOCKER'"
no_grace "after three starts at once"

echo "== a locker that cannot answer (stopped)"
lock_daemon --grace 30
first=$LOCKER
kill -STOP "$first"
second_start "the lock before sleep, the locker stopped" 1 --daemonize
grep -q "did not confirm" "$tmp/second.err" || fail "no message that the locker did not answer: $(cat "$tmp/second.err")"
grep -q "process $first" "$tmp/second.err" && pass "the message names the stopped locker" || fail "the message does not name process $first"
kill -CONT "$first"
still_locked "the stopped locker continued"
[ "$(locker_pid)" = "$first" ] && pass "the continued locker still holds the lock file" || fail "the locker that was stopped went"
# It reads the request it could not answer, and answers the next start at once.
second_start "a start after it continued" 0
no_grace "the locker that was stopped"

echo "== no output showing frames: a further start is answered all the same"
# The filter holds back the compositor's frame callbacks, as when every output is off: the
# locker draws nothing and waits, and the request must still wake it.
if [ -x "${WL_FILTER:-}" ]; then
  new_report
  : >"$tmp/holds"
  chown "$user" "$REPORT" "$tmp/holds"
  as_user env VELMORA_FRAME_REPORT="$REPORT" "$WL_FILTER" --hold-frames "$tmp/holds" -- \
    "$VELMORA" --lock --grace 30 >>"$tmp/out" 2>>"$tmp/stderr" &
  VPID=$!
  pids+=("$VPID")
  wait_frame 1 2
  LOCKER=$(locker_pid)
  # $VPID is the shell that runs it as the user, the filter its child.
  filter=$(pgrep -P "$VPID" -x wl_filter | head -n 1)
  kill -USR2 "${filter:-0}"
  wait_until 5 grep -qs holding "$tmp/holds" || fail "the filter did not hold the frames back"
  sleep 0.2  # two frames' time: every output counts as showing none
  shown=$(frame_lines)
  second_start "a start while no output shows frames" 0
  [ "$(frame_lines)" -le $((shown + 2)) ] && pass "and meanwhile no frames were shown" ||
    fail "frames were reported while none were asked for: $shown, then $(frame_lines)"
  kill -USR2 "${filter:-0}"
  wait_until 5 grep -qs released "$tmp/holds" || fail "the filter did not let the frames go"
  no_grace "once frames are asked for again"
  wait_exit "$VPID" 10 || fail "the filter did not end with the locker"
else
  fail "no WL_FILTER: a start while no output shows frames is untested"
fi

echo "== a killed locker's socket"
lock_daemon --grace 30
kill -KILL "$LOCKER"
gone "$LOCKER" 5
[ -S "$socket" ] && pass "kill -9 leaves the socket behind" || fail "no socket left by kill -9"
shots killed
[ "$(magenta "$tmp/killed-1.png")" = 0 ] && [ "$(red "$tmp/killed-1.png")" -gt 100000 ] &&
  pass "the session stays locked (sway's red)" || fail "after kill -9 the session is not locked"
# The lock file is free: a start takes the lock over, its own socket in place of the old one.
second_start "a start after kill -9" 0 --daemonize
LOCKER=$(locker_pid)
[ -n "$LOCKER" ] && pass "it took the lock over and serves anew" || fail "no locker after kill -9 and a new start"
second_start "a start asking the new locker" 0
no_grace "the locker after kill -9"

echo "== lock files that cannot be had: said, and locked all the same"
# WHAT | what to do first (as root) | the environment the locker gets | what it says
foreign=$(mktemp -d)
open=$(mktemp -d)
chown "$user" "$open"
chmod 0755 "$open"
absolute=WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY
trim() { local v=$1; v=${v#"${v%%[! ]*}"}; printf '%s' "${v%"${v##*[! ]}"}"; }
while IFS='|' read -r what prepare env says; do
  what=$(trim "$what") prepare=$(trim "$prepare") env=$(trim "$env") says=$(trim "$says")
  eval "$prepare"
  new_report
  chown "$user" "$REPORT"
  # shellcheck disable=SC2086
  as_user env $env VELMORA_FRAME_REPORT="$REPORT" "$VELMORA" --lock --daemonize >>"$tmp/out" 2>"$tmp/problem.err"
  st=$?
  cat "$tmp/problem.err" >>"$tmp/stderr"
  LOCKER=$(lockers)
  # Locked, and the lock screen on both outputs: only then is what they show looked at.
  VPID=${LOCKER:-0}
  wait_frame 1 2 || true
  if [ "$st" = 0 ] && grep -q "$says" "$tmp/problem.err"; then
    pass "$what: status 0, '$(head -n 1 "$tmp/problem.err")'"
  else
    fail "$what: status $st: $(cat "$tmp/problem.err")"
  fi
  still_locked "$what"
  if [ "$what" = "a directory at the socket's name" ]; then
    # It locks, but a second start cannot reach it: it says so and fails rather than lie.
    second_start "a second start it cannot hear" 1
    grep -q "did not confirm" "$tmp/second.err" || fail "no message from the second start: $(cat "$tmp/second.err")"
  fi
  type_password "$password"
  gone "${LOCKER:-0}" 10 && pass "$what: the password unlocks" || fail "$what: no unlock (lockers: $LOCKER)"
  rm -rf "$XDG_RUNTIME_DIR/velmora-locker.lock" "$socket"
done <<EOF
no XDG_RUNTIME_DIR | | -u XDG_RUNTIME_DIR $absolute | XDG_RUNTIME_DIR is not set
a runtime directory of root's | | XDG_RUNTIME_DIR=$foreign $absolute | is not this user's own
one others may enter | | XDG_RUNTIME_DIR=$open $absolute | is open to other users (mode 0755)
a directory at the lock file's name | mkdir $XDG_RUNTIME_DIR/velmora-locker.lock; chown $user $XDG_RUNTIME_DIR/velmora-locker.lock | | velmora-locker.lock
a symbolic link at its name | ln -s /dev/null $XDG_RUNTIME_DIR/velmora-locker.lock | | is a symbolic link
a directory at the socket's name | mkdir $socket; chown $user $socket | | cannot reach this one
EOF
rm -rf "$foreign" "$open"

finish
