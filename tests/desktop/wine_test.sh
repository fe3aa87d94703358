#!/usr/bin/env bash
# Velmora.scr under Wine on the X server of scripts/test-windows: the dialog, the saver, one
# instance at a time, and the preview inside a Win32 host window.
# Needs DISPLAY, WINEPREFIX, WINE, SCR (Velmora.scr) and WINHOST (winhost.exe).
set -u
: "${SCR:?}" "${WINHOST:?}" "${WINE:?}" "${WINEPREFIX:?}"
SUITE="wine tests"
. "$(dirname "$0")/report-lib.sh"
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "$SUITE: FAILED: no X display" >&2
  exit 1
fi
tmp=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT
read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ {split($2, a, "x"); print a[1], a[2]}')

# wait_window TITLE [SECONDS]: waits for a visible top-level window of that title, as Windows
# sees it, and sets CW CH (client size), CX CY (client origin on the screen), WL WT WR WB.
wait_window() {
  local i line
  for i in $(seq 1 $((${2:-20} * 4))); do
    line=$("$WINE" "$WINHOST" find "$1" 2>/dev/null | tr -d '\r')
    if [ "${line%% *}" = client ]; then
      # Settled at its final place and size once two looks agree.
      local again j
      for j in $(seq 1 20); do
        again=$("$WINE" "$WINHOST" find "$1" 2>/dev/null | tr -d '\r')
        [ "$again" = "$line" ] && break
        line=$again
      done
      read -r _ CW CH _ CX CY _ WL WT WR WB <<<"$line"
      return 0
    fi
    sleep 0.25
  done
  return 1
}
# Waits up to 10 s until the saver has drawn two more frames in the middle of the screen: its
# frame loop, which also reads the input, is running.
saver_drawing() {
  local i changes=0
  "$XHELPER" shot "$tmp/prev.png" $((SCREEN_W / 2 - 128)) $((SCREEN_H / 2 - 128)) 256 256
  for i in $(seq 1 100); do
    "$XHELPER" shot "$tmp/next.png" $((SCREEN_W / 2 - 128)) $((SCREEN_H / 2 - 128)) 256 256
    if [ "$("$XHELPER" diff "$tmp/prev.png" "$tmp/next.png")" != 0 ]; then
      changes=$((changes + 1)); [ "$changes" -ge 2 ] && return 0
      mv "$tmp/next.png" "$tmp/prev.png"
    fi
    sleep 0.1
  done
  return 1
}
start_scr() { "$WINE" "$SCR" "$@" 2>>"$tmp/stderr" & VPID=$!; pids+=("$VPID"); }
expect_ends() {
  if wait_exit "$VPID" "${2:-10}"; then
    [ "$EXIT_STATUS" -eq 0 ] && pass "$1 ends with status 0" || fail "$1 ended with status $EXIT_STATUS"
  else
    fail "$1 did not end"; kill "$VPID" 2>/dev/null
  fi
}

echo "== Velmora.scr /c"
start_scr /c
if wait_window "Velmora Setting"; then
  [ "$CW x $CH" = "385 x 301" ] && pass "the dialog's client area is 385 x 301" || fail "dialog is $CW x $CH"
  # The panel's wave is drawn by GDI itself (Polygon on the memory DC of a DIB section).
  "$XHELPER" shot "$tmp/p1.png" $((CX + 18)) $((CY + 18)) 352 228; sleep 0.4
  "$XHELPER" shot "$tmp/p2.png" $((CX + 18)) $((CY + 18)) 352 228
  d=$("$XHELPER" diff "$tmp/p1.png" "$tmp/p2.png")
  lit=$("$XHELPER" lit "$tmp/p2.png" 0 0 352 228)
  [ "$d" -gt 500 ] && [ "$lit" -gt 5000 ] && pass "the panel animates ($d pixels changed)" || fail "the panel: $d changed, $lit lit"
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
  if wait_window "Velmora Setting"; then
    sleep 0.5
    xdotool key "$key"
    expect_ends "$key on the dialog"
  else
    fail "no 'Velmora Setting' window"
  fi
done

echo "== Velmora.scr /s"
start_scr /s
if wait_window "Velmora_Main"; then
  [ "$WL $WT $WR $WB" = "0 0 $SCREEN_W $SCREEN_H" ] && pass "the saver covers the screen" || fail "saver at $WL $WT $WR $WB"
  saver=$VPID
  start_scr /c
  if wait_exit "$VPID" 10; then pass "a second start ends at once beside the saver"; else fail "a second start ran beside the saver"; fi
  VPID=$saver
  saver_drawing || fail "the saver does not draw"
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
if wait_window "Velmora_Main"; then
  saver_drawing || fail "the saver does not draw"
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
