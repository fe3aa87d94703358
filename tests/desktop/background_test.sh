#!/usr/bin/env bash
# `velmora /s` as the picture behind a locker (swaylock-plugin's --command and --command-each):
# a connection handed over in WAYLAND_SOCKET, with WAYLAND_DISPLAY, DISPLAY and WAYLAND_DEBUG
# removed, that offers no wl_seat, xdg_wm_base or wl_subcompositor, announces the outputs late
# and places each at 0,0 (the test-side filter wl_filter stands for the locker). The wave must
# cover every output as a background layer surface of its output's size, and velmora must end
# with status 0 when the connection closes and on SIGTERM.
SUITE="locker background desktop tests"
set -u
: "${WL_FILTER:?}"
. "$(dirname "$0")/wayland-lib.sh"
sway_msg output '*' bg '#FF00FF' solid_color >/dev/null
magenta() {  # how many pixels of the compositor's background show
  local all
  all=$("$PIXELS" unlike "$1" 0 0 99999 99999 1000000)
  echo $((all - $("$PIXELS" unlike "$1" 0 0 99999 99999 FF00FF)))
}
# The filter runs as the session's user: a copy it can reach.
if [ "$(id -u)" = 0 ]; then
  cp "$WL_FILTER" "$tmp/bin/" && chmod 0755 "$tmp/bin/wl_filter" && WL_FILTER=$tmp/bin/wl_filter
fi
child_of() { pgrep -P "$1" | head -n 1; }
# An X server that logs every client that connects: velmora behind a locker is given its DISPLAY
# and must never use it (the connection handed over is all it has).
. "$(dirname "$0")/../../scripts/xvfb-lib.sh"
XVFB_LOG=$tmp/xvfb.log launch_xvfb -audit 4 -screen 0 640x480x24 ||
  { echo "$SUITE: FAILED: no X server to watch" >&2; exit 1; }
pids+=("$XVFB_PID")
watched_display=$XVFB_DISPLAY
x_clients() { grep -c 'connected from' "$tmp/xvfb.log"; }
x_before=$(x_clients)
plugin() {  # plugin COMMAND: as swaylock-plugin starts it; sets FPID (the filter's)
  as_user "$WL_FILTER" --plugin --hide wl_seat --hide xdg_wm_base --hide wl_subcompositor \
    --late 400 --origin --raise -- sh -c "$1" 2>>"$tmp/stderr" &
  pids+=("$!")
  # as_user runs in a subshell: the filter is its child.
  for i in $(seq 1 20); do FPID=$(child_of "$!") && [ -n "$FPID" ] && break; sleep 0.05; done
  SHELLPID=$!
}
covered() {  # covered: both outputs show no desktop within 4 s (swaylock-plugin's limit)
  local i
  for i in $(seq 1 40); do
    sway_shot HEADLESS-1 "$tmp/b1.png"
    sway_shot HEADLESS-2 "$tmp/b2.png"
    [ "$(magenta "$tmp/b1.png")" = 0 ] && [ "$(magenta "$tmp/b2.png")" = 0 ] && return 0
    sleep 0.1
  done
  return 1
}

