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

for round in 1 2 3; do
  echo "== idle period $round"
  if wait_views 2 15; then pass "idle starts the saver on both outputs"; else fail "no saver after idling: $(saver_views) views"; break; fi
  saver=$(pgrep -u "${SWAY_USER:-nobody}" -x velmora | head -n 1)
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
