#!/usr/bin/env bash
# The full-screen saver as a native Wayland client on a headless labwc with two outputs, 1920 x
# 1080 and 1280 x 1024 side by side: what each output shows, an output powered off (as an idle
# daemon does, through wlr-output-power-management) while the other goes on, and an output placed
# far from the other, whose picture must cost no more than the outputs' pixels.
# labwc is only in Debian 13: elsewhere the suite says it was skipped.
SUITE="wayland labwc desktop tests"
WL_COMPOSITOR=labwc
. "$(dirname "$0")/wayland-lib.sh"
LAYOUT=3200x1080

echo "== the saver on both outputs"
HOLD=30 start_saver /s --seed 3030
expect_frame "both outputs" "$LAYOUT" 3030 30 2 wl_shot
wtype -s 300 -k x
expect_ends "a key"

echo "== frame 1 on every output from the start"
end_key() {
  wtype -s 300 -k x
  expect_ends "a key"
}
expect_first_frames "started directly" "$LAYOUT" 5 end_key

echo "== an output powered off while it runs, and on again"
# Held at frame 300 (5 s): the output goes off long before, and comes back once the other shows
# the held frame. (labwc puts a view made while its output is off on another output, so the saver
# is started with both on.)
HOLD=300 start_saver /s --seed 3131
wait_shown HEADLESS-1 HEADLESS-2
labwc_power HEADLESS-2 off
expect_goes_on HEADLESS-2 HEADLESS-1 "the saver"
buffers=$(pictures "$(program_pid)")
[ "$buffers" -le 2 ] && pass "the output off holds no picture of its own: $buffers in all" ||
  fail "$buffers pictures in shared memory while an output is off (two are shown in turn)"
expect_frame "the output that is on, while the other is off" "$LAYOUT" 3131 300 1 wl_shot
labwc_power HEADLESS-2 on
# What it missed: the whole of its part of the held frame, not only the last frame's change.
expect_frame "powered on again, both outputs" "$LAYOUT" 3131 300 2 wl_shot
wtype -s 300 -k x
expect_ends "a key"

echo "== an output far from the other"
# At 40000,40000 the layout's bounding box is 41280 x 41024 (6.7 GB a picture); the picture
# leaves out the rows and columns no output covers: 3200 x 2104, each output its part.
labwc_place HEADLESS-2 40000 40000
HOLD=20 start_saver /s --seed 4040
expect_frame "an output at 40000,40000" 3200x2104 4040 20 2 wl_shot
expect_small "$(program_pid)" "the saver with an output at 40000,40000"
wtype -s 300 -k x
expect_ends "a key"
labwc_place HEADLESS-2 1920 0

echo "== placed far while it runs, and back"
HOLD=25 start_saver /s --seed 4141
wait_frame 25 2 "$LAYOUT"
report_mark
labwc_place HEADLESS-2 40000 40000
expect_frame "moved to 40000,40000 while it runs" 3200x2104 4141 25 2 wl_shot
report_mark
labwc_place HEADLESS-2 1920 0
expect_frame "moved back beside the other" "$LAYOUT" 4141 25 2 wl_shot
expect_small "$(program_pid)" "the saver after an output went far and came back"
wtype -s 300 -k x
expect_ends "a key"

finish
