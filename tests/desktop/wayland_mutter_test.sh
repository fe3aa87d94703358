#!/usr/bin/env bash
# The saver on mutter (GNOME's compositor, headless) with two virtual monitors of different
# sizes: the frame report says each shows its part of the picture and the frames go on, and a
# key through mutter's remote-desktop interface ends it. velmora --idle through mutter's own idle
# monitor (org.gnome.Mutter.IdleMonitor, which mutter serves on its session bus; it offers no
# ext-idle-notify-v1): the saver after the idle time, a key ending it, keys keeping it off; an
# idle inhibitor on a visible window, which mutter hands to a session service this session
# lacks; and --lock refused naming GNOME's own lock (mutter has no ext-session-lock-v1). mutter
# gives screenshots only through PipeWire; see compositor-lib.sh for how it runs.
SUITE="mutter desktop tests"
COMPOSITOR=mutter
. "$(dirname "$0")/compositor-lib.sh"

start_compositor
start_saver /s --seed 7070
if wait_frame 3 2 3200x1080; then
  want="Meta-0 0 0 1920 1080
Meta-1 1920 0 1280 1024"
  [ "$FRAME_LINES" = "$want" ] && pass "each monitor shows its part of the picture (frame report)" ||
    fail "the report's parts: $(tr '\n' ';' <<<"$FRAME_LINES")"
fi
frames_grow && pass "the frames go on" || fail "no new frames: $(report_lines | tail -n 2 | tr '\n' ';')"
comp_key || fail "rdkeys could not type"
expect_ends "a key"

# idle_saver WHAT: the watcher's saver shows on both monitors; a key ends it.
idle_saver() {
  local saver
  wait_frame 3 2 3200x1080 && [ "$FRAME_LINES" = "$(printf 'Meta-0 0 0 1920 1080\nMeta-1 1920 0 1280 1024')" ] &&
    pass "$1: the saver shows its parts on both monitors (frame report)" || fail "$1: the report's parts: $(tr '\n' ';' <<<"$FRAME_LINES")"
  saver=$(children_of "$IDLE")
  [ -n "$saver" ] && pass "$1: the saver ($saver) is the watcher's child" || fail "$1: the saver is no child of the watcher"
  comp_key || fail "rdkeys could not type"
  gone "$saver" 5 && pass "$1: a key ends the saver" || fail "$1: the saver outlived a key"
  report_mark
}

echo "== velmora --idle through mutter's idle monitor"
# What the watcher asks mutter's monitor, as the session bus carries it.
as_user dbus-monitor --session "interface='org.gnome.Mutter.IdleMonitor'" >"$tmp/monitor.log" 2>>"$tmp/stderr" &
pids+=("$!")
wait_until 5 grep -q NameAcquired "$tmp/monitor.log" || fail "dbus-monitor did not start"
idle_start 2
idle_saver "idle period 1"
grep -q 'member=AddIdleWatch' "$tmp/monitor.log" && grep -q 'member=WatchFired' "$tmp/monitor.log" &&
  pass "the watch is mutter's: AddIdleWatch asked, WatchFired sent" || fail "mutter's monitor was not asked: $(grep -c member= "$tmp/monitor.log") calls"
idle_saver "idle period 2"
expect_keys_keep_it_off
idle_saver "keys stopped"
idle_stop

echo "== --lock, which mutter cannot do"
expect_refused GNOME "GNOME locks the screen itself: Settings > Privacy > Screen Lock"
finish
