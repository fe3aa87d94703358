#!/usr/bin/env bash
# The saver on KWin (kwin_wayland --virtual) with two outputs: the frame report and KWin's own
# list of its windows say each output has its fullscreen view, the frames go on, and a key
# through KWin's fake input ends it. KWin gives no screenshot to a program it does not trust; see
# compositor-lib.sh for how it runs.
SUITE="KWin desktop tests"
COMPOSITOR=kwin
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
finish
