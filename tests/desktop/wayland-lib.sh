# Shared by the tests of the native Wayland saver: a headless compositor with two outputs, 1920 x
# 1080 and 1280 x 1024 side by side (sway, sway-lib.sh; labwc, labwc-lib.sh, where the script
# sets WL_COMPOSITOR=labwc), clients run as the session's user, and looking at the saver's views.
# Needs VELMORA, VELMORA_XSS, PIXELS and VELMORA_RENDER.
set -u
: "${VELMORA:?}" "${VELMORA_XSS:?}" "${PIXELS:?}" "${VELMORA_RENDER:?}"
. "$(dirname "${BASH_SOURCE[0]}")/report-lib.sh"
WL_COMPOSITOR=${WL_COMPOSITOR:-sway}
if [ "$WL_COMPOSITOR" = labwc ]; then
  . "$(dirname "${BASH_SOURCE[0]}")/labwc-lib.sh"
  labwc_check || exit $?
  SESSION_USER=${LABWC_USER:-nobody}
else
  . "$(dirname "${BASH_SOURCE[0]}")/sway-lib.sh"
  sway_check || exit $?
  SESSION_USER=${SWAY_USER:-nobody}
fi

suite_tmp
suite_cleanup() { "stop_$WL_COMPOSITOR"; }
chmod 0755 "$tmp"

"start_$WL_COMPOSITOR" 1920x1080 1280x1024 || { echo "$SUITE: FAILED: no headless $WL_COMPOSITOR" >&2; exit 1; }

