#!/usr/bin/env bash
# The full-screen saver as a native Wayland client, on a headless sway with two outputs: what
# each output shows, keys, one instance per session (with the X11 programs through Xwayland
# too), outputs coming and going, an output that hides it while the other goes on, and the other
# modes without an X display.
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
expect_exit "a second /s ends at once" "$second" 5 0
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

echo "== every output from the first frames"
# The compositor configures the outputs' surfaces one after the other and holds a new view back
# until its client answers: each output must show the saver within a frame or two of the first.
for run in 1 2 3; do
  start_saver /s
  wait_until 10 eval '[ "$(report_lines | awk "\$1 == \"frame\"" | cut -d" " -f3 | sort -u | wc -l)" -ge 2 ]' ||
    fail "run $run: the report names fewer than two outputs: $(report_lines | tail -n 3 | tr '\n' ';')"
  firsts=$(report_lines | awk '$1 == "frame" && !seen[$3]++ { print $3 "@" $2 }' | tr '\n' ' ')
  if awk -v f="$firsts" 'BEGIN { n = split(f, a, " "); lo = 1e9; hi = 0
        for (i = 1; i <= n; i++) { split(a[i], b, "@"); if (b[2] < lo) lo = b[2]; if (b[2] > hi) hi = b[2] }
        exit !(n >= 2 && hi - lo <= 2) }'; then
    pass "run $run: every output shows the saver from its first frames (output@frame: $firsts)"
  else
    fail "run $run: the outputs first show the saver at frames apart: $firsts"
  fi
  sway_key x
  expect_ends "run $run: a key"
done
# What the report calls shown is on screen: frame 1 from the start, on every output, whether the
# view is made at once or by the idle daemon.
end_direct() {
  sway_key x
  expect_ends "a key"
}
expect_first_frames "started directly" 3200x1080 5 end_direct
start_first_frame() {
  new_report
  [ "$(id -u)" != 0 ] || chown "${SWAY_USER:-nobody}" "$REPORT"
  as_user env VELMORA_FRAME_REPORT="$REPORT" VELMORA_HOLD_FRAME=1 \
    swayidle -w timeout 1 "$VELMORA /s --seed 1111" 2>>"$tmp/stderr" &
  VPID=$!
  pids+=("$VPID")
}
# end_idle: swayidle, started as the user under $VPID, is told to end first, so that it starts
# no saver after this one; it ends once a key has ended the saver it waits for.
end_idle() {
  local daemon
  daemon=$(pgrep -P "$VPID")
  kill $daemon "$VPID" 2>/dev/null
  sway_key x
  wait_views 0 || fail "the saver outlived a key"
  [ -z "$daemon" ] || gone "$daemon" || fail "swayidle outlived the saver it started"
  wait "$VPID" 2>/dev/null
}
expect_first_frames "started by swayidle" 3200x1080 5 end_idle
unset -f start_first_frame
# Started by the idle daemon, as a user has it: held at frame 3, both outputs show all of it.
new_report
[ "$(id -u)" != 0 ] || chown "${SWAY_USER:-nobody}" "$REPORT"
as_user env VELMORA_FRAME_REPORT="$REPORT" VELMORA_HOLD_FRAME=3 \
  swayidle -w timeout 1 "$VELMORA /s --seed 3131" 2>>"$tmp/stderr" &
VPID=$!
pids+=("$VPID")
expect_frame "started by swayidle, frame 3" 3200x1080 3131 3 2 wl_shot
end_idle

echo "== the same speed at 144 and 60 Hz"
for hz in 144 60; do
  sway_refresh "$hz"
  start_saver /s
  wait_frame 2 2 && expect_pace "natively" "$hz"
  sway_key x
  expect_ends "a key at $hz Hz"
done

echo "== no output shows it"
# What the saver does with every output off: the compositor asks for no frames and it draws
# none. sway's headless outputs draw on when turned off, so here each output shows another,
# empty workspace instead, which stops its frames alike.
hide_saver() {
  local out
  for out in "${SWAY_OUTPUTS[@]}"; do
    sway_msg focus output "$out" >/dev/null
    sway_msg workspace "$1-$out" >/dev/null
  done
}
start_saver /s
frames_grow || fail "it shows no frames"
shown_on=$(sway_msg -t get_workspaces -r | grep -o '"name": "[^"]*"' | cut -d'"' -f4 | tr '\n' ' ')
hide_saver empty
sleep 1
off_at=$(last_frame)
sleep 2
[ "$(last_frame)" = "$off_at" ] && pass "while no output shows it, no frame is drawn (still at $off_at)" ||
  fail "frames went on while no output showed the saver: $off_at, then $(last_frame)"
for ws in $shown_on; do sway_msg workspace "$ws" >/dev/null; done
if wait_until 5 eval '[ "$(last_frame)" -gt "$off_at" ]'; then
  next=$(report_lines | awk -v n="$off_at" '$1 == "frame" && $2 > n { print $2; exit }')
  [ "$next" -le $((off_at + 3)) ] && pass "shown again, it goes on where it was (frame $off_at, then $next)" ||
    fail "shown again, it jumped from frame $off_at to $next"
else
  fail "no frames once the outputs showed it again"
fi
sway_key x
expect_ends "a key once shown again"

echo "== one output hides it"
# The other goes on at its pace meanwhile, and the one that hid it shows frames again after.
start_saver /s
out=${SWAY_OUTPUTS[1]}
wait_shown "${SWAY_OUTPUTS[0]}" "$out"
ws=$(sway_msg -t get_outputs -r | tr -d '\n ' | grep -o "\"name\":\"$out\"[^}]*" | grep -o '"current_workspace":"[^"]*"' | cut -d'"' -f4)
sway_msg focus output "$out" >/dev/null
sway_msg workspace "empty-$out" >/dev/null
expect_goes_on "$out" "${SWAY_OUTPUTS[0]}" "one output hides the saver"
sway_msg workspace "$ws" >/dev/null
expect_back "$out" "${SWAY_OUTPUTS[0]}" "shown again"
sway_key x
expect_ends "a key once shown again on both"

echo "== fractional scales"
# Where the compositor speaks wp_fractional_scale_v1 (sway 1.8 and later), an output at 1.5
# gets buffers of its own pixels; sway 1.7 has no such protocol.
if sway_msg -t get_version -r | grep -Eq '"minor": ([89]|[1-9][0-9])'; then
  sway_msg output "${SWAY_OUTPUTS[0]}" mode 2880x1620 scale 1.5 position 0 0 >/dev/null
  sway_msg output "${SWAY_OUTPUTS[1]}" mode 1920x1200 scale 1.5 position 1920 0 >/dev/null
  HOLD=5 start_saver /s --seed 1515
  expect_frame "both outputs at scale 1.5" 4800x1620 1515 5 2 wl_shot
  sway_key x
  expect_ends "a key at scale 1.5"
  # Mixed scales (the picture at the largest scale, the others' parts scaled down by the
  # compositor) are not tried here: Debian 13's sway 1.10 crashed once in five runs just after
  # that case (a segmentation fault of the compositor), which a test cannot stand on.
  sway_msg output "${SWAY_OUTPUTS[0]}" mode 1920x1080 scale 1 position 0 0 >/dev/null
  sway_msg output "${SWAY_OUTPUTS[1]}" mode 1280x1024 scale 1 position 1920 0 >/dev/null
else
  echo "  skipped: fractional scales: this sway offers no wp_fractional_scale_v1 ($(sway --version))"
fi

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
expect_exit "the saver, when the compositor goes" "$VPID" 5 1 "closed the connection" "$tmp/stderr"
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
