#!/usr/bin/env bash
# The full-screen saver on a real X server: its window, input, one instance, a lost display.
SUITE="saver desktop tests"
. "$(dirname "$0")/lib.sh"

echo "== the full-screen saver"
saver_up /s && {
  read -r x y w h m < <("$XHELPER" geometry "$SAVER_WIN")
  if [ "$x $y $w $h $m" = "0 0 $SCREEN_W $SCREEN_H mapped" ]; then pass "covers the screen"; else fail "geometry $x $y $w $h $m"; fi
  state=$("$XHELPER" state "$SAVER_WIN")
  grep -q _NET_WM_STATE_ABOVE <<<"$state" && pass "is topmost" || fail "not topmost: $state"
  grep -q decorations=0 <<<"$state" && pass "has no border" || fail "has decorations: $state"
  "$XHELPER" shot "$tmp/a.png"; sleep 0.4; "$XHELPER" shot "$tmp/b.png"
  d=$("$XHELPER" diff "$tmp/a.png" "$tmp/b.png")
  [ "$d" -gt 1000 ] && pass "animates ($d pixels changed)" || fail "picture did not change ($d)"
  xdotool key a
  expect_ends "a key press"
}

saver_up /s && { xdotool click 1; expect_ends "a mouse button"; }

saver_up /s && {
  # Whether the first report is where the pointer was or the first move, both keep x.
  xdotool mousemove "$PX" $((PY / 2)); expect_running "a move keeping x"
  xdotool mousemove "$PX" $((PY / 2 + SCREEN_H / 2)); expect_running "another move keeping x"
  xdotool mousemove $((PX / 2 + 7)) $((PY / 3 + 5)); expect_ends "a move changing both"
}

saver_up /s && {
  xdotool mousemove $((PX / 2)) "$PY"; expect_running "a move keeping y"
  xdotool mousemove $((PX / 2 + SCREEN_W / 2)) "$PY"; expect_running "another move keeping y"
  xdotool mousemove $((PX / 3 + 11)) $((PY / 2 + 3)); expect_ends "a move changing both after keeping y"
}

saver_up && {
  xdotool mousemove 600 600; sleep 0.3; xdotool mousemove 900 100; expect_running "mouse moves without arguments"
  xdotool key space; expect_ends "a key without arguments"
}

echo "== one instance at a time"
saver_up /s && {
  saver=$VPID
  for args in "/s" "/c" "/p 123" "" "/a 5"; do
    start_velmora $args
    p=$VPID
    if wait_exit "$p" 3; then pass "second 'velmora $args' ends at once"; else fail "second 'velmora $args' kept running"; kill "$p"; fi
  done
  VPID=$saver; xdotool key Escape; expect_ends "the first saver"
}
echo "== closed standard descriptors"
# A host may start us with any of 0-2 closed: the program must end as it does with them open,
# not write its error text into whatever it opens next (its X connection).
# A failure shows the error box as it does with them open; Enter dismisses it.
for row in "1|/p 99999999999999999999" "0|/x" "0|/a 5"; do
  want=${row%%|*} args=${row#*|}
  for closed in "<&- >&- 2>&-" "2>&-" ">&- 2>&-"; do
    eval "( exec \"\$VELMORA\" $args $closed ) &"
    VPID=$!
    pids+=("$VPID")
    if [ "$want" -ne 0 ]; then
      if box=$(wait_window Velmora 5); then
        xdotool windowfocus --sync "$box" 2>/dev/null; xdotool key Return
      else
        fail "'velmora $args $closed' shows no error box"
      fi
    fi
    if wait_exit "$VPID" 10; then
      [ "$EXIT_STATUS" -eq "$want" ] && pass "'velmora $args $closed' ends with status $want" \
        || fail "'velmora $args $closed' ended with status $EXIT_STATUS, not $want"
    else
      fail "'velmora $args $closed' did not end"; kill "$VPID"
    fi
  done
done
( exec "$VELMORA" /s <&- >&- 2>&- ) &
VPID=$!
pids+=("$VPID")
if wait_window Velmora_Main >/dev/null; then
  saver_moved_on || fail "with 0-2 closed, the saver does not draw"
  xdotool key a
  expect_ends "with 0-2 closed, a key"
else
  fail "with 0-2 closed, no saver window appeared"
  kill "$VPID"
fi

open_helper standin title "Velmora Setting"
start_velmora /s
if wait_exit "$VPID" 3; then pass "saver ends at once beside 'Velmora Setting'"; else fail "saver ran beside 'Velmora Setting'"; kill "$VPID"; fi
close_helper standin

echo "== a display that goes away"
. "$(dirname "$0")/../../scripts/xvfb-lib.sh"
(
  XVFB_PID=""
  start_xvfb 800x600x24 >/dev/null 2>&1 || { echo "  FAIL: no second X server"; exit 1; }
  "$VELMORA" /s 2>/dev/null &
  p=$!
  for i in $(seq 1 50); do [ -n "$("$XHELPER" find Velmora_Main)" ] && break; sleep 0.1; done
  sleep 0.3
  kill "$XVFB_PID"
  for i in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$p" 2>/dev/null; then echo "  FAIL: the saver outlived its display"; kill "$p"; exit 1; fi
  wait "$p"; st=$?
  [ "$st" -eq 0 ] && echo "  ok: the saver ends cleanly when its display goes away" || { echo "  FAIL: ended with $st"; exit 1; }
) || failures=$((failures + 1))

finish
