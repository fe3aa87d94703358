#!/usr/bin/env bash
# The saver under swayidle, as the README tells a sway user to run it (with a short timeout):
# idle starts it on every output, a key ends it, the next idle period starts it again.
SUITE="swayidle desktop tests"
. "$(dirname "$0")/wayland-lib.sh"
command -v swayidle >/dev/null || sway_missing_tool=1
if [ -n "${sway_missing_tool:-}" ]; then
  [ -n "${VELMORA_REQUIRE_X:-}" ] && { echo "$SUITE: FAILED: swayidle is missing" >&2; exit 1; }
  echo "$SUITE: skipped: swayidle is missing (scripts/setup installs it)" >&2
  exit 77
fi

as_user swayidle -w timeout 2 "$VELMORA /s" 2>>"$tmp/stderr" &
idle=$!
pids+=("$idle")

# The velmora that process $1 started (its descendant): other sessions' savers on the machine,
# even of the same user, are not this one.
saver_under() {
  local p q
  for p in $(pgrep -x velmora); do
    q=$p
    while [ -n "$q" ] && [ "$q" -gt 1 ]; do
      [ "$q" = "$1" ] && { echo "$p"; return 0; }
      q=$(awk '{print $4}' "/proc/$q/stat" 2>/dev/null)
    done
  done
  return 1
}

for round in 1 2 3; do
  echo "== idle period $round"
  if wait_views 2 15; then pass "idle starts the saver on both outputs"; else fail "no saver after idling: $(saver_views) views"; break; fi
  saver=$(saver_under "$idle")
  sway_key x
  if wait_views 0 5; then pass "a key ends it"; else fail "the saver outlived a key"; break; fi
  if [ -z "$saver" ]; then
    fail "no velmora process was running"
  elif wait_exit "$saver" 5; then
    pass "its process is gone"
  else
    fail "its process lingers"
  fi
done
kill -0 "$idle" 2>/dev/null && pass "swayidle runs on" || fail "swayidle ended"
finish
