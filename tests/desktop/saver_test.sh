#!/usr/bin/env bash
# The full-screen saver on a real X server: its window, input, one instance, a lost display.
SUITE="saver desktop tests"
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/../../scripts/xvfb-lib.sh"

echo "== the full-screen saver"
saver_up /s && {
  read -r x y w h m < <("$XHELPER" geometry "$SAVER_WIN")
  if [ "$x $y $w $h $m" = "0 0 $SCREEN_W $SCREEN_H mapped" ]; then pass "covers the screen"; else fail "geometry $x $y $w $h $m"; fi
  state=$("$XHELPER" state "$SAVER_WIN")
  grep -q _NET_WM_STATE_ABOVE <<<"$state" && pass "is topmost" || fail "not topmost: $state"
  grep -q decorations=0 <<<"$state" && pass "has no border" || fail "has decorations: $state"
  expect_private_shm "$VPID" "the saver"
  frames_grow && pass "animates (up to frame $(tail -n 1 "$REPORT" | cut -d' ' -f2))" || fail "it shows no new frames"
  xdotool key a
  expect_ends "a key press"
}

echo "== what it shows: a chosen light, a frame held"
# Seeds from either end of the day and a hold early and later in the wave's start; the empty
# mode is the saver too. A key ends it while it holds its frame.
while IFS='|' read -r seed hold args; do
  # shellcheck disable=SC2086
  HOLD=$hold saver_up $args --seed "$seed" || continue
  expect_frame "'velmora $args --seed $seed'" "${SCREEN_W}x$SCREEN_H" "$seed" "$hold" 1 x_shot
  sleep 0.3
  [ "$(last_frame)" = "$hold" ] && pass "held at frame $hold" || fail "held at $hold, it showed frame $(last_frame)"
  xdotool key a
  expect_ends "a key while frame $hold is held"
done <<'EOF2'
0|3|/s
54321|40|/s
86399|12|
EOF2

echo "== bad seeds and test variables"
for row in "--seed" "--seed 86400" "--seed -1" "--seed 7x" "--seed 7 --seed 8" \
  "VELMORA_HOLD_FRAME=0" "VELMORA_HOLD_FRAME=x" "VELMORA_FRAME_REPORT=$tmp/no/such/dir/report"; do
  case $row in
    --*) cmd=("$VELMORA" /s $row) ;;
    *) cmd=(env "$row" "$VELMORA" /s) ;;
  esac
  timeout 10 "${cmd[@]}" >/dev/null 2>"$tmp/bad.err"
  st=$?
  [ "$st" = 1 ] && grep -q "^velmora: " "$tmp/bad.err" && [ -z "$("$XHELPER" find Velmora_Main)" ] &&
    pass "'$row': status 1, '$(head -n 1 "$tmp/bad.err")'" ||
    fail "'$row': status $st, '$(head -c 200 "$tmp/bad.err")'"
done

saver_up /s && { xdotool click 1; expect_ends "a mouse button"; }
saver_up /s && expect_ends_when_destroyed "the saver's window" "$SAVER_WIN" 0

# Only a move that changes both coordinates ends it (the rule's cases are unit-tested; here the
# events of the real server). Whether the first report is where the pointer was or the first
# move, two moves keeping one coordinate are compared with each other. Each row: what it keeps,
# the two moves keeping it, then one changing both (expressions of PX, PY, SCREEN_W, SCREEN_H).
while IFS='|' read -r keeps x1 y1 x2 y2 x3 y3; do
  saver_up /s || continue
  xdotool mousemove $((x1)) $((y1)); expect_running "a move keeping $keeps"
  xdotool mousemove $((x2)) $((y2)); expect_running "another move keeping $keeps"
  xdotool mousemove $((x3)) $((y3)); expect_ends "a move changing both after keeping $keeps"
