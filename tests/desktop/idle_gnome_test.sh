#!/usr/bin/env bash
# velmora --idle where the compositor offers no ext-idle-notify-v1, as GNOME's does not: the
# watcher asks GNOME's idle monitor on the session bus instead, here a stand-in for it
# (fake_idle_monitor, on a bus of our own) on a headless sway that hides the protocol from it
# (wl_filter). Idle starts the saver, a key ends it, the next idle period starts it again; input
# the monitor counts keeps it off; GNOME's inhibitors keep it off until released.
SUITE="idle GNOME monitor desktop tests"
set -u
: "${FAKE_IDLE_MONITOR:?}" "${WL_FILTER:?}"
. "$(dirname "$0")/wayland-lib.sh"
if [ "$(id -u)" = 0 ]; then
  cp "$WL_FILTER" "$tmp/bin/" && chmod 0755 "$tmp/bin/wl_filter" && WL_FILTER=$tmp/bin/wl_filter
fi
user=${SWAY_USER:-nobody}
[ "$(id -u)" = 0 ] || user=$(id -un)

# The session bus of our own, which the session's user reaches.
private_bus session || { echo "$SUITE: FAILED: no session bus (dbus-daemon)" >&2; exit 1; }
rm -f "$tmp/monitor.in"
mkfifo "$tmp/monitor.in"
DBUS_SESSION_BUS_ADDRESS=$BUS "$FAKE_IDLE_MONITOR" <"$tmp/monitor.in" >"$tmp/monitor.out" 2>>"$tmp/stderr" &
pids+=("$!")
exec {monitor_fd}>"$tmp/monitor.in"
wait_until 10 grep -q ready "$tmp/monitor.out" || { echo "$SUITE: FAILED: the stand-in monitor did not start" >&2; exit 1; }

# The watcher through the filter, which hides ext-idle-notify-v1 from it; FILTER is the filter's
# process, IDLE the watcher's; its savers connect to the compositor itself.
new_report
[ "$(id -u)" != 0 ] || chown "$user" "$REPORT"
(
  exec {monitor_fd}>&-
  cd / || exit 1
  env=(env -u DISPLAY XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
    DBUS_SESSION_BUS_ADDRESS="$BUS" VELMORA_FRAME_REPORT="$REPORT")
  [ "$(id -u)" != 0 ] || exec setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- \
    "${env[@]}" "$WL_FILTER" --hide ext_idle_notifier_v1 -- "$VELMORA" --idle 2
  exec "${env[@]}" "$WL_FILTER" --hide ext_idle_notifier_v1 -- "$VELMORA" --idle 2
) 2>>"$tmp/stderr" &
FILTER=$!
pids+=("$FILTER")
wait_until 5 eval 'IDLE=$(pgrep -P "$FILTER")' || { echo "$SUITE: FAILED: the watcher did not start" >&2; exit 1; }
VPID=$IDLE
saver_started() { wait_until 20 eval '[ "$(frame_lines)" -ge 2 ]'; }
key_ends_saver() {
  local saver
  saver=$(children_of "$IDLE")
  sway_key x
  wait_views 0 && gone "$saver" 5 && pass "a key ends the saver" || fail "the saver outlived a key"
  report_mark
}

echo "== the saver after idle, through GNOME's idle monitor"
wait_until 5 grep -q '^watch ' "$tmp/monitor.out" && pass "the watcher asks the monitor for an idle watch ($(grep -m 1 '^watch ' "$tmp/monitor.out"))" ||
  fail "no idle watch: $(tail -n 5 "$tmp/stderr")"
saver_started && pass "idle starts the saver" || fail "no saver after idling: $(tail -n 5 "$tmp/stderr")"
[ -n "$(children_of "$IDLE")" ] && pass "the saver is the watcher's child" || fail "the saver is no child of the watcher"
key_ends_saver
saver_started && pass "the next idle period starts it again" || fail "no saver in the next idle period"
key_ends_saver

echo "== input the monitor counts keeps it off"
for i in $(seq 1 12); do
  echo input >&"$monitor_fd"
  sleep 0.5
done
[ -z "$(children_of "$IDLE")" ] && [ "$(frame_lines)" = 0 ] && pass "6 s of input: no saver" || fail "the saver started during input"
saver_started && pass "input stops: the saver starts after the idle time" || fail "no saver after the input stopped"
key_ends_saver

echo "== GNOME's inhibitors"
echo inhibit >&"$monitor_fd"
echo input >&"$monitor_fd"
expect_no_saver "inhibited"
echo uninhibit >&"$monitor_fd"
saver_started && pass "released: the saver starts" || fail "no saver after the inhibitor's end"
key_ends_saver

kill -TERM "$IDLE"
expect_exit "SIGTERM: the filter and its watcher" "$FILTER" 5 0
grep -q '^removed ' "$tmp/monitor.out" && pass "the watches are removed as they are done with" || fail "no watch was ever removed"
exec {monitor_fd}>&-
finish
