#!/usr/bin/env bash
# The real velmora on a real X server: windows, input, single instance, previews.
# Needs DISPLAY (scripts/test starts Xvfb) and VELMORA, XHELPER, VELMORA_RENDER.
set -u
: "${VELMORA:?}" "${XHELPER:?}" "${VELMORA_RENDER:?}"
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "desktop tests: FAILED: no X display (run them through scripts/test, which starts Xvfb)" >&2
  exit 1
fi
command -v xdotool >/dev/null || { echo "desktop tests: FAILED: xdotool is missing" >&2; exit 1; }

tmp=$(mktemp -d)
failures=0
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "  FAIL: $*"; failures=$((failures + 1)); }
# Where a screenshot of the dialog is left for the README (the build folder).
ROOT_SHOT_DIR=$(dirname "$VELMORA")
pass() { echo "  ok: $*"; }

read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ {split($2, a, "x"); print a[1], a[2]}')

# Waits up to $2 seconds (default 5) for a window titled $1; prints its id.
wait_window() {
  local i id
  for i in $(seq 1 $((${2:-5} * 10))); do
    id=$("$XHELPER" find "$1" | head -n 1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; sets EXIT_STATUS. Returns 1 if still running.
wait_exit() {
  local i
  for i in $(seq 1 $((${2:-5} * 10))); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      EXIT_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

declare -A helper_fd
start_velmora() {  # start_velmora ARGS... ; sets VPID
  # The program must not hold the hosts' pipes open, or closing them would not end the hosts.
  (
    for fd in "${helper_fd[@]}"; do eval "exec $fd>&-"; done
    exec "$VELMORA" "$@" 2>>"$tmp/stderr"
  ) &
  VPID=$!
  pids+=("$VPID")
}

expect_ends() {  # expect_ends WHAT SECONDS
  if wait_exit "$VPID" "${2:-5}"; then
    if [ "$EXIT_STATUS" -eq 0 ]; then pass "$1 ends with status 0"; else fail "$1 ended with status $EXIT_STATUS"; fi
    if [ -n "$("$XHELPER" find Velmora_Main)" ]; then fail "$1 left a Velmora_Main window behind"; fi
  else
    fail "$1 did not end"
    kill "$VPID" 2>/dev/null
  fi
}

expect_running() {  # expect_running WHAT
  sleep "${2:-0.7}"
  if kill -0 "$VPID" 2>/dev/null; then pass "$1 keeps the saver running"; else fail "$1 ended the saver"; fi
}

saver_up() {  # starts the saver; PX, PY: where the pointer was, which the saver may record first
  eval "$(xdotool getmouselocation --shell)"
  PX=$X PY=$Y
  start_velmora "$@"
  SAVER_WIN=$(wait_window Velmora_Main) || { fail "no Velmora_Main window appeared"; return 1; }
  sleep 0.5
}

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
# not write its error text into whatever it opens next (its X connection). An error box, where
# the X server has the fonts for one, is answered as a user would.
run_closed() {  # run_closed ARGS REDIRECTIONS; sets EXIT_STATUS (124: did not end)
  eval "( exec \"\$VELMORA\" $1 $2 ) &"
  VPID=$!
  pids+=("$VPID")
  local i box
  for i in $(seq 1 50); do
    kill -0 "$VPID" 2>/dev/null || break
    box=$("$XHELPER" find Velmora | head -n 1)
    if [ -n "$box" ]; then
      xdotool windowfocus --sync "$box" 2>/dev/null; xdotool key --window "$box" Return 2>/dev/null
      xdotool key Return
      break
    fi
    sleep 0.1
  done
  wait_exit "$VPID" 5 || { EXIT_STATUS=124; kill "$VPID"; }
}
for row in "1|/p 99999999999999999999" "0|/x" "0|/a 5"; do
  want=${row%%|*} args=${row#*|}
  for closed in "<&- >&- 2>&-" "2>&-" ">&- 2>&-"; do
    run_closed "$args" "$closed"
    [ "$EXIT_STATUS" -eq "$want" ] && pass "'velmora $args $closed' ends with status $want" \
      || fail "'velmora $args $closed' gave $EXIT_STATUS (124: did not end), not $want"
  done
done
( exec "$VELMORA" /s <&- >&- 2>&- ) &
VPID=$!
pids+=("$VPID")
if wait_window Velmora_Main >/dev/null; then
  sleep 0.5
  xdotool key a
  expect_ends "with 0-2 closed, a key"
else
  fail "with 0-2 closed, no saver window appeared"
  kill "$VPID"
fi

# Host windows live while their helper's stdin is open: open_helper NAME ARGS... starts one
# and sets HELPER_LINE to the first line it prints; close_helper NAME ends it.
open_helper() {
  local name=$1; shift
  mkfifo "$tmp/$name.in"
  (
    for fd in "${helper_fd[@]}"; do eval "exec $fd>&-"; done
    exec "$XHELPER" "$@" <"$tmp/$name.in" >"$tmp/$name.out"
  ) &
  pids+=("$!")
  exec {fd}>"$tmp/$name.in"
  helper_fd[$name]=$fd
  local i
  for i in $(seq 1 50); do [ -s "$tmp/$name.out" ] && break; sleep 0.1; done
  HELPER_LINE=$(head -n 1 "$tmp/$name.out")
}
close_helper() { local fd=${helper_fd[$1]}; exec {fd}>&-; }

open_helper standin title "Velmora Setting"
start_velmora /s
if wait_exit "$VPID" 3; then pass "saver ends at once beside 'Velmora Setting'"; else fail "saver ran beside 'Velmora Setting'"; kill "$VPID"; fi
close_helper standin

echo "== previews"
"$VELMORA_RENDER" preview --size 300x200 --out "$tmp/expected.png" || fail "velmora-render preview failed"
open_helper host parent 300 200 "Preview host"; host=$HELPER_LINE
open_helper host2 parent 160 120 "Second host"; host2=$HELPER_LINE
sleep 0.3
start_velmora /p "$host"; first=$VPID
start_velmora /p "$host2"; second=$VPID
wait_children() {  # wait_children HOST: up to 5 s for one mapped child
  local i
  for i in $(seq 1 50); do [ "$("$XHELPER" mapped-children "$1")" = 1 ] && return 0; sleep 0.1; done
  return 1
}
wait_children "$host" && pass "child window inside the host" || fail "no child in the host"
wait_children "$host2" && pass "a second preview side by side" || fail "no child in the second host"
sleep 0.3
read -r hx hy _ < <("$XHELPER" geometry "$host")
"$XHELPER" shot "$tmp/host.png" "$hx" "$hy" 300 200
d=$("$XHELPER" diff "$tmp/host.png" "$tmp/expected.png" 300 200)
[ "$d" = 0 ] && pass "shows the picture at the top-left and black beyond" || fail "preview differs in $d pixels"
close_helper host
VPID=$first; if wait_exit "$VPID" 5; then
  [ "$EXIT_STATUS" -eq 0 ] && pass "ends when its host is destroyed" || fail "ended with $EXIT_STATUS"
else fail "kept running after its host was destroyed"; fi
kill -0 "$second" 2>/dev/null && pass "the other preview runs on" || fail "the other preview ended too"
close_helper host2
VPID=$second; wait_exit "$VPID" 5 || fail "second preview kept running"

for args in "/p 0" "/p 98765" "/p"; do
  start_velmora $args
  sleep 1
  if kill -0 "$VPID" 2>/dev/null; then pass "'velmora $args' keeps running without a window"; else fail "'velmora $args' ended"; fi
  [ -z "$("$XHELPER" find "Preview Window")" ] || [ "$("$XHELPER" geometry "$("$XHELPER" find "Preview Window" | head -n1)" | awk '{print $5}')" != mapped ] \
    && pass "no visible preview window" || fail "a preview window is visible"
  kill "$VPID"; wait "$VPID" 2>/dev/null
done

open_helper wide parent 2200 100 "Wide host"; wide=$HELPER_LINE
: >"$tmp/stderr"
start_velmora /p "$wide"
if box=$(wait_window Velmora 5); then
  pass "an error box appears for a host wider than 2184 pixels"
  xdotool windowfocus --sync "$box" 2>/dev/null; xdotool key --window "$box" Return 2>/dev/null; xdotool key Return
else
  fail "no error box for a too wide host"
fi
if wait_exit "$VPID" 5; then
  [ "$EXIT_STATUS" -eq 1 ] && pass "too wide a host ends with status 1" || fail "too wide a host ended with $EXIT_STATUS"
else fail "too wide a host kept running"; kill "$VPID"; fi
grep -q "Overflow" "$tmp/stderr" && pass "the error is on stderr" || fail "stderr: $(cat "$tmp/stderr")"
close_helper wide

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

echo "== the settings dialog"
mkdir -p "$tmp/bin"
cat >"$tmp/bin/xdg-open" <<OPENER
#!/bin/sh
echo "\$#|\$1" >>"$tmp/opened"
OPENER
chmod +x "$tmp/bin/xdg-open"
dialog_up() {
  PATH="$tmp/bin:$PATH" start_velmora /c
  DIALOG=$(wait_window "Velmora Setting") || { fail "no 'Velmora Setting' window appeared"; return 1; }
  sleep 0.8
  read -r DX DY DW DH DM < <("$XHELPER" geometry "$DIALOG")
}
dialog_up && {
  [ "$DW $DH $DM" = "385 301 mapped" ] && pass "client area 385 x 301" || fail "client area $DW $DH $DM"
  cx=$(( (SCREEN_W - 391) / 2 )); cy=$(( (SCREEN_H - 326) / 2 ))
  [ "$DX $DY" = "$cx $cy" ] && pass "centred on the screen" || fail "at $DX $DY, not $cx $cy"
  "$XHELPER" shot "$tmp/d1.png" $((DX + 18)) $((DY + 18)) 352 228; sleep 0.3
  "$XHELPER" shot "$tmp/d2.png" $((DX + 18)) $((DY + 18)) 352 228
  d=$("$XHELPER" diff "$tmp/d1.png" "$tmp/d2.png")
  [ "$d" -gt 500 ] && pass "the panel animates ($d pixels changed)" || fail "the panel did not change ($d)"
  "$XHELPER" shot "$ROOT_SHOT_DIR/velmora-settings.png" "$DX" "$DY" "$DW" "$DH" 2>/dev/null || true
  saver=$VPID
  for args in "/s" "/c" "/p 77"; do
    start_velmora $args
    if wait_exit "$VPID" 3; then pass "'velmora $args' ends at once beside the dialog"; else fail "'velmora $args' ran beside the dialog"; kill "$VPID"; fi
  done
  VPID=$saver
  xdotool mousemove $((DX + 2 + 12 + 30)) $((DY + 2 + 268 + 6)) click 1
  for i in $(seq 1 50); do [ -s "$tmp/opened" ] && break; sleep 0.1; done
  [ "$(cat "$tmp/opened" 2>/dev/null)" = "1|https://velmora.example.org/" ] && pass "the link opens its address as one argument" \
    || fail "the opener got: $(cat "$tmp/opened" 2>/dev/null)"
  "$XHELPER" shot "$tmp/d3.png" $((DX + 18)) $((DY + 18)) 352 228; sleep 0.3
  "$XHELPER" shot "$tmp/d4.png" $((DX + 18)) $((DY + 18)) 352 228
  d=$("$XHELPER" diff "$tmp/d3.png" "$tmp/d4.png")
  [ "$d" -gt 500 ] && pass "the animation goes on after the link" || fail "the animation stopped after the link ($d)"
  xdotool mousemove $((DX + 2 + 296 + 36)) $((DY + 2 + 252 + 10)) click 1
  expect_ends "OK"
}
dialog_up && { "$XHELPER" close "$DIALOG"; expect_ends "the close box"; }

echo
if [ "$failures" -ne 0 ]; then
  echo "desktop tests: $failures FAILED"
  exit 1
fi
echo "desktop tests: all passed"
