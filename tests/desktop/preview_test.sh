#!/usr/bin/env bash
# Previews inside host windows on a real X server, and the error box of a preview that fails.
SUITE="preview desktop tests"
. "$(dirname "$0")/lib.sh"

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

finish
