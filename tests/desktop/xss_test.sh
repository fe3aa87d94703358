#!/usr/bin/env bash
# velmora-xss (and, where the same holds for it, the desktop program) as hosts and systems treat
# them: every choice its xscreensaver description offers, xsecurelock's reset signal, SIGTERM
# while another client holds the server, memory refused, odd host arguments.
# Needs DISPLAY (scripts/test starts Xvfb) and VELMORA, VELMORA_XSS, VELMORA_RENDER, XHELPER,
# XSS_XML (the description in the source tree).
SUITE="velmora-xss desktop tests"
. "$(dirname "$0")/lib.sh"
: "${VELMORA_RENDER:?}"
. "$(dirname "$0")/../../scripts/xvfb-lib.sh"
: "${VELMORA_XSS:?}" "${XSS_XML:?}"
unset XSCREENSAVER_WINDOW
command -v xmllint >/dev/null || { echo "$SUITE: FAILED: xmllint is missing (scripts/setup)" >&2; exit 1; }

# [HOLD=H] start_xss ARGS... ; sets XPID (and VPID) and REPORT, its frame report. Its stderr goes
# to $tmp/xss.err.
start_xss() {
  new_report
  (
    for fd in "${helper_fd[@]}"; do eval "exec $fd>&-"; done
    exec env VELMORA_FRAME_REPORT="$REPORT" ${HOLD:+VELMORA_HOLD_FRAME="$HOLD"} "$VELMORA_XSS" "$@" 2>>"$tmp/xss.err"
  ) &
  XPID=$! VPID=$!
  pids+=("$XPID")
}
# A host window of W x H; sets HOST (its id) and HX, HY (where it is on the screen).
host_window() {  # host_window NAME W H
  open_helper "$1" parent "$2" "$3" "velmora-xss host $1"
  HOST=$HELPER_LINE
  wait_mapped "$HOST" || fail "the host window $1 is not mapped"
  read -r HX HY _ < <("$XHELPER" geometry "$HOST")
}
# Whether velmora-xss draws in its host window: the report names it, growing.
animates() {
  frames_grow && report_lines | grep -q "^frame [0-9]* $HOST 0 0 "
}
# host_shot FILE ID X Y W H: what the host window shows of the part X Y W H of the picture (the
# host window's own), for expect_frame.
host_shot() {
  [ "$2" = "$HOST" ] || { echo "the report names window $2, not the host $HOST" >&2; return 1; }
  timeout 20 "$XHELPER" shot "$1" $((HX + $3)) $((HY + $4)) "$5" "$6"
}
# Ends velmora-xss with SIGTERM and expects status 0.
term_xss() {  # term_xss WHAT
  kill -TERM "$XPID"
  if wait_exit "$XPID" 5; then
    [ "$EXIT_STATUS" = 0 ] || fail "$1: SIGTERM gave status $EXIT_STATUS"
  else
    fail "$1: still running after SIGTERM"
    kill -KILL "$XPID"
  fi
}
sanitized() { grep -q __asan_init "$1"; }

echo "== every choice of the settings dialog runs"
xml=$XSS_XML
xmllint --noout "$xml" || fail "the description is not well formed"
command_arg=$(xmllint --xpath 'string(/screensaver/command/@arg)' "$xml")
[ "$(xmllint --xpath 'count(//xscreensaver-updater)' "$xml")" = 1 ] &&
  pass "has the updater element as the hacks' descriptions do" || fail "no <xscreensaver-updater/>"
# Each field is the list of what the dialog can write for it ("" for nothing); the runs are all
# combinations of them.
fields=()
for kind in string file; do
  n=$(xmllint --xpath "count(//$kind)" "$xml")
  [ "$n" = 0 ] || fail "$n free-text <$kind> field(s): not every value a user may type can run"
