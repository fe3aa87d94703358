# Shared by every desktop test script: a suite's results and waiting for a process to end.
# Set SUITE before sourcing. A script may define finish_checks, run by finish before it reports.
failures=0
fail() { echo "  FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "  ok: $*"; }

# Skips the suite (ctest's skip code 77) where no X server answers on DISPLAY, unless
# VELMORA_REQUIRE_X is set, as scripts/test sets it: there a missing server is a failure.
require_x() {
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    if [ -n "${VELMORA_REQUIRE_X:-}" ]; then
      echo "$SUITE: FAILED: no X display on '${DISPLAY:-}'" >&2
      exit 1
    fi
    echo "$SUITE: skipped: no X display (scripts/test starts Xvfb for them)" >&2
    exit 77
  fi
}

# Waits up to $2 seconds (default 5) for process $1, a child of ours, to end; sets EXIT_STATUS.
# Returns 1 if it is still running.
wait_exit() {
  local i
  for i in $(seq 1 $((${2:-5} * 10))); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      EXIT_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds, for up to SECONDS.
# (COMMAND may be `eval '...'` on the caller's own variables.)
wait_until() {
  local wait_i wait_n=$(($1 * 10)); shift
  for ((wait_i = 0; wait_i < wait_n; wait_i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# wait_window TITLE [SECONDS]: waits up to SECONDS (default 5) for a window of that title and
# prints what the script's window_of TITLE prints for it (on X its id).
wait_window() {
  local title=$1 line
  wait_until "${2:-5}" eval 'line=$(window_of "$title") && [ -n "$line" ]' || return 1
  echo "$line"
}

# expect_ends WHAT [SECONDS]: the program $VPID ends within SECONDS (default ENDS_WITHIN, 5)
# with status 0, and leaves nothing behind: a script may define left_behind, which prints what
# the program left (its windows, say), nothing when it left none.
expect_ends() {
  if wait_exit "$VPID" "${2:-${ENDS_WITHIN:-5}}"; then
    [ "$EXIT_STATUS" -eq 0 ] && pass "$1 ends it with status 0" || fail "$1: status $EXIT_STATUS"
    if declare -F left_behind >/dev/null; then
      local left
      left=$(left_behind)
      [ -z "$left" ] || fail "$1 left $left behind"
    fi
  else
    fail "$1 did not end it"
    kill "$VPID" 2>/dev/null
  fi
}

finish() {
  if declare -F finish_checks >/dev/null; then finish_checks; fi
  echo
  if [ "$failures" -ne 0 ]; then
    echo "$SUITE: $failures FAILED"
    exit 1
  fi
  echo "$SUITE: all passed"
  exit 0
}
