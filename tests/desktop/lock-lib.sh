# Shared by the locker's tests (lock_test.sh, lock_pam_test.sh): finding the locker, typing
# into it, starting it as a daemon, and waiting for processes that are not our children. Needs
# wayland-lib.sh's as_user and $tmp, and the test's $password and $user, when the functions run.
skip() {  # skip WHY: the suite is skipped (77), or fails under VELMORA_REQUIRE_LOCK
  if [ -n "${VELMORA_REQUIRE_LOCK:-}" ]; then echo "$SUITE: FAILED: cannot run: $1" >&2; exit 1; fi
  echo "$SUITE: skipped: $1" >&2
  exit 77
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
lock_daemon() {  # lock_daemon ARGS...: velmora --lock --daemonize ARGS; sets LOCKER
  # A locker a failed case left behind is unlocked first, so that it fails no other case.
  local left
  left=$(locker_pid) && { type_password "$password"; gone "$left" 10 || kill -KILL "$left"; }
  as_user env ${VELMORA_FRAME_REPORT:+VELMORA_FRAME_REPORT=$VELMORA_FRAME_REPORT} \
    ${VELMORA_HOLD_FRAME:+VELMORA_HOLD_FRAME=$VELMORA_HOLD_FRAME} \
    "$VELMORA" --lock --daemonize "$@" >>"$tmp/out" 2>>"$tmp/stderr"
  DAEMON_STATUS=$?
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
checker_of() { pgrep -P "$1" | head -n 1; }  # checker_of LOCKER: its password checker's pid
# What the locker's prompt says, from its frame report's "prompt TEXT" lines since report_mark.
prompt_said() { report_lines | grep -qxF "prompt $1"; }  # prompt_said TEXT
prompt_lines() { report_lines | sed -n 's/^prompt \{0,1\}//p' | tr '\n' '|'; }
wait_prompt() { wait_until "${2:-10}" prompt_said "$1"; }  # wait_prompt TEXT [SECONDS]
