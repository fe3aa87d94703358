#!/usr/bin/env bash
# The full-screen saver through Xwayland in a headless sway session with two outputs, 1920x1080
# and 1280x1024 side by side: both outputs show their parts of the one picture and nothing of
# sway's own background, the cursor is hidden, a key typed into the session ends it.
SUITE="xwayland desktop tests"
. "$(dirname "$0")/sway-lib.sh"
sway_check || exit $?
start_sway 1920x1080 1280x1024 || { echo "$SUITE: FAILED: no sway session" >&2; exit 1; }
trap stop_sway EXIT
export DISPLAY=$SWAY_X_DISPLAY
# The saver through Xwayland, not as a Wayland client: the session's socket is only for the
# screenshots and the keys.
SESSION=$WAYLAND_DISPLAY
unset WAYLAND_DISPLAY
. "$(dirname "$0")/lib.sh"
suite_cleanup() { stop_sway; }
OUT1=${SWAY_OUTPUTS[0]} OUT2=${SWAY_OUTPUTS[1]}

[ "$SCREEN_W x $SCREEN_H" = "3200 x 1080" ] && pass "Xwayland's screen spans both outputs" ||
  fail "Xwayland's screen is $SCREEN_W x $SCREEN_H"
WANT="0 0 1920 1080 mapped
1920 0 1280 1024 mapped"

# output_shot FILE ID X Y W H: what sway shows on the output at X,Y of the screen, where the
# saver's window ID must be.
output_shot() {
  local at out
  at=$("$XHELPER" geometry "$2")
  [ "$at" = "$3 $4 $5 $6 mapped" ] || { echo "window $2 is at '$at', not at the part it reports" >&2; return 1; }
  out=$(sway_layout | awk -v x="$3" -v y="$4" '$2 == x && $3 == y { print $1 }')
  WAYLAND_DISPLAY=$SESSION sway_shot "$out" "$1"
}
# Xwayland hands sway the window's pictures on its own time, after the program's XSync.
SHOT_SETTLE=5

echo "== two outputs under sway"
for run in "key|321|20" "again|65432|45"; do
  IFS='|' read -r run seed HOLD <<<"$run"
  start_velmora /s --seed "$seed"
  wait_saver_windows "$WANT" && pass "$run: a window on each output, at its place and size" ||
    fail "$run: the saver's windows: $(tr '\n' ';' <<<"$GOT")"
  expect_frame "$run" 3200x1080 "$seed" "$HOLD" 2 output_shot
  c=$("$XHELPER" cursor)
  [ "$c" = 0 ] && pass "$run: the cursor is hidden" || fail "$run: $c pixels of the cursor show"
  WAYLAND_DISPLAY=$SESSION sway_key x
  expect_ends "$run: a key typed into the session"
done

echo "== monitors plugged in and taken away"
# Held at frame 10 throughout: each layout shows the same frame, drawn at the screen's new size.
HOLD=10 start_velmora /s --seed 999
wait_saver_windows "$WANT" || fail "the saver's windows: $(tr '\n' ';' <<<"$GOT")"
expect_frame "two monitors" 3200x1080 999 10 2 output_shot
report_mark
sway_msg create_output >/dev/null
third=$(sway_msg -t get_outputs -r | grep -o '"name": "HEADLESS-[0-9]*"' | cut -d'"' -f4 | sort -V | tail -n 1)
sway_msg output "$third" resolution 1024x768 position 3200 0 scale 1 >/dev/null
SWAY_LAYOUT+="$third 3200 0 1024 768"$'\n'
if wait_saver_windows "$WANT"$'\n'"3200 0 1024 768 mapped"; then
  pass "a monitor plugged in gets a window of its own"
else
  fail "after a monitor was plugged in, the saver's windows: $(tr '\n' ';' <<<"$GOT")"
fi
expect_frame "a monitor plugged in" 4224x1080 999 10 3 output_shot
# sway 1.7 (Debian 12) cannot take a headless output away; Debian 13's can.
report_mark
if sway_msg output "$third" unplug 2>/dev/null | grep -q '"success": true'; then
  SWAY_LAYOUT=$(sway_layout | grep -v "^$third ")$'\n'
  wait_saver_windows "$WANT" && pass "a monitor taken away loses its window" ||
    fail "after a monitor was taken away, the saver's windows: $(tr '\n' ';' <<<"$GOT")"
  expect_frame "a monitor taken away" 3200x1080 999 10 2 output_shot
  # sway gives the keyboard back to no Xwayland window once the output it was on went: keys
  # typed now reach no X client (a known gap of the X11 saver through Xwayland; the mouse
  # still ends it). The test ends it here as a host would.
  kill -TERM "$VPID"
  wait_exit "$VPID" 5 || { fail "the saver outlived SIGTERM"; kill -KILL "$VPID"; }
else
  echo "  skipped: taking a monitor away: this sway cannot unplug a headless output ($(sway --version))"
  WAYLAND_DISPLAY=$SESSION sway_key x
  expect_ends "a key after the monitors changed"
fi

echo "== the same speed at 144 and 60 Hz"
# The frames follow the display's refresh, but never faster than 60 a second: the wave turns
# as fast on a 144 Hz display as on a 60 Hz one.
for hz in 144 60; do
  sway_refresh "$hz"
  start_velmora /s
  wait_frame 2 2 && expect_pace "through Xwayland" "$hz"
  WAYLAND_DISPLAY=$SESSION sway_key x
  expect_ends "a key at $hz Hz"
done

finish