done
n=$(xmllint --xpath 'count(//boolean)' "$xml")
for i in $(seq 1 "$n"); do
  fields+=("$(xmllint --xpath "string((//boolean)[$i]/@arg-set)" "$xml")|$(xmllint --xpath "string((//boolean)[$i]/@arg-unset)" "$xml")")
done
n=$(xmllint --xpath 'count(//number)' "$xml")
for i in $(seq 1 "$n"); do
  values=""
  for at in low high default; do
    arg=$(xmllint --xpath "string((//number)[$i]/@arg)" "$xml")
    values+="${arg//%/$(xmllint --xpath "string((//number)[$i]/@$at)" "$xml")}|"
  done
  fields+=("${values%|}")
done
n=$(xmllint --xpath 'count(//select)' "$xml")
for i in $(seq 1 "$n"); do
  values=""
  m=$(xmllint --xpath "count((//select)[$i]/option)" "$xml")
  for j in $(seq 1 "$m"); do values+="$(xmllint --xpath "string((//select)[$i]/option[$j]/@arg-set)" "$xml")|"; done
  fields+=("${values%|}")
done
combos=("")
for f in "${fields[@]}"; do
  next=()
  # The distinct choices, an empty one included.
  mapfile -t choices < <(tr '|' '\n' <<<"$f" | sort -u)
  for c in "${combos[@]}"; do for v in "${choices[@]}"; do next+=("$c $v"); done; done
  combos=("${next[@]}")
done
[ "${#combos[@]}" -ge 2 ] && pass "${#combos[@]} ways the dialog can write the command" ||
  fail "only ${#combos[@]} way to write the command: the description offers no choice"
host_window choices 320 240
for c in "${combos[@]}"; do
  # As the daemon runs it (the window in the environment), and as the settings preview does.
  for how in environment option; do
    : >"$tmp/xss.err"
    # shellcheck disable=SC2086
    if [ "$how" = environment ]; then
      XSCREENSAVER_WINDOW=$(printf '0x%x' "$HOST") start_xss $command_arg $c
    else
      start_xss $command_arg $c -window-id "$HOST"
    fi
    if animates; then
      term_xss "'$command_arg$c' ($how)"
      [ -s "$tmp/xss.err" ] && fail "'$command_arg$c' said: $(head -c 300 "$tmp/xss.err")" ||
        pass "'velmora-xss $command_arg$c' draws, the window in the $how"
    else
      fail "'velmora-xss $command_arg$c' ($how) does not draw: $(head -c 300 "$tmp/xss.err")"
      kill -KILL "$XPID" 2>/dev/null
    fi
  done
done
close_helper choices

echo "== the frame rate"
host_window rate 400 300
# The text's box is at the bottom left; the wave never reaches that corner.
corner() { "$XHELPER" shot "$tmp/corner.png" "$HX" $((HY + 300 - 40)) 160 40 && "$PIXELS" white "$tmp/corner.png" 0 0 160 40; }
for args in "--root" "-root -fps"; do
  XSCREENSAVER_WINDOW=$HOST start_xss $args
  animates || fail "'$args' does not draw"
  sleep 1.5  # past the first second, the rate is measured
  white=$(corner)
  if [ "$args" = "--root" ]; then
    [ "$white" = 0 ] && pass "no text without -fps" || fail "$white white pixels in the corner without -fps"
  else
    [ "$white" -gt 30 ] && pass "-fps writes the frame rate ($white white pixels)" ||
      fail "-fps: $white white pixels in the corner"
    "$XHELPER" shot "$tmp/c1.png" "$HX" $((HY + 300 - 40)) 160 40
    sleep 0.3
    "$XHELPER" shot "$tmp/c2.png" "$HX" $((HY + 300 - 40)) 160 40
    [ "$("$PIXELS" white "$tmp/c2.png" 0 0 160 40)" -gt 30 ] && pass "the text stays over the moving wave" ||
      fail "the frame rate text went away"
  fi
  term_xss "'$args'"
done
close_helper rate

echo "== SIGUSR1 starts afresh"
# Held at frame 40: each SIGUSR1 starts the scene again, from frame 1, up to frame 40 again,
# which the window shows exactly. A fresh scene draws its light anew: the one the report names.
host_window fresh 400 300
: >"$tmp/xss.err"
HOLD=40 start_xss --seed 31415 -window-id "$HOST"
expect_frame "velmora-xss" 400x300 31415 40 1 host_shot
for signals in 1 2; do
  report_mark
  for i in $(seq 1 "$signals"); do kill -USR1 "$XPID"; done
  expect_frame "after $signals SIGUSR1 at once" 400x300 "" 40 1 host_shot
  first=$(report_lines | awk '$1 == "frame" { print $2; exit }')
  [ "$first" = 1 ] && pass "after $signals SIGUSR1 at once, it starts again from frame 1" ||
    fail "after $signals SIGUSR1 at once, the first frame reported is '$first', not 1"
done
term_xss "after SIGUSR1"
[ -s "$tmp/xss.err" ] && fail "said: $(head -c 300 "$tmp/xss.err")"
close_helper fresh

echo "== SIGKILL leaves no shared memory"
# Where the server offers MIT-SHM 1.2 (Xvfb does), the picture is a memfd handed to the server:
# no System V segment exists at any moment, so a velmora-xss killed outright, however early in
# its start, leaves none behind (ipcs -m lists none of its).
: "${NO_MEMFD:?}"
if fd_form_offered; then
  host_window killed 320 240
  killed=()
  for delay in 0 0.005 0.01 0.02 0.03 0.05 0.08 0.12 0.2 0.3; do
    start_xss -window-id "$HOST"
    sleep "$delay"
    kill -KILL "$XPID" 2>/dev/null
    wait "$XPID" 2>/dev/null
    killed+=("$XPID")
  done
  start_xss -window-id "$HOST"
  animates || fail "velmora-xss does not draw"
  expect_private_shm "$XPID" "velmora-xss, drawing"
  kill -KILL "$XPID"
  wait "$XPID" 2>/dev/null
  killed+=("$XPID")
  left=$(for p in "${killed[@]}"; do shm_segments_of "$p"; done)
  [ -z "$left" ] && pass "${#killed[@]} velmora-xss killed with SIGKILL, from at once to while drawing, left no segment" ||
    fail "velmora-xss killed with SIGKILL left segments: $(tr '\n' ' ' <<<"$left")"
  close_helper killed
else
  fail "the X server offers no MIT-SHM 1.2 ($(xdpyinfo -ext MIT-SHM 2>&1 | grep -i 'MIT-SHM' | head -n 1))"
fi
# Where memfd_create is refused (an old kernel, a sandbox), the System V segment as before: the
# window shows the frames exactly, through a segment of mode 0600.
host_window segment 200 150
: >"$tmp/xss.err"
LD_PRELOAD=$NO_MEMFD HOLD=12 start_xss --seed 4242 -window-id "$HOST"
expect_frame "velmora-xss without memfd_create" 200x150 4242 12 1 host_shot
EXPECT_SHM=segments expect_private_shm "$XPID" "velmora-xss without memfd_create"
term_xss "without memfd_create"
[ -s "$tmp/xss.err" ] && fail "without memfd_create, it said: $(head -c 300 "$tmp/xss.err")"
close_helper segment
# Over TCP (a display across the network, or reached through ssh's forwarding) no descriptor can
# be handed over and the server refuses our private segment: the picture goes by plain requests,
# exactly, on a connection that stays.
if launch_xvfb -screen 0 240x180x24 -listen tcp; then
  pids+=("$XVFB_PID")
  outer_display=$DISPLAY
  export DISPLAY=127.0.0.1$XVFB_DISPLAY
  : >"$tmp/xss.err"
  HOLD=9 start_xss --seed 777 --root
  if wait_frame 9 1 240x180; then
    read -r HOST _ <<<"$FRAME_LINES"
    HX=0 HY=0
    expect_frame "velmora-xss over TCP" 240x180 777 9 1 host_shot
    [ -z "$(memfd_images_of "$XPID")$(shm_segments_of "$XPID")" ] &&
      pass "over TCP: no memfd image handed over, no segment" ||
      fail "over TCP: shared memory '$(memfd_images_of "$XPID") $(shm_segments_of "$XPID")'"
  fi
  [ -s "$tmp/xss.err" ] && fail "over TCP, it said: $(head -c 300 "$tmp/xss.err")"
  term_xss "over TCP"
  export DISPLAY=$outer_display
  kill "$XVFB_PID" 2>/dev/null
else
  fail "no X server listening on TCP could start"
fi

echo "== SIGTERM while another client holds the server"
# Each program, drawing, gets SIGTERM while another client holds the server (as a window manager
# does during a wireframe move): it ends within 10 s, before the grab does, and
# removes its shared-memory segments; velmora-xss, as its manual says, with status 0. Without
# memfd_create, so that they draw through System V segments, which only the handler can remove.
host_window held 320 240
for program in velmora-xss "velmora /s"; do
  if [ "$program" = velmora-xss ]; then
    LD_PRELOAD=$NO_MEMFD start_xss -window-id "$HOST"
    animates || fail "$program does not draw"
  else
    LD_PRELOAD=$NO_MEMFD saver_up /s || continue
  fi
  guest=$VPID
  segments=$(shm_segments_of "$guest" | wc -l)
  [ "$segments" -gt 0 ] || fail "$program without memfd_create shows no shared memory segment (expected on a local Xvfb)"
  open_helper "grab-${program%% *}" grab-server
  [ "$HELPER_LINE" = grabbed ] || fail "the helper holds no grab: $HELPER_LINE"
  grabber=${pids[-1]}
  kill -TERM "$guest"
  if wait_exit "$guest" 10; then
    kill -0 "$grabber" 2>/dev/null && pass "$program ends (status $EXIT_STATUS) while the server is held" ||
      fail "the grab ended before $program did"
    [ "$program" != velmora-xss ] || [ "$EXIT_STATUS" = 0 ] || fail "$program, SIGTERM under a grab: status $EXIT_STATUS"
  else
    fail "$program still runs 10 s after SIGTERM while the server is held"
  fi
  close_helper "grab-${program%% *}"
  no_segments() { [ -z "$(shm_segments_of "$guest")" ]; }
  wait_until 5 no_segments && pass "no shared memory left of $program ($segments segments)" ||
    fail "$program left segments: $(shm_segments_of "$guest" | tr '\n' ' ')"
done
close_helper held

echo "== memory refused"
# ulimit -v limits the address space, which AddressSanitizer reserves by terabytes: there the
# limit cannot refuse memory the way it does to a user's build.
if sanitized "$VELMORA" || sanitized "$VELMORA_XSS"; then
  echo "  SKIPPED (sanitizer build): memory refused under ulimit -v; the unit tests cover the path"
else
  # What the saver needs on this screen, beside its frames. The limits sweep from that to more
  # than a frame of a 7680x2160 screen (64800 kB) beyond it, then the limit of a user's report:
  # memory runs out at each step of the way (the frames, the windows, the box's fonts).
  base=0
  saver_up /s && {
    base=$(awk '/^VmPeak:/ {print $2}' "/proc/$VPID/status")
    xdotool key a
    expect_ends "the saver measured ($base kB)"
  }
  OUTER_DISPLAY=$DISPLAY
  if [ "$base" -gt 0 ] && launch_xvfb -screen 0 7680x2160x24 -nolisten tcp; then
    pids+=("$XVFB_PID")
    export DISPLAY=$XVFB_DISPLAY
    boxes=0 runs=0 messages=0 bad=""
    for limit in $(seq "$base" 2000 $((base + 100000))) 200000; do
      : >"$tmp/stderr"
      ( ulimit -v "$limit"; exec "$VELMORA" /s 2>>"$tmp/stderr" ) &
      VPID=$!
      pids+=("$VPID")
      shown="" running=""
      for i in $(seq 1 200); do
        shown=$("$XHELPER" find-mapped Velmora | head -n 1)
        [ -n "$shown" ] && break
        # Memory enough: it runs as ever.
        if [ -n "$("$XHELPER" find-mapped Velmora_Main)" ] && sleep 1 &&
          [ -z "$("$XHELPER" find-mapped Velmora | head -n 1)" ] && kill -0 "$VPID" 2>/dev/null; then
          running=1
          break
        fi
        kill -0 "$VPID" 2>/dev/null || break
        sleep 0.1
      done
      if [ -n "$shown" ]; then
        xdotool windowfocus --sync "$shown" 2>/dev/null
        xdotool key Return
        if wait_exit "$VPID" 20; then
          if [ "$EXIT_STATUS" = 1 ] && grep -q "Out of memory" "$tmp/stderr"; then
            boxes=$((boxes + 1))
          else
            bad+=" $limit: the box, then status $EXIT_STATUS, $(head -c 200 "$tmp/stderr");"
          fi
        else
          bad+=" $limit: the box dismissed, it did not end;"
          kill -KILL "$VPID"
        fi
      elif [ -n "$running" ]; then
        runs=$((runs + 1))
        kill -TERM "$VPID"
        wait_exit "$VPID" 10 || { bad+=" $limit: SIGTERM did not end it;"; kill -KILL "$VPID"; }
      else
        EXIT_STATUS=""
        wait_exit "$VPID" 5 || kill -KILL "$VPID"
        # Too little even to reach the display: no box can be shown, but it is still a message
        # and status 1, never an abort.
        if [ "$EXIT_STATUS" = 1 ] && grep -q "^velmora: " "$tmp/stderr"; then
          messages=$((messages + 1))
        else
          bad+=" $limit: no box, status ${EXIT_STATUS:-?}, $(head -c 200 "$tmp/stderr");"
        fi
      fi
    done
    outcome="$boxes error boxes then status 1, $messages messages and status 1, $runs ran"
    [ -z "$bad" ] && pass "velmora /s on 7680x2160 under ulimit -v $base..$((base + 100000)) kB: $outcome" ||
      fail "velmora /s under ulimit -v:$bad"
    [ "$boxes" -gt 0 ] || fail "no limit of the sweep showed the error box"
    kill "$XVFB_PID"
  else
    fail "no Xvfb of 7680x2160, or the saver could not be measured"
  fi
  if launch_xvfb -screen 0 7680x4320x24 -nolisten tcp; then
    pids+=("$XVFB_PID")
    export DISPLAY=$XVFB_DISPLAY
    host_window grows 400 300
    : >"$tmp/xss.err"
    new_report
    (
      for fd in "${helper_fd[@]}"; do eval "exec $fd>&-"; done
      ulimit -v 200000
      exec env VELMORA_FRAME_REPORT="$REPORT" "$VELMORA_XSS" -window-id "$HOST" 2>>"$tmp/xss.err"
    ) &
    XPID=$! VPID=$!
    pids+=("$XPID")
    animates || fail "velmora-xss under ulimit -v does not draw at 400x300"
    xdotool windowsize "$HOST" 7680 4320
    expect_exit "velmora-xss whose window grows to 7680x4320 under ulimit -v" "$XPID" 20 1 "Out of memory" "$tmp/xss.err"
    close_helper grows
    kill "$XVFB_PID"
  else
    fail "no Xvfb of 7680x4320"
  fi
  export DISPLAY=$OUTER_DISPLAY
fi

echo "== odd host arguments"
long=$(head -c 100000 /dev/zero | tr '\0' 7)
XSCREENSAVER_WINDOW=$long "$VELMORA_XSS" --root 2>"$tmp/bad.err" </dev/null
status=$?
first=$(head -n 1 "$tmp/bad.err")
[ "$status" = 1 ] && [ "${#first}" -lt 120 ] && grep -q "XSCREENSAVER_WINDOW '7777" "$tmp/bad.err" &&
  pass "100 kB of digits in XSCREENSAVER_WINDOW: status 1, a ${#first}-character line" ||
  fail "100 kB XSCREENSAVER_WINDOW: status $status, a line of ${#first} characters"
[ "$(wc -c <"$tmp/bad.err")" -lt 2000 ] || fail "the message is $(wc -c <"$tmp/bad.err") bytes"
for args in "--window-id 0x2a --window-id 0x2b" "-window-id 0x2a --window-id 0x2a" "--root -root" \
  "-fps --root --fps"; do
  # shellcheck disable=SC2086
  env -u XSCREENSAVER_WINDOW "$VELMORA_XSS" $args 2>"$tmp/bad.err" </dev/null
  status=$?
  [ "$status" = 1 ] && grep -q "given more than once" "$tmp/bad.err" &&
    pass "'$args': status 1, $(head -n 1 "$tmp/bad.err")" || fail "'$args': status $status, $(head -n 1 "$tmp/bad.err")"
done

finish
