# Shared by every desktop test script: a suite's results, waiting (for a process, a window, the
# frame report) and the exact comparison of what a window shows with velmora-render's frame.
# Set SUITE before sourcing. A script may define finish_checks, run by finish before it reports.
# Sourced again (by another library), it keeps what the suite counted so far.
[ -z "${REPORT_LIB_LOADED:-}" ] || return 0
REPORT_LIB_LOADED=1
failures=0
fail() { echo "  FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "  ok: $*"; }

# Skips the suite (ctest's skip code 77) where no X server answers on DISPLAY, unless
# VELMORA_REQUIRE_X is set, as scripts/test sets it: there a missing server is a failure.
require_x() {
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    if [ -n "${VELMORA_REQUIRE_X:-}" ]; then
      echo "$SUITE: FAILED: no X display on '${DISPLAY:-}'" >&2
      exit 1
    fi
    echo "$SUITE: skipped: no X display (scripts/test starts Xvfb for them)" >&2
    exit 77
  fi
}

# Waits up to $2 seconds (default 5) for process $1, a child of ours, to end; sets EXIT_STATUS.
# Returns 1 if it is still running.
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

# expect_exit WHAT PID SECONDS STATUS [PATTERN FILE]: the process PID, a child of ours, ends
# within SECONDS with STATUS and, where PATTERN is given, FILE (its stderr) holds a line that
# matches that extended regular expression. One that runs on is killed. Returns 1 on a failure.
expect_exit() {
  local what=$1 pid=$2 seconds=$3 want=$4 pattern=${5:-} file=${6:-/dev/null}
  if ! wait_exit "$pid" "$seconds"; then
    fail "$what: still running after $seconds s"
    kill -KILL "$pid" 2>/dev/null
    return 1
  fi
  if [ "$EXIT_STATUS" != "$want" ]; then
    fail "$what: status $EXIT_STATUS, not $want: $(head -c 300 "$file")"
    return 1
  fi
  if [ -n "$pattern" ] && ! grep -qE -- "$pattern" "$file"; then
    fail "$what: status $want, but stderr does not say /$pattern/: $(head -c 300 "$file")"
    return 1
  fi
  pass "$what: status $want${pattern:+, '$(grep -m 1 -E -- "$pattern" "$file")'}"
}

# Whether process $1, which need not be a child of ours, runs (a zombie its parent has not reaped
# yet runs no more).
alive() { [ -n "$1" ] && [ -d "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }
# gone "PID..." [SECONDS]: waits up to SECONDS (default 5) for each process of the list, which
# need not be children of ours, to end.
all_gone() {
  local p
  for p in $1; do alive "$p" && return 1; done
  return 0
}
gone() { all_gone "$1" || wait_until "${2:-5}" all_gone "$1"; }
# children_of PID: its children's pids, space-separated (a watcher's saver).
children_of() { pgrep -P "$1" | tr '\n' ' '; }
# expect_no_saver WHAT: three idle periods of a watcher ($IDLE, --idle 2) pass without a saver
# (one started would have its frames in the report by then).
expect_no_saver() {
  sleep 6
  [ -z "$(children_of "$IDLE")" ] && [ "$(frame_lines)" = 0 ] && pass "$1: no saver in three idle periods" ||
    fail "$1: the saver started ($(children_of "$IDLE"))"
}

# suite_tmp: the suite's scratch directory $tmp and its processes $pids, which the script adds
# to; when the script ends they are ended and the directory removed, after the script's own
# suite_cleanup if it defines one (a display server to stop, say).
suite_tmp() {
  tmp=$(mktemp -d)
  pids=()
  trap suite_end EXIT
}
suite_end() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  if declare -F suite_cleanup >/dev/null; then suite_cleanup; fi
  rm -rf "$tmp"
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds, for up to SECONDS.
# (COMMAND may be `eval '...'` on the caller's own variables.)
wait_until() {
  local wait_i wait_n=$(($1 * 10)); shift
  for ((wait_i = 0; wait_i < wait_n; wait_i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# wait_window TITLE [SECONDS]: waits up to SECONDS (default 5) for a window of that title and
# prints what the script's window_of TITLE prints for it (on X its id).
wait_window() {
  local title=$1 line
  wait_until "${2:-5}" eval 'line=$(window_of "$title") && [ -n "$line" ]' || return 1
  echo "$line"
}

# expect_ends WHAT [SECONDS]: the program $VPID ends within SECONDS (default ENDS_WITHIN, 5)
# with status 0, and leaves nothing behind: a script may define left_behind, which prints what
# the program left (its windows, say), nothing when it left none.
expect_ends() {
  if wait_exit "$VPID" "${2:-${ENDS_WITHIN:-5}}"; then
    [ "$EXIT_STATUS" -eq 0 ] && pass "$1 ends it with status 0" || fail "$1: status $EXIT_STATUS"
    if declare -F left_behind >/dev/null; then
      local left
      left=$(left_behind)
      [ -z "$left" ] || fail "$1 left $left behind"
    fi
  else
    fail "$1 did not end it"
    kill "$VPID" 2>/dev/null
  fi
}

# The frame report: a saver started with VELMORA_FRAME_REPORT=$REPORT appends "frame N ID X Y W H"
# once its window ID shows frame N, the part X Y W H of its whole picture, and "light R G B" as
# it draws its light. VELMORA_HOLD_FRAME=H holds it at frame H (input still read).
# new_report: a fresh, empty report; sets REPORT (and forgets a report_mark).
new_report() {
  REPORTS=$((${REPORTS:-0} + 1))
  REPORT=$tmp/report.$REPORTS REPORT_FROM=0
  : >"$REPORT"
}
# report_mark: what the report says from now on is read apart from what it said before (a
# fresh start of the same program).
report_mark() { REPORT_FROM=$(wc -l <"$REPORT"); }
report_lines() { tail -n +$((REPORT_FROM + 1)) "$REPORT" 2>/dev/null; }
# frames_at N: "ID X Y W H" of each window that showed frame N of the latest picture since the
# mark, left to right. (A "picture W H" line starts a picture of a new size: every window then
# reports its frame again.)
# With a second argument, also sets FRAME_PICTURE to the size (WxH) of the picture those frames
# are parts of, read from the same look at the report (the program may be writing a line).
frames_at() {
  local all look
  all=$(cat "$REPORT" 2>/dev/null)
  look=$(tail -n +$((REPORT_FROM + 1)) <<<"$all")
  # The picture's size as the whole report last names it (a fresh start of the same size names
  # none anew).
  [ -z "${2:-}" ] || FRAME_PICTURE=$(awk '$1 == "picture" { s = $2 "x" $3 } END { print s }' <<<"$all")
  awk -v n="$1" '$1 == "picture" { delete part }
    $1 == "frame" && $2 == n { part[$3] = $4 " " $5 " " $6 " " $7 }
    END { for (id in part) print id, part[id] }' <<<"$look" | sort -k2,2n -k3,3n
}
frame_lines() { report_lines | grep -c '^frame '; }
# The number of the frame the report names last (0: none yet).
last_frame() { report_lines | awk '$1 == "frame" { n = $2 } END { print n + 0 }'; }
# frames_grow: waits up to 10 s until every window the report names has shown two more frames
# (as many more lines): the program draws, and has read its input since the call (it reads it
# between frames).
frames_grow() {
  local from windows
  from=$(frame_lines)
  windows=$(report_lines | awk '$1 == "frame" { print $3 }' | sort -u | wc -l)
  [ "$windows" -ge 1 ] || windows=1
  wait_until 10 eval '[ "$(frame_lines)" -ge $((from + 2 * windows)) ]'
}
# wait_frame N COUNT [SIZE]: waits (up to 60 s, or until the program $VPID ends) for the report
# of frame N on COUNT windows, of a picture of SIZE (WxH) if given: a layout the display passes
# through on its way (an output made, then given its mode) has its own picture and frames first.
# Sets FRAME_LINES (frames_at N) and FRAME_PICTURE. Fails loudly, saying what the report and the
# program's stderr hold.
wait_frame() {
  local i
  for ((i = 0; i < 600; i++)); do
    frames_at "$1" picture >"$tmp/frames-at"
    FRAME_LINES=$(cat "$tmp/frames-at")
    [ "$(grep -c . <<<"$FRAME_LINES")" -ge "$2" ] && [ "${3:-$FRAME_PICTURE}" = "$FRAME_PICTURE" ] && return 0
    kill -0 "$VPID" 2>/dev/null || break
    sleep 0.1
  done
  fail "no report of frame $1 on $2 window(s)${3:+ of a $3 picture}: the report ends '$(tail -n 2 "$REPORT" | tr '\n' ';')', stderr: $(tail -n 3 "$tmp/stderr" 2>/dev/null | tr '\n' ' ')"
  return 1
}
# rendered_frame SIZE SEED N: velmora-render's frame N of a SIZE (WxH) picture with that seed,
# or, with SEED "", with the light the report names last; prints the file.
rendered_frame() {
  local light="" dir
  if [ -n "$2" ]; then
    dir=$tmp/render-$1-seed$2-$3
  else
    light=$(report_lines | awk '$1 == "light" { l = $2 "," $3 "," $4 } END { print l }')
    [ -n "$light" ] || { echo "the report names no light" >&2; return 1; }
    dir=$tmp/render-$1-light$light-$3
  fi
  if [ ! -d "$dir" ]; then
    mkdir -p "$dir"
    "${VELMORA_RENDER:?}" frames --size "$1" ${2:+--seed "$2"} ${light:+--light "$light"} \
      --frames "$3-$3" --out "$dir" >/dev/null || { rm -rf "$dir"; return 1; }
  fi
  printf '%s/frame-%06d.png\n' "$dir" "$3"
}
# expect_frame WHAT SIZE SEED N COUNT SHOOTER: the saver, held at frame N, shows on each of its
# COUNT windows exactly that window's part of velmora-render's frame N of the SIZE picture with
# SEED (see rendered_frame), pixel for pixel. `SHOOTER FILE ID X Y W H` takes the shot of what
# window ID shows. Where the display shows a window's pictures through a compositor of its own
# (Xwayland under sway, Wine), the held frame reaches the screen a moment after the program
# has handed it over: SHOT_SETTLE (seconds, default 0) is how long it may take to show.
expect_frame() {
  local what=$1 size=$2 seed=$3 n=$4 count=$5 shooter=$6 frame id x y w h shot got i
  wait_frame "$n" "$count" "$size" || return 1
  [ "$(grep -c . <<<"$FRAME_LINES")" = "$count" ] ||
    fail "$what: frame $n is reported on more than $count windows: $(tr '\n' ';' <<<"$FRAME_LINES")"
  [ "$FRAME_PICTURE" = "$size" ] || fail "$what: the report names a picture of $FRAME_PICTURE, not $size"
  frame=$(rendered_frame "$size" "$seed" "$n") || { fail "$what: velmora-render drew no frame $n"; return 1; }
  while read -r id x y w h; do
    shot=$tmp/shot-$id.png
    for ((i = 0; i <= ${SHOT_SETTLE:-0} * 5; i++)); do
      [ "$i" = 0 ] || sleep 0.2
      rm -f "$shot"
      "$shooter" "$shot" "$id" "$x" "$y" "$w" "$h" </dev/null || { got="no shot"; continue; }
      got=$("$PIXELS" compare "$frame" "$x" "$y" "$w" "$h" "$shot") && break
    done
    if [ "$got" = 0 ]; then
      pass "$what: window $id shows exactly its part $x,$y ${w}x$h of frame $n (seed ${seed:-as reported})$([ "$i" = 0 ] || echo ", on screen $((i * 200)) ms after the report")"
    else
      fail "$what: window $id is not its part $x,$y ${w}x$h of frame $n of $size (seed ${seed:-as reported}): $got"
      cp "$shot" "${FAILED_SHOTS:-$PWD}/$(basename "$0" .sh)-$id.png" 2>/dev/null
    fi
  done <<<"$FRAME_LINES"
}

# expect_pace WHAT HZ: the report's "pace" line says the display refreshes about HZ times a
# second and the frames come as often, but never more than 60 a second.
expect_pace() {
  local pace
  pace=$(report_lines | awk '$1 == "pace" { print $2, $3 }')
  if awk -v p="$pace" -v hz="$2" 'BEGIN { split(p, a, " "); fps = a[1] < 60 ? a[1] : 60
        exit !(a[1] > hz - 1.5 && a[1] < hz + 1.5 && a[2] == fps) }'; then
    pass "$1: at ${pace% *} Hz the frames come ${pace#* } a second"
  else
    fail "$1: the report's pace is '$pace' (the refresh read, frames a second), not about $2 and at most 60"
  fi
}

finish() {
  if declare -F finish_checks >/dev/null; then finish_checks; fi
  echo
  if [ "$failures" -ne 0 ]; then
    echo "$SUITE: $failures FAILED"
    exit 1
  fi
  echo "$SUITE: all passed"
  exit 0
}
