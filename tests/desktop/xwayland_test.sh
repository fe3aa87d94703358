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
trap 'cleanup; stop_sway' EXIT
OUT1=${SWAY_OUTPUTS[0]} OUT2=${SWAY_OUTPUTS[1]}

[ "$SCREEN_W x $SCREEN_H" = "3200 x 1080" ] && pass "Xwayland's screen spans both outputs" ||
  fail "Xwayland's screen is $SCREEN_W x $SCREEN_H"
WANT="0 0 1920 1080 mapped
1920 0 1280 1024 mapped"

# output_shot FILE: what sway shows on the output the file is named for.
output_shot() {
  case $1 in
    */o1.png) WAYLAND_DISPLAY=$SESSION sway_shot "$OUT1" "$1" ;;
    */o2.png) WAYLAND_DISPLAY=$SESSION sway_shot "$OUT2" "$1" ;;
  esac
}

echo "== two outputs under sway"
for run in key again; do
  start_velmora /s
  wait_saver_windows "$WANT" && pass "$run: a window on each output, at its place and size" ||
    fail "$run: the saver's windows: $(tr '\n' ';' <<<"$GOT")"
  saver_moved_on || fail "$run: the saver does not draw"
  # What sway shows on each output, the saver held still between the two screenshots.
  if held_frames 3200x1080 output_shot "$tmp/o1.png" 0 0 "$tmp/o2.png" 1920 0; then
    pass "$run: each output shows its part of the whole screen's picture and nothing else (frames $FRAMES)"
  else
    fail "$run: the outputs do not show their parts of the headless picture (frames $FRAMES)"
    cp "$tmp/o1.png" "$tmp/o2.png" "$(dirname "$VELMORA")/" 2>/dev/null
  fi
  c=$("$XHELPER" cursor)
  [ "$c" = 0 ] && pass "$run: the cursor is hidden" || fail "$run: $c pixels of the cursor show"
  WAYLAND_DISPLAY=$SESSION sway_key x
  expect_ends "$run: a key typed into the session"
done

finish
