# Shared by the desktop test scripts: the real velmora on a real X server.
# Needs DISPLAY (scripts/test starts Xvfb) and VELMORA, XHELPER, PIXELS (and VELMORA_RENDER for
# the pictures' checks).
# Where no X server is there, a script is skipped (require_x).
set -u
: "${VELMORA:?}" "${XHELPER:?}" "${PIXELS:?}"
SUITE=${SUITE:-desktop tests}
. "$(dirname "${BASH_SOURCE[0]}")/report-lib.sh"
require_x
command -v xdotool >/dev/null || { echo "$SUITE: FAILED: xdotool is missing" >&2; exit 1; }

suite_tmp

read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ {split($2, a, "x"); print a[1], a[2]}')

# The first top-level window titled $1, for wait_window.
window_of() { "$XHELPER" find "$1" | head -n 1; }
left_behind() { [ -z "$("$XHELPER" find Velmora_Main)" ] || echo "a Velmora_Main window"; }

is_mapped() { [ "$("$XHELPER" geometry "$1" | awk '{print $5}')" = mapped ]; }
# Waits up to $2 seconds (default 5) for window $1 to be mapped: a window found may not be yet.
wait_mapped() { wait_until "${2:-5}" is_mapped "$1"; }

# The saver's windows, mapped, one "x y w h mapped" line each, left to right.
saver_windows() {
  local id
  for id in $("$XHELPER" find-mapped Velmora_Main); do "$XHELPER" geometry "$id"; done | sort -n
}
# wait_saver_windows WANT: up to 5 s until saver_windows prints WANT; sets GOT to what it printed.
wait_saver_windows() {
  local want=$1
  wait_until 5 eval 'GOT=$(saver_windows); [ "$GOT" = "$want" ]'
}

declare -A helper_fd
# saver_env ARGS...: sets SAVER_ENV, the environment of a start with these arguments: a fresh
# frame report for the saver's modes, the dialog, whose panel animates, and the preview, whose
# one picture is its frame 1 (REPORT), and the hold HOLD if the caller sets one.
saver_env() {
  SAVER_ENV=()
  case ${1:-} in
    "" | /s | --seed | /c | /p)
      new_report
      SAVER_ENV=(VELMORA_FRAME_REPORT="$REPORT")
      [ -z "${HOLD:-}" ] || SAVER_ENV+=(VELMORA_HOLD_FRAME="$HOLD")
      ;;
  esac
}
start_velmora() {  # [HOLD=H] start_velmora ARGS... ; sets VPID (and REPORT for the saver)
  saver_env "$@"
  # The program must not hold the hosts' pipes open, or closing them would not end the hosts.
  (
    for fd in "${helper_fd[@]}"; do eval "exec $fd>&-"; done
    for v in "${SAVER_ENV[@]}"; do export "${v?}"; done
    exec "$VELMORA" "$@" 2>>"$tmp/stderr"
  ) &
  VPID=$!
  pids+=("$VPID")
}

# start_together N ARGS...: N starts released at the same moment; sets STARTED (their pids).
start_together() {
  local n=$1 i; shift
  rm -f "$tmp/gate"; mkfifo "$tmp/gate"
  STARTED=()
  saver_env "$@"
  for i in $(seq 1 "$n"); do
    (
      for fd in "${helper_fd[@]}"; do eval "exec $fd>&-"; done
      read -r _ <"$tmp/gate"
      for v in "${SAVER_ENV[@]}"; do export "${v?}"; done
      exec "$VELMORA" "$@" 2>>"$tmp/stderr"
    ) &
    STARTED+=("$!")
    pids+=("$!")
  done
  sleep 0.2
  # Opening the gate and writing one line per start wakes them all at once.
  exec {gate}>"$tmp/gate"
  for i in $(seq 1 "$n"); do echo go >&"$gate"; done
  exec {gate}>&-
}

expect_running() {  # expect_running WHAT
  if frames_grow; then pass "$1 keeps the saver running"; else fail "$1 ended the saver"; fi
}

# Waits up to 3 s until no window titled $1 is left: a program that has ended may still have its
# windows on a busy server for a moment, and a start that finds one ends at once.
wait_no_window() { local title=$1; wait_until 3 eval '[ -z "$("$XHELPER" find "$title")" ]'; }
# The last lines the programs wrote on stderr, for a failure's message.
stderr_tail() { tail -n 3 "$tmp/stderr" 2>/dev/null | tr '\n' ' '; }

# [HOLD=H] saver_up ARGS...: starts the saver and waits for its window and its frames (frame H
# with a hold); PX, PY: where the pointer was, which the saver may record first.
saver_up() {
  eval "$(xdotool getmouselocation --shell)"
  PX=$X PY=$Y
  wait_no_window Velmora_Main
  start_velmora "$@"
  SAVER_WIN=$(wait_window Velmora_Main) || { fail "no Velmora_Main window appeared (stderr: $(stderr_tail))"; return 1; }
  if [ -n "${HOLD:-}" ]; then
    wait_frame "$HOLD" 1
  else
    frames_grow || { fail "the saver does not draw (report: $(tail -n 1 "$REPORT"), stderr: $(stderr_tail))"; return 1; }
  fi
}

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


