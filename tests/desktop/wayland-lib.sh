# Shared by the tests of the native Wayland saver: a headless sway (sway-lib.sh) with two outputs,
# clients run as the session's user, and looking at the saver's views.
# Needs VELMORA, VELMORA_XSS, PIXELS and VELMORA_RENDER.
set -u
: "${VELMORA:?}" "${VELMORA_XSS:?}" "${PIXELS:?}" "${VELMORA_RENDER:?}"
. "$(dirname "${BASH_SOURCE[0]}")/report-lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/sway-lib.sh"
sway_check || exit $?

suite_tmp
suite_cleanup() { stop_sway; }
chmod 0755 "$tmp"

start_sway 1920x1080 1280x1024 || { echo "$SUITE: FAILED: no headless sway" >&2; exit 1; }

# Clients run as the session's user, as an idle daemon would start them: the session's lock
# lives in its runtime directory. They start in / : the caller's directory may be closed to them.
as_user() {
  local env=(env -u DISPLAY XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY")
  if [ "$(id -u)" = 0 ]; then
    local user=${SWAY_USER:-nobody}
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
    echo "$SUITE: FAILED: user ${SWAY_USER:-nobody} cannot run $VELMORA; set TMPDIR to a directory it can reach" >&2
    exit 1
  }
fi
# [HOLD=H] start_saver ARGS...: the saver as the session's user, with a frame report of its own
# (which that user writes) and the hold if one is set; sets VPID and REPORT.
start_saver() {
  new_report
  [ "$(id -u)" != 0 ] || chown "${SWAY_USER:-nobody}" "$REPORT"
  as_user env VELMORA_FRAME_REPORT="$REPORT" ${HOLD:+VELMORA_HOLD_FRAME="$HOLD"} "$VELMORA" "$@" 2>>"$tmp/stderr" &
  VPID=$!
  pids+=("$VPID")
}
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
# wl_shot FILE ID X Y W H: what output ID shows, for expect_frame.
wl_shot() { sway_shot "$2" "$1"; }
finish_checks() {
  # A sanitizer's report (the sanitize build) is a failure even when the run went on.
  local report="runtime error|AddressSanitizer|LeakSanitizer"
  if grep -qE "$report" "$tmp/stderr" 2>/dev/null; then
    grep -E "$report" "$tmp/stderr" | head -n 3
    fail "the saver reported errors on stderr"
  fi
}
