#!/usr/bin/env bash
# The saver on cage, a kiosk that extends one view across its outputs: two outputs of different
# sizes side by side. cage configures every toplevel to the whole layout and shows the one mapped
# last over the others; the outputs must show their parts of the picture, also once an output's
# mode changes under the saver (the views configured anew), drawn on, and a key or the pointer
# ends it; and
# velmora --idle starts it after the idle time. See compositor-lib.sh for how cage runs.
SUITE="cage desktop tests"
COMPOSITOR=cage
COMP_MODES="1920x1080 1280x1024"
. "$(dirname "$0")/compositor-lib.sh"

start_compositor
echo "== two outputs"
HOLD=20 start_saver /s --seed 2020
expect_frame "both outputs" 3200x1080 2020 20 2 comp_shot
# Another mode on the second output: cage configures the views to the new layout, and both
# outputs show their parts of the new picture.
report_mark
as_user wlr-randr --output "$(comp_output 2)" --custom-mode 1600x900 --pos 1920,0 ||
  fail "wlr-randr refused a new mode"
expect_frame "after a mode change" 3520x1080 2020 20 2 comp_shot
comp_key
expect_ends "a key"
echo "== it animates"
start_saver /s
wait_frame 2 2 3520x1080
frames_grow && pass "the frames go on on both outputs" ||
  fail "no new frames: $(report_lines | tail -n 2 | tr '\n' ';')"
comp_key
expect_ends "a key while it animates"
echo "== the pointer"
# Frames on a surface of their own over the window: the pointer is over that surface.
start_saver /s
wait_frame 2 2 3520x1080
comp_device "move 0 5" || fail "vinput could not move the pointer"  # onto the saver: where it is
comp_device "move 40 30" || fail "vinput could not move the pointer"
expect_ends "a pointer movement"
echo "== velmora --idle through cage's ext-idle-notify-v1"
idle_start 2
wait_frame 2 2 3520x1080 && pass "the saver after the idle time, on both outputs (frame report)"
saver=$(children_of "$IDLE")
[ -n "$saver" ] && pass "the saver ($saver) is the watcher's child" || fail "the saver is no child of the watcher"
comp_key
gone "$saver" 5 && pass "a key ends the saver" || fail "the saver outlived a key"
idle_stop
finish
