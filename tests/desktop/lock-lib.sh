# Shared by the tests of `velmora --lock`: a test user with a password of its own, and the locker
# run, typed at and unlocked as that user. Source it after report-lib.sh; lock_user makes the
# user (or skips the suite) before the compositor's lib (wayland-lib.sh) is sourced with the
# session run as that user (SWAY_USER or LABWC_USER), which the helpers below rely on.
# VELMORA_REQUIRE_LOCK=1 makes a skip a failure.

skip() {
  if [ -n "${VELMORA_REQUIRE_LOCK:-}" ]; then echo "$SUITE: FAILED: cannot run: $1" >&2; exit 1; fi
  echo "$SUITE: skipped: $1" >&2
  exit 77
}

# lock_user: makes the user velmora-locktest with a new password, only as root in a throw-away
# root (VELMORA_LOCK_ROOT=1, as scripts/test-debian13 runs it); elsewhere the suite is skipped.
# Sets user, password and secret (the password's random part, which no output may hold).
lock_user() {
  [ "$(id -u)" = 0 ] && [ -n "${VELMORA_LOCK_ROOT:-}" ] ||
    skip "needs a test user with a password, made as root in a throw-away Debian 13 root (scripts/test runs it there through scripts/test-debian13)"
  user=velmora-locktest
  id "$user" >/dev/null 2>&1 || useradd -m -s /bin/bash "$user" || skip "useradd failed"
  # Not ASCII: typed through the compositor's keymap.
  secret=$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')
  password="pässwörd-$secret"
  printf '%s:%s\n' "$user" "$password" | chpasswd || skip "chpasswd failed"
  # As on a booted system, root's: an Xwayland of the test user would make it the user's, and
  # other users' Xwayland would refuse it afterwards.
  install -d -m 1777 -o root -g root /tmp/.X11-unix
  # The service as cmake --install puts it.
  [ -e /etc/pam.d/velmora ] || cp "$(dirname "${BASH_SOURCE[0]}")/../../packaging/pam/velmora" /etc/pam.d/velmora
}

colour_count() {  # colour_count FILE RRGGBB: how many pixels have that colour
  local all
  all=$("$PIXELS" unlike "$1" 0 0 99999 99999 1000000)
  echo $((all - $("$PIXELS" unlike "$1" 0 0 99999 99999 "$2")))
}
# The locker that holds the session's locker lock file (the daemon's pid after --daemonize).
locker_pid() {
  local p
  for p in /proc/[0-9]*; do
    if ls -l "$p/fd" 2>/dev/null | grep -q "$XDG_RUNTIME_DIR/velmora-locker.lock"; then
      echo "${p#/proc/}"
      return 0
    fi
  done
  return 1
}
# Escape first: whatever was typed before goes.
# One wtype for all of it: each starts a keyboard of its own, and the first keys after a new
# keyboard's keymap can be lost.
type_password() { wtype -s 300 -k Escape "$1" -k Return; }
# lock_daemon ARGS...: velmora --lock --daemonize ARGS (with LOCK_AS set, under that limit of
# its address space, in bytes); sets LOCKER.
lock_daemon() {
  # A locker a failed case left behind is unlocked first, so that it fails no other case.
  local left
  left=$(locker_pid) && { type_password "$password"; gone "$left" 10 || kill -KILL "$left"; }
  as_user env ${VELMORA_FRAME_REPORT:+VELMORA_FRAME_REPORT=$VELMORA_FRAME_REPORT} \
    ${VELMORA_HOLD_FRAME:+VELMORA_HOLD_FRAME=$VELMORA_HOLD_FRAME} \
    ${LOCK_AS:+prlimit --as="$LOCK_AS" --} \
    "$VELMORA" --lock --daemonize "$@" >>"$tmp/out" 2>>"$tmp/stderr" &
  # It returns once the session is locked: a locker that never gets there fails the case.
  local starter=$!
  if wait_exit "$starter" 30; then
    DAEMON_STATUS=$EXIT_STATUS
  else
    kill "$starter" 2>/dev/null
    DAEMON_STATUS="none (still waiting for the lock after 30 s)"
  fi
  LOCKER=$(locker_pid)
}
# Whether a process that is not our child runs (a daemon's end may leave it a zombie of whoever
# adopted it, here a container's init that reaps late).
alive() { [ -n "$1" ] && [ -d "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }
gone() {  # gone PID [SECONDS]: waits for a process that is not our child
  local i
  for i in $(seq 1 $((${2:-5} * 10))); do alive "$1" || return 0; sleep 0.1; done
  return 1
}
# held_lock HOLD ARGS...: velmora --lock --daemonize ARGS with a frame report of its own, held
# at frame HOLD; sets LOCKER, and VPID to it for expect_frame.
held_lock() {
  local hold=$1
  shift
  new_report
  chown "$user" "$REPORT"
  VELMORA_FRAME_REPORT=$REPORT VELMORA_HOLD_FRAME=$hold lock_daemon "$@"
  VPID=${LOCKER:-0}
}
expect_unlock() {  # expect_unlock WHAT: the locker $VPID ends within 10 s with status 0
  if wait_exit "$VPID" 10; then
    [ "$EXIT_STATUS" = 0 ] && pass "$1: unlocked, status 0" || fail "$1: status $EXIT_STATUS"
  else
    fail "$1: still locked"
  fi
}
unlocks() {  # unlocks WHAT: the right password ends the locker $LOCKER
  [ -n "${LOCKER:-}" ] || { fail "$1: no locker runs"; return 1; }
  type_password "$password"
  gone "$LOCKER" 10 && pass "$1: the right password unlocks" || fail "$1: the right password did not unlock"
}