done <<'EOF2'
x|PX|PY / 2|PX|PY / 2 + SCREEN_H / 2|PX / 2 + 7|PY / 3 + 5
y|PX / 2|PY|PX / 2 + SCREEN_W / 2|PY|PX / 3 + 11|PY / 2 + 3
EOF2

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
echo "== --help and --version, with a display and without"
for request in --help --version; do
  for display in "$DISPLAY" ""; do
    where=${display:+on a display}; where=${where:-without a display}
    out=$(DISPLAY=$display timeout 10 "$VELMORA" $request 2>"$tmp/info-stderr"); st=$?
    case $request in
      --help) grep -q "^  /s " <<<"$out" && grep -q "^  /c " <<<"$out" && grep -q "^  /p WINDOW " <<<"$out" &&
                grep -q "^  /a WINDOW " <<<"$out" && grep -q "^  (nothing) " <<<"$out"; good=$? ;;
      --version) grep -Eqx "velmora [0-9]+\.[0-9]+\.[0-9]+" <<<"$out"; good=$? ;;
    esac
    [ "$st" = 0 ] && [ "$good" = 0 ] && [ ! -s "$tmp/info-stderr" ] \
      && pass "'velmora $request' $where prints it on stdout with status 0" \
      || fail "'velmora $request' $where: status $st, stdout '$out', stderr '$(cat "$tmp/info-stderr")'"
  done
  DISPLAY="" "$VELMORA" $request >/dev/full 2>"$tmp/info-stderr"; st=$?
  [ "$st" = 1 ] && grep -q "velmora: cannot write" "$tmp/info-stderr" \
    && pass "'velmora $request' to a full stdout is an error" || fail "'velmora $request' to a full stdout: status $st"
done
[ -z "$("$XHELPER" find Velmora_Main)$("$XHELPER" find "Velmora Setting")" ] \
  && pass "neither opens a window" || fail "--help or --version opened a window"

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
new_report
( exec env VELMORA_FRAME_REPORT="$REPORT" "$VELMORA" /s <&- >&- 2>&- ) &
VPID=$!
pids+=("$VPID")
if wait_window Velmora_Main >/dev/null; then
  frames_grow || fail "with 0-2 closed, the saver does not draw"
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

echo "== two starts at once"
start_together 2 /s; first=${STARTED[0]}; second=${STARTED[1]}
# Until one has ended and the other draws (both report to the same file).
alive_of() { local p c=0; for p in "$first" "$second"; do kill -0 "$p" 2>/dev/null && c=$((c + 1)); done; echo "$c"; }
wait_until 20 eval '[ "$(alive_of)" -le 1 ]' || fail "both of two starts at once still run after 20 s"
VPID=$first
kill -0 "$first" 2>/dev/null || VPID=$second
wait_frame 2 1 >/dev/null
n=$("$XHELPER" find Velmora_Main | wc -l)
[ "$n" = 1 ] && pass "one saver window of two starts at once" || fail "$n saver windows of two starts at once"
running=()
for p in "$first" "$second"; do kill -0 "$p" 2>/dev/null && running+=("$p"); done
[ "${#running[@]}" = 1 ] && pass "one of them ended at once" || fail "${#running[@]} of them run"
if [ "${#running[@]}" = 1 ]; then
  VPID=${running[0]}
  frames_grow || fail "the survivor does not draw"; xdotool key a; expect_ends "the survivor, by a key,"
fi
for p in "$first" "$second"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done

echo "== grabs that another client holds at first"
open_helper grabber grab
[ "$HELPER_LINE" = "keyboard=0 pointer=0" ] || fail "the helper could not grab: $HELPER_LINE"
saver_up /s && {
  close_helper grabber
  # The focus goes elsewhere: only the saver's own grabs bring it the keys now.
  open_helper elsewhere parent 100 100 "Elsewhere"
  xdotool windowfocus "$HELPER_LINE" 2>/dev/null
  held=
  for i in $(seq 1 50); do
    held=$("$XHELPER" try-grab)
    [ "$held" = "keyboard=1 pointer=1" ] && break
    sleep 0.1
  done
  if [ "$held" = "keyboard=1 pointer=1" ]; then
    pass "the saver takes keyboard and pointer once they are free"
  else
    alive=ended; kill -0 "$VPID" 2>/dev/null && alive=running
    frames_grow && alive="$alive, drawing"
    fail "after the other grab: $held (the saver: $alive; stderr: $(stderr_tail))"
  fi
  xdotool key a; expect_ends "a key after the other grab"
  close_helper elsewhere
}

echo "== X11 only, and nothing started behind the user's back"
for driver in offscreen dummy evdev; do
  : >"$tmp/stderr"
  SDL_VIDEODRIVER=$driver start_velmora /s
  if win=$(wait_window Velmora_Main 20) && wait_mapped "$win" 20; then
    pass "with SDL_VIDEODRIVER=$driver the saver shows on the X display"
    frames_grow || fail "with SDL_VIDEODRIVER=$driver it does not draw"
    xdotool key a; expect_ends "the saver with SDL_VIDEODRIVER=$driver"
  elif wait_exit "$VPID" 1 && [ "$EXIT_STATUS" = 1 ] && [ -s "$tmp/stderr" ]; then
    pass "with SDL_VIDEODRIVER=$driver it says why and ends with status 1"
  else
    fail "with SDL_VIDEODRIVER=$driver it runs without a window"; kill "$VPID" 2>/dev/null
  fi