# expect_ends_when_destroyed WHAT WINDOW STATUS: another client destroys WINDOW (xdotool
# windowclose) of the program $VPID, which must end with STATUS as if closed, and leave the
# display free for a new dialog.
expect_ends_when_destroyed() {
  xdotool windowclose "$2"
  if wait_exit "$VPID" 5; then
    [ "$EXIT_STATUS" -eq "$3" ] && pass "$1 destroyed by another client: the program ends with status $3" \
      || fail "$1 destroyed by another client: the program ended with status $EXIT_STATUS"
  else
    fail "$1 destroyed by another client: the program runs on"; kill "$VPID"; return
  fi
  local dialog
  wait_no_window "Velmora Setting"
  start_velmora /c
  if dialog=$(wait_window "Velmora Setting" 5) && wait_mapped "$dialog"; then
    pass "after $1 was destroyed, a new 'velmora /c' shows its dialog"
    "$XHELPER" close "$dialog"
    wait_exit "$VPID" 5 || { fail "the new dialog did not close"; kill "$VPID"; }
  else
    fail "after $1 was destroyed, a new 'velmora /c' shows no dialog (stderr: $(stderr_tail))"; kill "$VPID" 2>/dev/null
  fi
}

# x_shot FILE ID X Y W H: what the X screen shows of window ID, which must be at X,Y of size W x H
# (the picture is the screen), for expect_frame.
x_shot() {
  local at
  at=$("$XHELPER" geometry "$2")
  [ "$at" = "$3 $4 $5 $6 mapped" ] || { echo "window $2 is at '$at', not at the part it reports" >&2; return 1; }
  # Bounded: a server that stops answering makes a failed shot instead of a hanging test.
  timeout 20 "$XHELPER" shot "$1" "$3" "$4" "$5" "$6"
}

# The shared-memory segments that process $1 made, one "perms size" line each (perms in octal,
# as the kernel lists them: 1600 is 0600 marked for removal). Fails when the kernel's list
# cannot be read.
shm_segments_of() {
  [ -r /proc/sysvipc/shm ] || { echo "cannot read /proc/sysvipc/shm" >&2; return 1; }
  awk -v p="$1" 'NR > 1 && $5 == p { print $3, $4 }' /proc/sysvipc/shm
}
# The memfd images that process $1 maps (MIT-SHM's descriptor form), one line each.
memfd_images_of() {
  grep -F '/memfd:velmora-image' "/proc/$1/maps" 2>/dev/null | awk '{ print $5 }' | sort -u
}
# Whether the X server offers MIT-SHM 1.2, its descriptor form (Xvfb and Xephyr do).
fd_form_offered() {
  xdpyinfo -ext MIT-SHM 2>/dev/null | grep -Eq 'MIT-SHM version ([2-9]|1\.([2-9]|[1-9][0-9]))'
}
# expect_private_shm PID WHAT: the frames of PID go through shared memory that only its user can
# read or write: where the server offers MIT-SHM 1.2 (unless EXPECT_SHM=segments: memfd_create
# refused), memfd images handed to it and no System V segment (a process killed outright leaves
# nothing behind); else at least one segment, and every one with mode 0600.
expect_private_shm() {
  local segs bad images
  segs=$(shm_segments_of "$1") || { fail "$2: the segments cannot be listed"; return; }
  images=$(memfd_images_of "$1")
  if [ "${EXPECT_SHM:-}" != segments ] && fd_form_offered; then
    if [ -n "$images" ] && [ -z "$segs" ]; then
      pass "$2: its frames go through $(wc -l <<<"$images") memfd image(s) handed to the server, no System V segment"
    else
      fail "$2: on a server with MIT-SHM 1.2, memfd images '$(tr '\n' ' ' <<<"$images")' and segments '$(tr '\n' ' ' <<<"$segs")'"
    fi
    return
  fi
  [ -z "$images" ] || fail "$2: memfd images where the descriptor form is not to be used: $images"
  if [ -z "$segs" ]; then fail "$2: no shared-memory segment (MIT-SHM is not used)"; return; fi
  bad=$(awk '{ m = 0; n = length($1); for (i = 1; i <= n; i++) m = m * 8 + substr($1, i, 1);
               if (m % 512 != 384) print $1 }' <<<"$segs")
  [ -z "$bad" ] && pass "$2: its $(wc -l <<<"$segs") shared-memory segment(s) have mode 0600" \
    || fail "$2: shared-memory segments with modes $(tr '\n' ' ' <<<"$bad")(not 0600)"
}
