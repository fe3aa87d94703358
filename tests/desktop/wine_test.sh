#!/usr/bin/env bash
# Velmora.scr under Wine on the X server of scripts/test-windows: the dialog, the saver, one
# instance at a time, and the preview inside a Win32 host window.
# Needs DISPLAY, WINEPREFIX, WINE, SCR (Velmora.scr), WINHOST (winhost.exe), and the Linux
# build's XHELPER, PIXELS and VELMORA_RENDER.
set -u
: "${SCR:?}" "${WINHOST:?}" "${WINE:?}" "${WINEPREFIX:?}" "${XHELPER:?}" "${PIXELS:?}" "${VELMORA_RENDER:?}"
SUITE="wine tests"
. "$(dirname "$0")/report-lib.sh"
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "$SUITE: FAILED: no X display" >&2
  exit 1
fi
suite_tmp
read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ {split($2, a, "x"); print a[1], a[2]}')

# A visible top-level window of that title as Windows sees it, for wait_window: its line
# "client CW CH ... CX CY ... WL WT WR WB" (client size, client origin on the screen, frame).
window_of() {
  local line
  line=$("$WINE" "$WINHOST" find "$1" 2>/dev/null | tr -d '\r')
  [ "${line%% *}" != client ] || echo "$line"
}
# wine_window TITLE: waits up to 20 s for that window, settled at its final place and size once
# two looks agree, and sets CW CH (client size), CX CY (client origin), WL WT WR WB.
wine_window() {
  local line again j
  line=$(wait_window "$1" 20) || return 1
  for j in $(seq 1 20); do
    again=$(window_of "$1")
    [ "$again" = "$line" ] && break
    line=$again
  done
  read -r _ CW CH _ CX CY _ WL WT WR WB <<<"$line"
}
# [HOLD=H] start_scr ARGS...: Velmora.scr with a frame report of its own (and the hold); sets VPID.
start_scr() {
  new_report
  # Wine reads a path from the root as one on its drive Z:, which is the root.
  env VELMORA_FRAME_REPORT="Z:$REPORT" ${HOLD:+VELMORA_HOLD_FRAME="$HOLD"} "$WINE" "$SCR" "$@" 2>>"$tmp/stderr" &
  VPID=$!
  pids+=("$VPID")
}
# scr_shot FILE ID X Y W H: what the screen shows at the part X Y W H of the saver's picture (the
# screen's), for expect_frame.
scr_shot() { timeout 20 "$XHELPER" shot "$1" "$3" "$4" "$5" "$6"; }
# Wine's X11 driver puts a window's pictures on the X server on its own time after GdiFlush.
SHOT_SETTLE=5
ENDS_WITHIN=10  # Wine ends a program slowly

echo "== Velmora.scr /c"
start_scr /c
if wine_window "Velmora Setting"; then
  [ "$CW x $CH" = "385 x 301" ] && pass "the dialog's client area is 385 x 301" || fail "dialog is $CW x $CH"
  # The panel's wave is drawn by GDI itself (Polygon on the memory DC of a DIB section), and its
  # text by Windows' fonts: not the headless picture, so the report says it animates and a shot
  # that it shows the wave.
  # Frames handed over reach the screen on Wine's time (SHOT_SETTLE, as for the saver's).
  grown=0
  frames_grow && grown=1
  for ((i = 0; i <= SHOT_SETTLE * 5; i++)); do
    [ "$i" = 0 ] || sleep 0.2
    "$XHELPER" shot "$tmp/p2.png" $((CX + 18)) $((CY + 18)) 352 228
    lit=$("$PIXELS" lit "$tmp/p2.png" 0 0 352 228)
    [ "${lit:-0}" -gt 5000 ] && break
  done
  [ "$grown" = 1 ] && [ "${lit:-0}" -gt 5000 ] && pass "the panel animates (frame $(last_frame) reported, $lit pixels lit)" ||
    fail "the panel: frame $(last_frame) reported last, ${lit:-no shot} lit"
  dialog=$VPID
  start_scr /s
  if wait_exit "$VPID" 10; then pass "a second start ends at once beside the dialog"; else fail "a second start ran beside the dialog"; fi
  VPID=$dialog
  xdotool mousemove $((CX + 2 + 296 + 36)) $((CY + 2 + 252 + 10)) click 1
  expect_ends "OK"
else
  fail "no 'Velmora Setting' window"
fi

echo "== the dialog from the keyboard: its OK has the focus"
for key in Return space; do
  start_scr /c
  if wine_window "Velmora Setting"; then
    sleep 0.5
    xdotool key "$key"
    expect_ends "$key on the dialog"
  else
    fail "no 'Velmora Setting' window"
  fi
done

echo "== Velmora.scr /s"
# Held at frame 20: the screen shows exactly frame 20 of velmora-render with the light the report
# names (Windows takes no --seed: the light is the time of day's).
HOLD=20 start_scr /s
if wine_window "Velmora_Main"; then
  expect_frame "Velmora.scr /s" "${SCREEN_W}x$SCREEN_H" "" 20 1 scr_shot
  [ "$WL $WT $WR $WB" = "0 0 $SCREEN_W $SCREEN_H" ] && pass "the saver covers the screen" || fail "saver at $WL $WT $WR $WB"
  saver=$VPID
  start_scr /c
  if wait_exit "$VPID" 10; then pass "a second start ends at once beside the saver"; else fail "a second start ran beside the saver"; fi
  VPID=$saver
  xdotool key a
  expect_ends "a key"
else
  fail "no 'Velmora_Main' window"
fi

echo "== the other rows of the command line"
for args in "/x" "s" "/a 5"; do
  start_scr $args
  if wait_exit "$VPID" 15; then
    [ "$EXIT_STATUS" -eq 0 ] && pass "'$args' ends at once" || fail "'$args' ended with $EXIT_STATUS"
  else
    fail "'$args' kept running"; kill "$VPID" 2>/dev/null
  fi
done
start_scr
if wine_window "Velmora_Main"; then
  frames_grow || fail "the saver does not draw (the report ends '$(tail -n 1 "$REPORT")')"
  xdotool key space
  expect_ends "no arguments: the saver, and a key"
else
  fail "no saver without arguments"
fi

echo "== Velmora.scr /p"
mkfifo "$tmp/host.in"
"$WINE" "$WINHOST" 300 200 <"$tmp/host.in" >"$tmp/host.out" 2>/dev/null &
pids+=("$!")
exec 7>"$tmp/host.in"
for i in $(seq 1 200); do [ -s "$tmp/host.out" ] && break; sleep 0.1; done
host=$(head -n 1 "$tmp/host.out" | tr -d '\r')
if [ -n "$host" ]; then
  (exec 7>&-; exec "$WINE" "$SCR" /p "$host" 2>>"$tmp/stderr") &
  VPID=$!; pids+=("$VPID")
  # Wine does not draw a child window that another process owns, so the picture itself is
  # checked on Linux; here the host reports the child it holds.
  for i in $(seq 1 100); do [ "$(wc -l <"$tmp/host.out")" -ge 2 ] && break; sleep 0.1; done
  child=$(sed -n 2p "$tmp/host.out" | tr -d '\r')
  [ "$child" = "child 1 40 40 340 240" ] && pass "a visible child fills the host" || fail "the host holds: '$child'"
  exec 7>&-
  expect_ends "the preview, when its host is destroyed," 15
else
  fail "the host window did not start"
fi
finish