done
mkdir -p "$tmp/bin"
for tool in dbus-launch zenity xmessage; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$tmp/started" >"$tmp/bin/$tool"
  chmod +x "$tmp/bin/$tool"
done
(
  unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR
  export PATH="$tmp/bin:$PATH"
  "$VELMORA" /x 2>/dev/null
  "$VELMORA" /s 2>"$tmp/gone-stderr" &
  p=$!
  for i in $(seq 1 50); do [ -n "$("$XHELPER" find Velmora_Main)" ] && break; sleep 0.1; done
  sleep 0.5; xdotool key a
  for i in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  kill "$p" 2>/dev/null; wait "$p" 2>/dev/null
)
[ ! -s "$tmp/started" ] && pass "no session bus or helper program is started (/x, /s)" || fail "started: $(cat "$tmp/started")"

echo "== a display that refuses us"
(
  command -v xauth >/dev/null || { echo "  FAIL: xauth is missing"; exit 1; }
  # The server takes every cookie in its file whatever display it names; the clients' file
  # names the display the server picked.
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  : >"$tmp/server-cookie"; : >"$tmp/cookie"; : >"$tmp/no-cookie"
  xauth -f "$tmp/server-cookie" add :0 . "$cookie" 2>/dev/null
  launch_xvfb -auth "$tmp/server-cookie" -screen 0 800x600x24 -nolisten tcp ||
    { echo "  FAIL: no X server with a cookie"; exit 1; }
  xvfb=$XVFB_PID n=${XVFB_DISPLAY#:}
  trap 'kill "$xvfb" 2>/dev/null' EXIT
  xauth -f "$tmp/cookie" add ":$n" . "$cookie" 2>/dev/null
  XAUTHORITY="$tmp/cookie" xdpyinfo -display ":$n" >/dev/null 2>&1 || { echo "  FAIL: no X server with a cookie"; exit 1; }
  bad=0
  for mode in /s /c; do
    for driver in "" offscreen; do
      DISPLAY=":$n" XAUTHORITY="$tmp/no-cookie" SDL_VIDEODRIVER=$driver "$VELMORA" $mode 2>"$tmp/refused" &
      p=$!
      for i in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
      if kill -0 "$p" 2>/dev/null; then
        echo "  FAIL: 'velmora $mode' (driver '${driver}') runs on a display that refuses it"; kill "$p"; bad=1
      else
        wait "$p"; st=$?
        if [ "$st" = 1 ] && grep -q "velmora: .*X display" "$tmp/refused"; then
          echo "  ok: 'velmora $mode' (driver '${driver}') on a display that refuses it: a message and status 1"
        else
          echo "  FAIL: 'velmora $mode' on a display that refuses it: status $st, $(cat "$tmp/refused")"; bad=1
        fi
      fi
    done
  done
  exit "$bad"
) || failures=$((failures + 1))

echo "== a display that goes away"
(
  XVFB_PID=""
  start_xvfb 800x600x24 >/dev/null 2>&1 || { echo "  FAIL: no second X server"; exit 1; }
  "$VELMORA" /s 2>"$tmp/gone-stderr" &
  p=$!
  if ! wait_window Velmora_Main 10 >/dev/null; then
    echo "  FAIL: the saver never showed on the second display: $(head -c 2000 "$tmp/gone-stderr")"
    kill "$p" 2>/dev/null; exit 1
  fi
  sleep 0.3
  # The server's end may meet a write (SIGPIPE) or a read: only with SIGPIPE ignored do both
  # come to the lost-display handler.
  ignored=$(awk '$1 == "SigIgn:" { print $2 }' "/proc/$p/status")
  if [ $((0x${ignored:-0} >> 12 & 1)) = 1 ]; then
    echo "  ok: the saver ignores SIGPIPE"
  else
    echo "  FAIL: SIGPIPE is not ignored (SigIgn $ignored): a write to a server that went away would end the saver silently"
    kill "$p"
    exit 1
  fi
  kill "$XVFB_PID"
  for i in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$p" 2>/dev/null; then echo "  FAIL: the saver outlived its display"; kill "$p"; exit 1; fi
  wait "$p"; st=$?
  # An error: status 1, with the one message both X11 programs give.
  if [ "$st" -eq 1 ] && grep -q "lost the connection to the X display" "$tmp/gone-stderr"; then
    echo "  ok: the saver ends with status 1 and says so when its display goes away"
  else
    echo "  FAIL: ended with $st: $(head -c 2000 "$tmp/gone-stderr")"; exit 1
  fi
) || failures=$((failures + 1))

finish
