#!/usr/bin/env bash
# The settings dialog on a real X server: what it shows, beside the headless picture, and how it ends.
SUITE="dialog desktop tests"
. "$(dirname "$0")/lib.sh"
: "${VELMORA_RENDER:?}"
. "$(dirname "$0")/../../scripts/xvfb-lib.sh"

echo "== the settings dialog"
mkdir -p "$tmp/bin"
cat >"$tmp/bin/xdg-open" <<OPENER
#!/bin/sh
echo "\$#|\$1" >>"$tmp/opened"
exec "$XHELPER" fds "$tmp/opener-fds"
OPENER
chmod +x "$tmp/bin/xdg-open"
# Where a screenshot of the dialog is left for the README (the build folder).
ROOT_SHOT_DIR=$(dirname "$VELMORA")
# What the headless backend draws for the dialog's first frame; outside the animated panel
# (16,16 356x232) nothing moves, so the real window must show exactly that.
mkdir -p "$tmp/headless"
"$VELMORA_RENDER" settings --frames 1 --out "$tmp/headless" >/dev/null || fail "velmora-render settings failed"
EXPECTED="$tmp/headless/settings-000000.png"
PANEL="16 16 356 232"

dialog_mapped() {  # waits up to 5 s for the dialog to be mapped; sets DX DY DW DH DM
  local i
  for i in $(seq 1 50); do
    read -r DX DY DW DH DM < <("$XHELPER" geometry "$DIALOG")
    [ "$DM" = mapped ] && return 0
    sleep 0.1
  done
  return 1
}
dialog_up() {  # dialog_up [PATH]: the dialog, with the test's own xdg-open unless PATH is given
  wait_no_window "Velmora Setting"
  PATH="${1:-$tmp/bin:$PATH}" start_velmora /c
  DIALOG=$(wait_window "Velmora Setting") || { fail "no 'Velmora Setting' window appeared (stderr: $(stderr_tail))"; return 1; }
  dialog_mapped || { fail "the dialog was never mapped"; return 1; }
}
# How many pixels of the dialog's client area differ from the headless picture, outside the panel
# (the area's own size, whatever size another client gave the window).
outside_panel_diff() {
  "$XHELPER" shot "$tmp/client.png" "$DX" "$DY" 385 301
  "$PIXELS" diff-outside "$tmp/client.png" "$EXPECTED" $PANEL
}
# Waits up to 5 s for the client area to match the headless picture again (after an expose).
# Where the window is is read anew each time: a window manager may still be placing it.
expect_as_headless() {  # expect_as_headless WHAT
  local i d
  for i in $(seq 1 50); do
    read -r DX DY DW DH DM < <("$XHELPER" geometry "$DIALOG")
    d=$(outside_panel_diff)
    [ "$d" = 0 ] && { pass "$1: background, texts and button as drawn headless"; return; }
    sleep 0.1
  done
  cp "$tmp/client.png" "$ROOT_SHOT_DIR/velmora-settings-differs.png" 2>/dev/null
  fail "$1: $d pixels outside the panel differ from the headless picture"
}
dialog_up && {
  [ "$DW $DH $DM" = "385 301 mapped" ] && pass "client area 385 x 301" || fail "client area $DW $DH $DM"
  cx=$(( (SCREEN_W - 391) / 2 )); cy=$(( (SCREEN_H - 326) / 2 ))
  [ "$DX $DY" = "$cx $cy" ] && pass "centred on the screen" || fail "at $DX $DY, not $cx $cy"
  expect_private_shm "$VPID" "the dialog"
  d=$(outside_panel_diff)
  [ "$d" = 0 ] && pass "the first picture shows background, texts and button as drawn headless" \
    || fail "as it appears, $d pixels outside the panel differ from the headless picture"
  sleep 2
  expect_as_headless "after 2 s"
  # Covered by another window and uncovered: the window is exposed and must draw it all again.
  open_helper cover parent 300 200 "Cover"; cover=$HELPER_LINE
  xdotool windowmove "$cover" $((DX + 40)) $((DY + 40)); sleep 0.3
  close_helper cover
  expect_as_headless "covered and uncovered"
  xdotool windowmove "$DIALOG" 20 30
  for i in $(seq 1 30); do dialog_mapped; [ "$DX $DY" = "20 30" ] && break; sleep 0.1; done
  [ "$DX $DY" = "20 30" ] && pass "moves to 20,30" || fail "the client area is at $DX $DY after a move to 20,30"
  expect_as_headless "moved"
  # Resized by another client, smaller and larger: what is shown of the client area stays its
  # picture, and all of it once the window is large enough again.
  for size in "200 150" "385 301" "520 410" "385 301"; do
    xdotool windowsize "$DIALOG" $size
    for i in $(seq 1 30); do dialog_mapped; [ "$DW $DH" = "$size" ] && break; sleep 0.1; done
    [ "$DW $DH" = "$size" ] || fail "the window is $DW x $DH after a resize to $size"
    [ "$size" = "200 150" ] && continue
    expect_as_headless "resized to $size"
  done
  frames_grow && pass "the panel animates (frame $(last_frame) reported)" || fail "the panel shows no new frames"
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
  for i in $(seq 1 50); do [ -s "$tmp/opener-fds" ] && break; sleep 0.1; done
  fds=$(tr '\n' ' ' <"$tmp/opener-fds" 2>/dev/null)
  [ "$fds" = "0 1 2 " ] && pass "the opener inherits descriptors 0-2 only" || fail "the opener inherits descriptors: $fds"
  "$XHELPER" shot "$tmp/d3.png" $((DX + 18)) $((DY + 18)) 352 228; sleep 0.3
  "$XHELPER" shot "$tmp/d4.png" $((DX + 18)) $((DY + 18)) 352 228
  d=$("$PIXELS" diff "$tmp/d3.png" "$tmp/d4.png")
  [ "$d" -gt 500 ] && pass "the animation goes on after the link" || fail "the animation stopped after the link ($d)"
  xdotool mousemove $((DX + 2 + 296 + 36)) $((DY + 2 + 252 + 10)) click 1
  expect_ends "OK"
}
dialog_up && { "$XHELPER" close "$DIALOG"; expect_ends "the close box"; }
dialog_up && expect_ends_when_destroyed "the dialog's window" "$DIALOG" 0

