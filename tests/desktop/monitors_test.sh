#!/usr/bin/env bash
# The full-screen saver on two monitors of one X screen, with no window manager and under openbox:
# a window on each monitor at its place and size, each showing its part of the one picture of the
# whole screen and nothing else, the cursor hidden over both, input on either ending it.
SUITE="monitors desktop tests"
. "$(dirname "$0")/lib.sh"

if ! command -v Xephyr >/dev/null; then
  if [ -n "${VELMORA_REQUIRE_X:-}" ]; then
    echo "$SUITE: FAILED: Xephyr is missing (scripts/setup installs it)" >&2
    exit 1
  fi
  echo "$SUITE: skipped: Xephyr is missing (scripts/setup installs it)" >&2
  exit 77
fi
command -v openbox >/dev/null || { echo "$SUITE: FAILED: openbox is missing" >&2; exit 1; }

# Two monitors side by side, of different heights. Neither Xvfb nor Xephyr takes RandR monitors
# made with `xrandr --setmonitor`; Xephyr's two screens joined by Xinerama are two monitors of
# one 3200 x 1080 screen, which the program finds through Xinerama (RandR sees the first screen
# only there). Xephyr shows them in windows on the X server the tests run on.
start_xephyr() {
  local out="$tmp/xephyr.fd" i n=""
  : >"$out"
  # -noreset: a client that connects while the server resets (its last client just left) is
  # refused.
  Xephyr -displayfd 3 -noreset +xinerama -screen 1920x1080 -origin 1920,0 -screen 1280x1024 \
    -nolisten tcp 3>"$out" >"$tmp/xephyr.log" 2>&1 &
  pids+=("$!")
  for i in $(seq 1 100); do
    if IFS= read -r n <"$out" && [ -n "$n" ]; then break; fi
    n=""
    sleep 0.1
  done
  [ -n "$n" ] || { echo "$SUITE: FAILED: no Xephyr: $(tail -n 3 "$tmp/xephyr.log")" >&2; exit 1; }
  export DISPLAY=":$n"
  SCREEN_W=3200 SCREEN_H=1080
}
start_xephyr
[ "$(xdpyinfo | awk '/dimensions:/ {print $2}')" = 3200x1080 ] || fail "Xephyr's screen is not 3200x1080"
WANT="0 0 1920 1080 mapped
1920 0 1280 1024 mapped"

# [HOLD=H] saver_on_monitors WHAT [SEED]: starts the saver with the pointer on the second
# monitor and checks its windows; with a hold, what each monitor shows: its part of frame H of
# the whole screen's picture with that seed, and nothing else.
saver_on_monitors() {
  local what=$1
  xdotool mousemove 2500 300
  eval "$(xdotool getmouselocation --shell)"
  [ "$X $Y" = "2500 300" ] || fail "$what: the pointer is at $X $Y, not on the second monitor"
  start_velmora /s ${2:+--seed "$2"}
  wait_saver_windows "$WANT" && pass "$what: a window on each monitor, at its place and size" ||
    { fail "$what: the saver's windows: $(tr '\n' ';' <<<"$GOT")"; kill "$VPID"; wait "$VPID"; return 1; }
  if [ -n "${HOLD:-}" ]; then
    expect_frame "$what" 3200x1080 "$2" "$HOLD" 2 x_shot
  else
    frames_grow || { fail "$what: the saver does not draw"; kill "$VPID"; wait "$VPID"; return 1; }
  fi
  local c
  c=$("$XHELPER" cursor)
  [ "$c" = 0 ] && pass "$what: the cursor is hidden on the second monitor" || fail "$what: $c pixels of the cursor show"
}

# Windows of other programs on both monitors (white): the saver must be above them. (Xephyr
# also moves its pointer only once a window is there.)
open_helper other1 parent 600 400 "Other one"
open_helper other2 parent 600 400 "Other two"
xdotool windowmove "$HELPER_LINE" 2100 200
for wm in "no window manager" openbox; do
  echo "== two monitors, $wm"
  if [ "$wm" = openbox ]; then
    openbox >/dev/null 2>&1 &
    pids+=("$!")
    for i in $(seq 1 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
    sleep 0.5
  fi
  HOLD=25 saver_on_monitors "$wm" 1234 && { xdotool key a; expect_ends "$wm: a key"; }
  HOLD=60 saver_on_monitors "$wm" 70000 && { xdotool click 1; expect_ends "$wm: a button on the second monitor"; }
  saver_on_monitors "$wm" && {
    # Whether the first report is where the pointer was or the first move, both keep x.
    xdotool mousemove 2500 700; expect_running "$wm: a move keeping x on the second monitor"
    xdotool mousemove 2500 900; expect_running "$wm: another move keeping x there"
    xdotool mousemove 2200 500; expect_ends "$wm: a move changing both on the second monitor"
  }
  n=$("$XHELPER" find Velmora_Main | wc -l)
  [ "$n" = 0 ] && pass "$wm: no saver window is left" || fail "$wm: $n saver windows are left"
done

finish
