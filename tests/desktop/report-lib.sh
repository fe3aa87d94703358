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