echo "== a link that cannot be opened"
# The link's click, then what the user must see: our box with the reason, drawn as headless
# draws it; once it is dismissed the dialog animates on and OK ends it.
click_link() { xdotool mousemove $((DX + 2 + 12 + 30)) $((DY + 2 + 268 + 6)) click 1; }
mkdir -p "$tmp/nothing" "$tmp/failing"
printf '#!/bin/sh\nexit 1\n' >"$tmp/failing/xdg-open"; chmod +x "$tmp/failing/xdg-open"
for row in "$tmp/nothing|no xdg-open on PATH|no program is set up to open web addresses" \
           "$tmp/failing|an xdg-open that fails|xdg-open failed (status 1: a wrong command line)"; do
  IFS='|' read -r path what why <<<"$row"
  message="Cannot open https://velmora.example.org/: $why."
  read -r BW BH < <("$XHELPER" box-picture "$tmp/link-box.png" "$message" | head -n 1)
  dialog_up "$path" || continue
  click_link
  if box=$(wait_window Velmora 5) && wait_mapped "$box"; then
    sleep 0.3
    read -r bx by bw bh _ < <("$XHELPER" geometry "$box")
    "$XHELPER" shot "$tmp/box.png" "$bx" "$by" "$bw" "$bh"
    d=$("$PIXELS" diff "$tmp/box.png" "$tmp/link-box.png")
    [ "$bw $bh" = "$BW $BH" ] && [ "$d" = 0 ] && pass "$what: the box says '$why'" \
      || fail "$what: the box is $bw x $bh (not $BW x $BH), $d pixels differ from '$message'"
    xdotool windowfocus --sync "$box" 2>/dev/null; xdotool key Return
    for i in $(seq 1 50); do [ -z "$("$XHELPER" find Velmora)" ] && break; sleep 0.1; done
    [ -z "$("$XHELPER" find Velmora)" ] && pass "$what: Return dismisses the box" || fail "$what: the box stays"
  else
    fail "$what: no box reports the failed link"
  fi
  "$XHELPER" shot "$tmp/d5.png" $((DX + 18)) $((DY + 18)) 352 228; sleep 0.3
  "$XHELPER" shot "$tmp/d6.png" $((DX + 18)) $((DY + 18)) 352 228
  d=$("$PIXELS" diff "$tmp/d5.png" "$tmp/d6.png")
  [ "$d" -gt 500 ] && pass "$what: the animation goes on" || fail "$what: the animation stopped ($d)"
  xdotool mousemove $((DX + 2 + 296 + 36)) $((DY + 2 + 252 + 10)) click 1
  expect_ends "$what: OK"
