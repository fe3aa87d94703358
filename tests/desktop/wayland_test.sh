#!/usr/bin/env bash
# The full-screen saver as a native Wayland client, on a headless sway with two outputs: what
# each output shows, keys, one instance per session (with the X11 programs through Xwayland
# too), outputs coming and going, and the other modes without an X display.
SUITE="wayland desktop tests"
set -u
: "${VELMORA:?}" "${VELMORA_RENDER:?}" "${LIT_MATCH:?}"
. "$(dirname "$0")/sway-lib.sh"
sway_check || exit $?

tmp=$(mktemp -d)
chmod 0755 "$tmp"
failures=0
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  stop_sway
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "  FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "  ok: $*"; }

start_sway 1920x1080 1280x1024 || { echo "$SUITE: FAILED: no headless sway" >&2; exit 1; }
LAYOUT=3200x1080
# The compositor's own background, magenta where no client covers it.
sway_msg output '*' bg '#FF00FF' solid_color >/dev/null
sleep 0.5

# Clients run as the session's user, as an idle daemon would start them: the session's lock
# lives in its runtime directory.
as_user() {
  local env=(env -u DISPLAY XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY")
  if [ "$(id -u)" = 0 ]; then
    local user=${SWAY_USER:-nobody}
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "${env[@]}" "$@"
  else
    "${env[@]}" "$@"
  fi
}
start_saver() {  # start_saver ARGS...; sets VPID
  as_user "$VELMORA" "$@" 2>>"$tmp/stderr" &
  VPID=$!
  pids+=("$VPID")
}
# How many fullscreen views titled Velmora_Main sway shows, and on which outputs.
saver_views() {
  sway_msg -t get_tree -r | tr -d '\n ' | grep -o '"name":"Velmora_Main"[^}]*' |
    grep -c '"fullscreen_mode":1'
}
wait_views() {  # wait_views N: up to 5 s for N saver views
  local i
  for i in $(seq 1 50); do
    [ "$(saver_views)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_exit() {  # wait_exit PID SECONDS; sets EXIT_STATUS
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
expect_ends() {  # expect_ends WHAT
  if wait_exit "$VPID" 5; then
    [ "$EXIT_STATUS" -eq 0 ] && pass "$1 ends it with status 0" || fail "$1: status $EXIT_STATUS"
    wait_views 0 || fail "$1 left saver views behind"
  else
    fail "$1 did not end it"
    kill "$VPID" 2>/dev/null
  fi
}
magenta() { "$LIT_MATCH" count "$1" FF00FF; }  # pixels of the compositor's background
# Frames of the whole layout as the headless backend draws them, fifty at a time as needed.
frames_upto=0
match_frame() {  # match_frame SHOT X Y: sets MATCH ("FILE DIFFERING"); status 0 when exact
  local from
  for from in 1 51 101 151 201 251; do
    if [ "$frames_upto" -lt $((from + 49)) ]; then
      "$VELMORA_RENDER" frames --size "$LAYOUT" --frames "$from-$((from + 49))" --out "$tmp/frames" \
        >/dev/null || { MATCH="velmora-render failed"; return 1; }
      frames_upto=$((from + 49))
    fi
    MATCH=$("$LIT_MATCH" "$tmp/frames" "$1" "$2" "$3") && return 0
  done
  return 1
}
mkdir -p "$tmp/frames"

echo "== before the saver: the background shows"
sway_shot HEADLESS-1 "$tmp/empty.png"
[ "$(magenta "$tmp/empty.png")" -gt 0 ] && pass "the background is magenta" || fail "no background to look for"

echo "== the saver on both outputs"
start_saver /s
if wait_views 2; then pass "a fullscreen view on each output"; else fail "saver views: $(saver_views)"; fi
sleep 0.3
sway_shot HEADLESS-1 "$tmp/one.png"
sway_shot HEADLESS-2 "$tmp/two.png"
if match_frame "$tmp/one.png" 0 0; then pass "HEADLESS-1 shows its part of a frame ($MATCH)"; else fail "HEADLESS-1 is no frame's part: nearest $MATCH"; fi
if match_frame "$tmp/two.png" 1920 0; then pass "HEADLESS-2 shows its part of a frame ($MATCH)"; else fail "HEADLESS-2 is no frame's part: nearest $MATCH"; fi
sleep 0.3
sway_shot HEADLESS-2 "$tmp/two-later.png"
if ! cmp -s "$tmp/two.png" "$tmp/two-later.png"; then pass "animates"; else fail "the picture stands still"; fi
for f in one two two-later; do
  m=$(magenta "$tmp/$f.png")
  [ "$m" = 0 ] && pass "$f.png: nothing of the background" || fail "$f.png: $m pixels of background"
done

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
sway_msg create_output >/dev/null
third=$(sway_msg -t get_outputs -r | grep -o '"name": "HEADLESS-[0-9]*"' | cut -d'"' -f4 | sort | tail -n 1)
sway_msg output "$third" resolution 1024x768 position 3200 0 >/dev/null
if wait_views 3; then pass "an output added is covered"; else fail "views after adding an output: $(saver_views)"; fi
sleep 0.5
sway_shot "$third" "$tmp/three.png"
m=$(magenta "$tmp/three.png")
[ "$m" = 0 ] && pass "nothing of the background on the new output" || fail "$m pixels of background on the new output"
# Newer sway unplugs a headless output; sway 1.7 can neither unplug nor disable one (its commit
# fails), so there the case cannot be tried.
sway_msg output "$third" unplug 2>/dev/null | grep -q '"success": true' ||
  sway_msg output "$third" disable >/dev/null
sleep 0.5
if sway_msg -t get_outputs -r | tr -d '\n ' | grep -q "\"name\":\"$third\",[^}]*\"active\":true"; then
  echo "  skipped: this sway cannot take a headless output away ($(sway --version))"
elif wait_views 2; then
  pass "an output taken away is dropped"
else
  fail "views after removing an output: $(saver_views)"
fi
kill -0 "$VPID" 2>/dev/null && pass "the saver runs on" || fail "the saver ended with the outputs' changes"
sway_key y
expect_ends "a key after outputs changed"

echo "== the other modes need an X display"
xss=$(dirname "$VELMORA")/../host/velmora-xss
for mode in /c "/p 0" "/p 123" xss; do
  if [ "$mode" = xss ]; then
    as_user "$xss" --root >/dev/null 2>"$tmp/err"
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

echo
if [ "$failures" -ne 0 ]; then
  echo "$SUITE: $failures FAILED"
  exit 1
fi
echo "$SUITE: all passed"
