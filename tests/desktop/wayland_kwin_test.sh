#!/usr/bin/env bash
# The saver on KWin (kwin_wayland --virtual) with two outputs: the frame report and KWin's own
# list of its windows say each output has its fullscreen view, the frames go on, and a key
# through KWin's fake input ends it. velmora --idle through KWin's ext-idle-notify-v1: the saver
# after the idle time (the report and the window list again), a key ending it, keys keeping it
# off, an idle inhibitor on a visible window keeping it off until released, and --lock refused
# naming Plasma's own lock (KWin has no ext-session-lock-v1). KWin gives no screenshot to a
# program it does not trust; see compositor-lib.sh for how it runs.
SUITE="KWin desktop tests"
COMPOSITOR=kwin
: "${IDLE_INHIBIT:?}"
. "$(dirname "$0")/compositor-lib.sh"

left_behind() { kwin_windows | grep -q '^Velmora_Main ' && echo "a Velmora_Main window"; }

start_compositor --width 1920 --height 1080 --output-count 2
start_saver /s --seed 6060
if wait_frame 3 2 3840x1080; then
  want="Virtual-0 0 0 1920 1080
Virtual-1 1920 0 1920 1080"
  [ "$FRAME_LINES" = "$want" ] && pass "each output shows its part of the picture (frame report)" ||
    fail "the report's parts: $(tr '\n' ';' <<<"$FRAME_LINES")"
fi
windows=$(kwin_windows | grep '^Velmora_Main ' | sort -k3,3n)
want="Velmora_Main Virtual-0 0 0 1920 1080 true
Velmora_Main Virtual-1 1920 0 1920 1080 true"
[ "$windows" = "$want" ] && pass "KWin has a fullscreen Velmora_Main on each output" ||
  fail "KWin's windows: $(tr '\n' ';' <<<"$windows") (wanted $(tr '\n' ';' <<<"$want"))"
frames_grow && pass "the frames go on" || fail "no new frames: $(report_lines | tail -n 2 | tr '\n' ';')"
comp_key || fail "vinput could not type"
expect_ends "a key"

# KWin's fullscreen views of the saver, as kwin_windows lists them.
want_windows="Velmora_Main Virtual-0 0 0 1920 1080 true
Velmora_Main Virtual-1 1920 0 1920 1080 true"
saver_windows() { kwin_windows | grep '^Velmora_Main ' | sort -k3,3n; }
# idle_saver WHAT: the watcher's saver shows on both outputs; a key ends it.
idle_saver() {
  local saver windows
  wait_frame 3 2 3840x1080 && [ "$FRAME_LINES" = "$(printf 'Virtual-0 0 0 1920 1080\nVirtual-1 1920 0 1920 1080')" ] &&
    pass "$1: the saver shows its parts on both outputs (frame report)" || fail "$1: the report's parts: $(tr '\n' ';' <<<"$FRAME_LINES")"
  saver=$(children_of "$IDLE")
  [ -n "$saver" ] && pass "$1: the saver ($saver) is the watcher's child" || fail "$1: the saver is no child of the watcher"
  windows=$(saver_windows)
  [ "$windows" = "$want_windows" ] && pass "$1: KWin has a fullscreen Velmora_Main on each output" ||
    fail "$1: KWin's windows: $(tr '\n' ';' <<<"$windows")"
  comp_key || fail "vinput could not type"
  gone "$saver" 5 && wait_until 5 eval '[ -z "$(saver_windows)" ]' && pass "$1: a key ends the saver" ||
    fail "$1: the saver outlived a key"
  report_mark
}

echo "== velmora --idle through KWin's ext-idle-notify-v1"
idle_start 2
idle_saver "idle period 1"
idle_saver "idle period 2"
expect_keys_keep_it_off
idle_saver "keys stopped"
idle_stop

echo "== an idle inhibitor on a visible window"
start_inhibitor
idle_start 2
expect_no_saver "inhibited"
echo release >&"$inhibit_fd"
wait_until 10 grep -q released "$tmp/inhibit.out" || fail "the client did not release its inhibitor"
idle_saver "released"
idle_stop
exec {inhibit_fd}>&-

echo "== --lock, which KWin cannot do"
expect_refused KDE "KDE Plasma locks the screen itself: System Settings > Screen Locking"
finish