# Clients run as the session's user, as an idle daemon would start them: the session's lock
# lives in its runtime directory. They start in / : the caller's directory may be closed to them.
as_user() {
  local env=(env -u DISPLAY XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY")
  if [ "$(id -u)" = 0 ]; then
    local user=$SESSION_USER
    (cd / && exec setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "${env[@]}" "$@")
  else
    "${env[@]}" "$@"
  fi
}
# The build tree may be closed to that user (a clone in root's 0700 home): it runs copies of the
# programs, and reads the sanitizers' suppressions, from our directory, which it can reach.
if [ "$(id -u)" = 0 ]; then
  mkdir "$tmp/bin"
  cp "$VELMORA" "$VELMORA_XSS" "$tmp/bin/" || { echo "$SUITE: FAILED: cannot copy the programs to $tmp/bin" >&2; exit 1; }
  chmod 0755 "$tmp/bin" "$tmp/bin/"*
  VELMORA=$tmp/bin/$(basename "$VELMORA") VELMORA_XSS=$tmp/bin/$(basename "$VELMORA_XSS")
  supp=$(sed -n 's/.*suppressions=\([^:]*\).*/\1/p' <<<"${LSAN_OPTIONS:-}")
  if [ -n "$supp" ]; then
    cp "$supp" "$tmp/lsan.supp" && chmod 0644 "$tmp/lsan.supp"
    export LSAN_OPTIONS=${LSAN_OPTIONS//$supp/$tmp/lsan.supp}
  fi
  as_user test -x "$VELMORA" || {
    echo "$SUITE: FAILED: user $SESSION_USER cannot run $VELMORA; set TMPDIR to a directory it can reach" >&2
    exit 1
  }
fi
# [HOLD=H] start_saver ARGS...: the saver as the session's user, with a frame report of its own
# (which that user writes) and the hold if one is set; sets VPID and REPORT.
start_saver() {
  new_report
  [ "$(id -u)" != 0 ] || chown "$SESSION_USER" "$REPORT"
  as_user env VELMORA_FRAME_REPORT="$REPORT" ${HOLD:+VELMORA_HOLD_FRAME="$HOLD"} "$VELMORA" "$@" 2>>"$tmp/stderr" &
  VPID=$!
  pids+=("$VPID")
}
if [ "$WL_COMPOSITOR" = sway ]; then
  # How many fullscreen views titled Velmora_Main sway shows, and on which outputs.
  saver_views() {
    sway_msg -t get_tree -r | tr -d '\n ' | grep -o '"name":"Velmora_Main"[^}]*' |
      grep -c '"fullscreen_mode":1'
  }
  wait_views() {  # wait_views N [SECONDS]: up to 5 s (or SECONDS) for N saver views
    local want=$1
    wait_until "${2:-5}" eval '[ "$(saver_views)" = "$want" ]'
  }
  left_behind() { wait_views 0 || echo "saver views"; }
fi
# last_frame_on ID: the number of the frame the report names last for output ID (0: none).
last_frame_on() { report_lines | awk -v id="$1" '$1 == "frame" && $3 == id { n = $2 } END { print n + 0 }'; }
# wait_shown ID...: waits up to 10 s until each of these outputs has shown a frame (the first
# one a compositor reports on an output may be the second or third); fails loudly if not.
wait_shown() {
  local id
  for id in "$@"; do
    wait_until 10 eval '[ "$(last_frame_on "$id")" -gt 0 ]' ||
      { fail "$id shows no frame: the report ends '$(tail -n 2 "$REPORT" | tr '\n' ';')'"; return 1; }
  done
}
# expect_goes_on OFF ON WHAT: while output OFF shows no frames (powered off, hidden), output ON goes
# on at its pace: within 10 s it is 60 frames past the last frame OFF showed (two outputs that
# wait for each other stay a frame or two apart).
expect_goes_on() {
  local off=$1 on=$2
  if wait_until 10 eval '[ "$(last_frame_on "$on")" -ge $(($(last_frame_on "$off") + 60)) ]'; then
    pass "$3: with $off showing no frames, $on goes on (frame $(last_frame_on "$on"), $off still at $(last_frame_on "$off"))"
  else
    fail "$3: with $off showing no frames, $on stands still too: frames $(last_frame_on "$on") and $(last_frame_on "$off")"
  fi
}
# expect_back OUTPUT OTHER WHAT: OUTPUT, showing frames again, catches up: within 10 s it shows the
# frame OTHER showed when it came back, or a later one.
expect_back() {
  local back=$1 other=$2 at
  at=$(last_frame_on "$other")
  if wait_until 10 eval '[ "$(last_frame_on "$back")" -ge "$at" ]'; then
    pass "$3: $back shows frames again (frame $(last_frame_on "$back"), $other was at $at)"
  else
    fail "$3: $back shows no frames again: still at $(last_frame_on "$back"), $other at $(last_frame_on "$other")"
  fi
}
# program_pid: the program start_saver started ($VPID is the shell that runs it as the user).
program_pid() {
  local p=$VPID c
  while c=$(pgrep -P "$p" | head -n 1) && [ -n "$c" ]; do p=$c; done
  echo "$p"
}
# pictures PID: how many pictures of the saver's window process PID holds in shared memory.
pictures() { ls -l "/proc/$1/fd" 2>/dev/null | grep -c 'memfd:velmora-frame'; }
# expect_small PID WHAT: the memory process PID has used at its peak (resident, so that the
# sanitizers' reserved address space does not count) is below 1 GB: pictures of the outputs'
# pixels, not of the space between them.
expect_small() {
  local peak
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  if [ -n "$peak" ] && [ "$peak" -lt 1048576 ]; then
    pass "$2: at most $((peak / 1024)) MB resident"
  else
    fail "$2: ${peak:-?} kB resident at its peak"
  fi
}
# wl_shot FILE ID X Y W H: what output ID shows, for expect_frame.
wl_shot() { timeout 20 grim -o "$2" "$1"; }
# expect_first_frames WHAT LAYOUT STARTS END...: the saver started STARTS times, held at frame 1
# (by start_first_frame WHAT, or directly), each time shows on both outputs exactly frame 1 as
# soon as the report names it there, with nothing of the desktop left: the compositor may place
# a view and size it on the way, and a frame counts as shown only once the view covers its
# output. END (a command) ends each start.
expect_first_frames() {
  local what=$1 layout=$2 starts=$3 run
  shift 3
  for ((run = 1; run <= starts; run++)); do
    if [ "$(type -t start_first_frame)" = function ]; then
      start_first_frame "$what"
    else
      HOLD=1 start_saver /s --seed 1111
    fi
    expect_frame "$what, start $run: frame 1" "$layout" 1111 1 2 wl_shot
    "$@"
  done
}
finish_checks() {
  # A sanitizer's report (the sanitize build) is a failure even when the run went on.
  local report="runtime error|AddressSanitizer|LeakSanitizer"
  if grep -qE "$report" "$tmp/stderr" 2>/dev/null; then
    grep -E "$report" "$tmp/stderr" | head -n 3
    fail "the saver reported errors on stderr"
  fi
}
# private_bus session|system: a D-Bus bus of the tests' own that every user may reach and own
# names on (stand-ins for GNOME's idle monitor, logind); sets BUS to its address.
private_bus() {
  mkdir -p "$tmp/bus" && chmod 0755 "$tmp/bus"
  cat >"$tmp/bus/$1.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$1</type>
  <listen>unix:path=$tmp/bus/socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$tmp/bus/$1.conf" --nofork --nopidfile 2>>"$tmp/stderr" &
  pids+=("$!")
  wait_until 5 test -S "$tmp/bus/socket" || return 1
  chmod 0777 "$tmp/bus/socket"
  BUS=unix:path=$tmp/bus/socket
}