done

echo "== a covered dialog brought back: a second start, Alt+Tab (openbox, and no window manager)"
top_client() { xprop -root _NET_CLIENT_LIST_STACKING | awk '{print $NF}'; }
active_client() { xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}'; }
hex() { printf '0x%x' "$1"; }
# cover_dialog NAME: a window of another client over the dialog, given the focus.
cover_dialog() {
  open_helper "$1" parent 500 420 "Cover"; cover=$HELPER_LINE
  xdotool windowmove "$cover" $((DX - 40)) $((DY - 40)) windowactivate "$cover" 2>/dev/null
  xdotool windowfocus "$cover"; sleep 0.5
}
# second_start WHAT: a second 'velmora /c' ends at once and the dialog is seen on top again.
second_start() {
  local dialog=$VPID
  start_velmora /c
  if wait_exit "$VPID" 3; then pass "$1: the second 'velmora /c' ends at once"; else fail "$1: the second 'velmora /c' runs on"; kill "$VPID"; fi
  VPID=$dialog
  dialog_mapped
  expect_as_headless "$1: the dialog is in front again"
}
raised_checks() {  # raised_checks WHAT: with a window manager, it is also the top and active one
  local i top active
  for i in $(seq 1 100); do
    top=$(top_client) active=$(active_client)
    [ "$top $active" = "$(hex "$DIALOG") $(hex "$DIALOG")" ] && break; sleep 0.1
  done
  [ "$top" = "$(hex "$DIALOG")" ] && pass "$1: the dialog is on top of the stacking order" || fail "$1: on top is $top, not the dialog"
  [ "$active" = "$(hex "$DIALOG")" ] && pass "$1: the dialog is the active window" || fail "$1: the active window is $active"
}
n=""
# On a shared machine a new server is now and then unreachable from the start: up to three
# tries for one that answers.
for try in 1 2 3; do
  launch_xvfb -screen 0 1280x800x24 -nolisten tcp -dpi 96 || continue
  if DISPLAY=$XVFB_DISPLAY xdpyinfo >/dev/null 2>&1; then
    wm_xvfb=$XVFB_PID n=${XVFB_DISPLAY#:}
    pids+=("$wm_xvfb")
    break
  fi
  kill "$XVFB_PID" 2>/dev/null
done
if [ -z "$n" ]; then
  fail "no X server for the window manager could start"
else
  outer_display=$DISPLAY outer_w=$SCREEN_W outer_h=$SCREEN_H
  export DISPLAY=":$n" SCREEN_W=1280 SCREEN_H=800
  # Without the window manager first.
  dialog_up && {
    cover_dialog nowm
    [ "$(outside_panel_diff)" != 0 ] && pass "no window manager: the cover hides the dialog" || fail "no window manager: the cover does not cover the dialog"
    second_start "no window manager"
    [ "$(xdotool getwindowfocus)" = "$DIALOG" ] && pass "no window manager: the dialog has the input focus" \
      || fail "no window manager: the focus is on $(xdotool getwindowfocus)"
    close_helper nowm
    "$XHELPER" close "$DIALOG"; expect_ends "no window manager: the dialog's close box"
  }
  # Then under openbox, Alt+Tab bound as it is by default.
  cat >"$tmp/rc.xml" <<'RC'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard><keybind key="A-Tab"><action name="NextWindow"/></keybind></keyboard>
</openbox_config>
RC
  openbox --sm-disable --config-file "$tmp/rc.xml" >"$tmp/openbox.log" 2>&1 &
  wm=$!; pids+=("$wm")
  for i in $(seq 1 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start: $(cat "$tmp/openbox.log")"
  dialog_up && {
    xprop -root _NET_CLIENT_LIST | grep -q "$(hex "$DIALOG")" && pass "openbox: the dialog is in the client list" \
      || fail "openbox: the dialog is not in the client list: $(xprop -root _NET_CLIENT_LIST)"
    state=$(xprop -id "$DIALOG" _NET_WM_STATE)
    grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$state" && ! grep -q _NET_WM_STATE_SKIP_PAGER <<<"$state" \
      && pass "openbox: kept out of the taskbar only" || fail "openbox: the dialog's state is $state"
    cover_dialog wm
    [ "$(top_client)" = "$(hex "$cover")" ] && [ "$(outside_panel_diff)" != 0 ] \
      && pass "openbox: the cover is on top" || fail "openbox: the cover is not on top ($(top_client))"
    # Alt+Tab goes to the window after the active one: the cover must be that one first (on a
    # busy machine openbox activates it a while after it was asked to).
    wait_until 10 eval '[ "$(active_client)" = "$(hex "$cover")" ]' ||
      fail "openbox: the cover never became the active window ($(active_client))"
    xdotool key alt+Tab
    dialog_mapped; expect_as_headless "openbox: Alt+Tab"
    raised_checks "openbox: Alt+Tab"
    xdotool windowactivate --sync "$cover" 2>/dev/null; sleep 0.5
    [ "$(top_client)" = "$(hex "$cover")" ] || fail "openbox: the cover did not come back on top"
    second_start "openbox: covered"
    raised_checks "openbox: covered"
    xdotool windowminimize --sync "$DIALOG" 2>/dev/null; sleep 0.5
    grep -q _NET_WM_STATE_HIDDEN <<<"$(xprop -id "$DIALOG" _NET_WM_STATE)" || fail "openbox: the dialog did not minimise"
    second_start "openbox: minimised"
    raised_checks "openbox: minimised"
    close_helper wm
    "$XHELPER" close "$DIALOG"; expect_ends "openbox: the dialog's close box"
  }
  kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null
  export DISPLAY=$outer_display SCREEN_W=$outer_w SCREEN_H=$outer_h
fi
kill "$wm_xvfb" 2>/dev/null; wait "$wm_xvfb" 2>/dev/null

echo "== six starts at once"
PATH="$tmp/bin:$PATH" start_together 6 /c; starts=("${STARTED[@]}")
# Until five have ended and the one left draws (all report to the same file).
alive_of() { local p c=0; for p in "${starts[@]}"; do kill -0 "$p" 2>/dev/null && c=$((c + 1)); done; echo "$c"; }
wait_until 20 eval '[ "$(alive_of)" -le 1 ]' || fail "$(alive_of) of six starts at once still run after 20 s"
for p in "${starts[@]}"; do kill -0 "$p" 2>/dev/null && VPID=$p; done
wait_frame 2 1 >/dev/null
n=$("$XHELPER" find "Velmora Setting" | wc -l)
[ "$n" = 1 ] && pass "one dialog of six starts at once" || fail "$n dialogs of six starts at once"
running=0
for p in "${starts[@]}"; do kill -0 "$p" 2>/dev/null && running=$((running + 1)); done
[ "$running" = 1 ] && pass "the other five ended at once" || fail "$running of them run"
for p in "${starts[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done

echo "== the keyboard: OK has the focus as the dialog opens"
# No window is focused by hand: the dialog takes the focus itself, and its OK the keys.
dialog_up && { xdotool key Return; expect_ends "Enter"; }
dialog_up && {
  xdotool keydown space
  # It reads its input between frames: two frames on, the key is read and OK drawn since.
  frames_grow || fail "the dialog stopped drawing"
  kill -0 "$VPID" 2>/dev/null && pass "Space held down does not press OK yet" || fail "Space pressed OK before its release"
  "$XHELPER" shot "$tmp/held.png" "$DX" "$DY" "$DW" "$DH"
  d=$("$PIXELS" diff-outside "$tmp/held.png" "$EXPECTED" $PANEL)
  [ "$d" -gt 0 ] && pass "OK shows pushed in while Space is down ($d pixels)" || fail "OK does not look pushed in"
  xdotool keyup space
  expect_ends "Space on its release"
}
dialog_up && {
  xdotool key Escape a Tab
  sleep 0.5
  kill -0 "$VPID" 2>/dev/null && pass "Escape, a letter and Tab leave the dialog open" || fail "another key ended the dialog"
  kill "$VPID"; wait "$VPID" 2>/dev/null
}

echo "== a display without shared memory"
# Where the server offers no MIT-SHM, the windows' pictures reach it the plain way: the same
# pictures, through exposures and resizes.
n=""
if launch_xvfb -screen 0 1024x768x24 -extension MIT-SHM -nolisten tcp -dpi 96; then
  plain_xvfb=$XVFB_PID n=${XVFB_DISPLAY#:}
  pids+=("$plain_xvfb")
fi
if [ -z "$n" ]; then
  fail "no X server without MIT-SHM could start"
elif DISPLAY=":$n" xdpyinfo -queryExtensions | grep -q MIT-SHM; then
  fail "the X server started without MIT-SHM still offers it"
else
  outer_display=$DISPLAY outer_w=$SCREEN_W outer_h=$SCREEN_H
  export DISPLAY=":$n" SCREEN_W=1024 SCREEN_H=768
  dialog_up && {
    d=$(outside_panel_diff)
    [ "$d" = 0 ] && pass "without MIT-SHM the dialog shows what is drawn headless" \
      || fail "without MIT-SHM, $d pixels outside the panel differ from the headless picture"
    segs=$(shm_segments_of "$VPID")$(memfd_images_of "$VPID")
    [ -z "$segs" ] && pass "without MIT-SHM the dialog makes no shared-memory segment or memfd image" \
      || fail "without MIT-SHM the dialog made segments or images: $segs"
    open_helper plaincover parent 300 200 "Cover"; cover=$HELPER_LINE
    xdotool windowmove "$cover" $((DX + 40)) $((DY + 40)); sleep 0.3
    close_helper plaincover
    expect_as_headless "without MIT-SHM, covered and uncovered"
    xdotool windowsize "$DIALOG" 200 150; sleep 0.3
    xdotool windowsize "$DIALOG" 385 301
    for i in $(seq 1 30); do dialog_mapped; [ "$DW $DH" = "385 301" ] && break; sleep 0.1; done
    expect_as_headless "without MIT-SHM, shrunk and grown again"
    kill "$VPID"; wait "$VPID" 2>/dev/null
  }
  saver_up /s && {
    pass "without MIT-SHM the saver draws"
    xdotool key a; expect_ends "without MIT-SHM, the saver on a key"
  }
  export DISPLAY=$outer_display SCREEN_W=$outer_w SCREEN_H=$outer_h
fi
kill "$plain_xvfb" 2>/dev/null; wait "$plain_xvfb" 2>/dev/null

echo "== the panel, frame for frame"
# Held at frame 30, the whole client area, the animated panel with it, is velmora-render's
# picture of the dialog after its 30th frame (settings-000029).
"$VELMORA_RENDER" settings --frames 30 --out "$tmp/headless" >/dev/null || fail "velmora-render settings failed"
HOLD=30 dialog_up && {
  wait_frame 30 1 && {
    read -r id _ <<<"$FRAME_LINES"
    [ "$id" = "$DIALOG" ] || fail "frame 30 is reported on window $id, not on the dialog's $DIALOG"
    "$XHELPER" shot "$tmp/held.png" "$DX" "$DY" 385 301
    got=$("$PIXELS" compare "$tmp/headless/settings-000029.png" 0 0 385 301 "$tmp/held.png")
    [ "$got" = 0 ] && pass "held at frame 30, the dialog shows exactly velmora-render's frame 30" ||
      fail "held at frame 30, the dialog is not velmora-render's frame 30: $got"
    key_ok=$(report_lines | grep -c '^frame 30 ')
    [ "$key_ok" = 1 ] && pass "the held frame is reported once" || fail "frame 30 reported $key_ok times"
  }
  "$XHELPER" close "$DIALOG"
  wait_exit "$VPID" 5 && [ "$EXIT_STATUS" = 0 ] && pass "the held dialog still closes, status 0" ||
    { fail "the held dialog did not close"; kill "$VPID" 2>/dev/null; }
}

finish