for how in "--command" "--command-each"; do
  echo "== $how 'velmora /s'"
  if [ "$how" = "--command-each" ]; then
    # One a output, told which: the variables the locker sets (velmora needs none of them).
    plugin "SWAYLOCK_PLUGIN_OUTPUT_NAME=HEADLESS-1 SWAYLOCK_PLUGIN_OUTPUT_DESC='Headless output 1' $VELMORA /s"
  else
    # Held at a frame the report names, to compare exactly with velmora-render's.
    new_report
    [ "$(id -u)" = 0 ] && chown "${SWAY_USER:-nobody}" "$REPORT"
    plugin "DISPLAY=$watched_display VELMORA_FRAME_REPORT=$REPORT VELMORA_HOLD_FRAME=30 exec $VELMORA /s --seed 55"
  fi
  if covered; then pass "the wave covers both outputs within 4 s"; else fail "the desktop still shows: $(stderr_tail 2>/dev/null || tail -n 2 "$tmp/stderr")"; fi
  if [ "$how" = "--command" ]; then
    # Every output at 0,0: the picture is as large as the largest, and each output shows all of
    # it at its own size (through a viewport): the largest exactly, the other scaled down by
    # the compositor, which no exact picture stands for.
    VPID=$(child_of "$FPID")  # sh execs velmora
    if wait_frame 30 2; then
      parts=$(awk '{ print $1 ":" $2 "," $3 "," $4 "x" $5 }' <<<"$FRAME_LINES" | tr '\n' ' ')
      [ "$parts" = "HEADLESS-1:0,0,1920x1080 HEADLESS-2:0,0,1920x1080 " ] &&
        pass "behind the locker: each output shows the whole 1920x1080 picture ($parts)" ||
        fail "behind the locker: the outputs show the parts $parts, not the whole picture"
      FRAME_LINES=$(grep '^HEADLESS-1 ' <<<"$FRAME_LINES")
      frame=$(rendered_frame 1920x1080 55 30)
      sway_shot HEADLESS-1 "$tmp/held1.png"
      got=$("$PIXELS" compare "$frame" 0 0 1920 1080 "$tmp/held1.png")
      [ "$got" = 0 ] && pass "behind the locker: the largest output shows exactly frame 30" ||
        fail "behind the locker: the largest output is not frame 30: $got"
      sway_shot HEADLESS-2 "$tmp/held2.png"
      lit=$("$PIXELS" lit "$tmp/held2.png" 0 0 1280 1024)
      [ "$lit" -gt 2000 ] && [ "$(magenta "$tmp/held2.png")" = 0 ] &&
        pass "behind the locker: the smaller output shows the wave, scaled ($lit pixels lit)" ||
        fail "behind the locker: the smaller output shows $lit lit pixels"
    fi
  else
    sleep 0.3
    sway_shot HEADLESS-1 "$tmp/b1-later.png"
    cmp -s "$tmp/b1.png" "$tmp/b1-later.png" && fail "the wave stands still" || pass "the wave moves"
  fi
  sh=$(child_of "$FPID")
  v=$(child_of "${sh:-0}")
  v=${v:-$sh}
  if [ "$how" = "--command" ]; then
    # The session unlocked: the connection closes, no signal comes.
    kill -USR1 "$FPID"
    what="the connection closing"
  else
    kill -TERM "$v"
    what="SIGTERM"
  fi
  if wait_exit "$SHELLPID" 5; then
    [ "$EXIT_STATUS" = 0 ] && pass "$what ends velmora with status 0" || fail "$what: velmora's status $EXIT_STATUS"
  else
    fail "$what did not end velmora"
    kill "$SHELLPID" 2>/dev/null
  fi
  [ -n "$v" ] && [ -d "/proc/$v" ] && fail "velmora ($v) still runs" || pass "nothing of it runs on"
  sway_shot HEADLESS-1 "$tmp/after.png"
  [ "$(magenta "$tmp/after.png")" -gt 0 ] && pass "the desktop shows again" || fail "the picture stayed"
done

echo "== the connection is all it has"
# A connection that is no Wayland socket: a message and status 1, no X11 fallback.
as_user env -u WAYLAND_DISPLAY DISPLAY="$watched_display" WAYLAND_SOCKET=0 "$VELMORA" /s </dev/null >/dev/null 2>"$tmp/bad.err"
st=$?
[ "$st" = 1 ] && grep -q "WAYLAND_SOCKET" "$tmp/bad.err" && pass "a WAYLAND_SOCKET that is no connection: status 1, '$(head -n 1 "$tmp/bad.err")'" ||
  fail "a bad WAYLAND_SOCKET: status $st, $(cat "$tmp/bad.err")"
# Given an X display beside the connection, velmora never connected to it; the control shows that
# the server sees a client that does.
x_after=$(x_clients)
[ "$x_after" = "$x_before" ] && pass "the X display it was given was never connected to" ||
  fail "velmora connected to the X display $watched_display: $(grep 'connected from' "$tmp/xvfb.log" | tail -n 1)"
as_user env DISPLAY="$watched_display" xdpyinfo >/dev/null 2>&1
[ "$(x_clients)" -gt "$x_after" ] && pass "(the X server logs a client that connects)" ||
  fail "the X server logs no client: the check above proves nothing"
finish
