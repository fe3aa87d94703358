#!/usr/bin/env bash
# The saver on mutter (GNOME's compositor, headless) with two virtual monitors of different
# sizes: the frame report says each shows its part of the picture and the frames go on, and a
# key through mutter's remote-desktop interface ends it. mutter gives screenshots only through
# PipeWire; see compositor-lib.sh for how it runs.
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
finish
