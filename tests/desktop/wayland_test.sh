#!/usr/bin/env bash
# The full-screen saver as a native Wayland client, on a headless sway with two outputs: what
# each output shows, keys, one instance per session (with the X11 programs through Xwayland
# too), outputs coming and going, and the other modes without an X display.
SUITE="wayland desktop tests"
. "$(dirname "$0")/wayland-lib.sh"

echo "== the saver on both outputs"
HOLD=30 start_saver /s --seed 777
if wait_views 2; then pass "a fullscreen view on each output"; else fail "saver views: $(saver_views)"; fi
# Each output shows its part of the layout's picture (3200 x 1080), and nothing else.
expect_frame "both outputs" 3200x1080 777 30 2 wl_shot

echo "== one instance a session"
first=$VPID
start_saver /s
second=$VPID
if wait_exit "$second" 5; then
  [ "$EXIT_STATUS" -eq 0 ] && pass "a second /s ends at once" || fail "a second /s: status $EXIT_STATUS"
else
  fail "a second /s keeps running"
  kill "$second"
fi
# The dialog through Xwayland honours the session's lock too.
as_user env DISPLAY="$SWAY_X_DISPLAY" "$VELMORA" /c 2>>"$tmp/stderr" &
dialog=$!
pids+=("$dialog")
if wait_exit "$dialog" 5; then pass "/c through Xwayland ends at once while the saver runs"; else fail "/c opened beside the saver"; kill "$dialog"; fi
[ "$(saver_views)" = 2 ] && pass "the saver still runs" || fail "the saver went"

echo "== a key"
VPID=$first
sway_key x
expect_ends "a key"

echo "== outputs come and go"
start_saver /s
wait_views 2 || fail "no saver views"
frames_grow && pass "animates" || fail "it shows no new frames"
sway_key x
expect_ends "a key while it animates"
# Held at frame 15, an output is added: the picture grows to the layout's 4224 x 1080 and every
# output shows its part of frame 15 of it, the new one too.
HOLD=15 start_saver /s --seed 4242
wait_views 2 || fail "no saver views"
wait_frame 15 2
report_mark
sway_msg create_output >/dev/null
third=$(sway_msg -t get_outputs -r | grep -o '"name": "HEADLESS-[0-9]*"' | cut -d'"' -f4 | sort | tail -n 1)
sway_msg output "$third" resolution 1024x768 position 3200 0 >/dev/null
if wait_views 3; then pass "an output added is covered"; else fail "views after adding an output: $(saver_views)"; fi
expect_frame "an output added" 4224x1080 4242 15 3 wl_shot
# Newer sway unplugs a headless output; sway 1.7 can neither unplug nor disable one (its commit
# fails), so there the case cannot be tried.
report_mark
sway_msg output "$third" unplug 2>/dev/null | grep -q '"success": true' ||
  sway_msg output "$third" disable >/dev/null
sleep 0.5
if sway_msg -t get_outputs -r | tr -d '\n ' | grep -q "\"name\":\"$third\",[^}]*\"active\":true"; then
  echo "  skipped: this sway cannot take a headless output away ($(sway --version))"
elif wait_views 2; then
  pass "an output taken away is dropped"
  expect_frame "an output taken away" 3200x1080 4242 15 2 wl_shot
else
  fail "views after removing an output: $(saver_views)"
fi
kill -0 "$VPID" 2>/dev/null && pass "the saver runs on" || fail "the saver ended with the outputs' changes"
sway_key y
expect_ends "a key after outputs changed"

echo "== three starts at once"
rm -f "$tmp/gate"; mkfifo "$tmp/gate"; chmod 0666 "$tmp/gate"
started=()
for i in 1 2 3; do
  as_user bash -c 'read -r _ <"$1"; exec "$2" /s' _ "$tmp/gate" "$VELMORA" 2>>"$tmp/stderr" &
  started+=("$!")
  pids+=("$!")
done
sleep 0.3
exec {gate}>"$tmp/gate"
for i in 1 2 3; do echo go >&"$gate"; done
exec {gate}>&-
outputs=$(sway_msg -t get_outputs -r | grep -c '"active": true')
wait_views "$outputs" || fail "no saver views after three starts"
sleep 1
running=0
for p in "${started[@]}"; do kill -0 "$p" 2>/dev/null && running=$((running + 1)) && VPID=$p; done
[ "$running" = 1 ] && pass "exactly one of three runs" || fail "$running of three run"
[ "$(saver_views)" = "$outputs" ] && pass "and shows one view an output" || fail "$(saver_views) saver views"
sway_key z
expect_ends "a key after three starts"

echo "== the compositor goes away"
start_saver /s
wait_views "$outputs" || fail "no saver views"
kill "$SWAY_PID"
if wait_exit "$VPID" 5; then
  [ "$EXIT_STATUS" = 1 ] && pass "the saver ends with status 1 when the compositor goes" || fail "status $EXIT_STATUS when the compositor went"
  grep -q "closed the connection" "$tmp/stderr" && pass "and says why" || fail "no message: $(tail -n 2 "$tmp/stderr")"
else
  fail "the saver outlives the compositor"
fi
wait "$SWAY_PID" 2>/dev/null

echo "== the other modes need an X display"
for mode in /c "/p 0" "/p 123" xss; do
  if [ "$mode" = xss ]; then
    as_user "$VELMORA_XSS" --root >/dev/null 2>"$tmp/err"
  else
    # shellcheck disable=SC2086
    as_user "$VELMORA" $mode >/dev/null 2>"$tmp/err"
  fi
  status=$?
  if [ "$status" = 1 ] && grep -q "X display" "$tmp/err"; then
    pass "$mode without DISPLAY: status 1, '$(head -n 1 "$tmp/err")'"
  else
    fail "$mode without DISPLAY: status $status, '$(cat "$tmp/err")'"
  fi
done

finish
