# Shared by the tests of velmora --idle on a compositor of lock-lib.sh's (sway, labwc): the
# watcher started as the session's user with a frame report its children inherit, its end, and
# the stand-in logind on a system bus of the test's own. Source after lock-lib.sh; set
# helper_fds to the descriptors of pipes to test clients the watcher must not hold.
: "${FAKE_LOGIND:?}"
helper_fds=()

# user_exec CMD...: the shell becomes CMD as the session's user (as as_user does in a child), so
# that a background job's pid is the program itself.
user_exec() {
  local env=(env -u DISPLAY XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY")
  cd / || exit 1
  [ "$(id -u)" != 0 ] || exec setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "${env[@]}" "$@"
  exec "${env[@]}" "$@"
}
# [HOLD=H] idle_start ARGS...: velmora --idle ARGS as the session's user, its stderr in
# $tmp/stderr (which finish_checks reads for the sanitizers' reports), with a fresh frame report
# (and HOLD) that the children it starts inherit, and the stand-in logind's bus where BUS is
# set; sets IDLE (and VPID to it, for wait_frame). It holds none of the pipes to our test
# clients.
idle_start() {
  new_report
  [ "$(id -u)" != 0 ] || chown "$user" "$REPORT"
  (
    for fd in "${helper_fds[@]}"; do eval "exec $fd>&-"; done
    user_exec env VELMORA_FRAME_REPORT="$REPORT" ${HOLD:+VELMORA_HOLD_FRAME="$HOLD"} \
      ${BUS:+DBUS_SYSTEM_BUS_ADDRESS="$BUS"} "$VELMORA" --idle "$@" 2>>"$tmp/stderr"
  ) &
  IDLE=$!
  VPID=$IDLE
  pids+=("$IDLE")
}
# idle_stop [WHAT]: SIGTERM ends the watcher with status 0 (and a saver it runs).
idle_stop() {
  kill -TERM "$IDLE" 2>/dev/null
  expect_exit "${1:-SIGTERM}" "$IDLE" 5 0
}

# start_logind SHOT: the stand-in logind on a system bus of our own (BUS), which the user's
# watcher reaches; at each release of an inhibitor it runs SHOT (a command with the release's
# number in $RELEASE). Sets logind_fd, its commands (sleep, wake); inhibits counts the delay
# inhibitors taken.
start_logind() {
  private_bus system || fail "no private bus"
  rm -f "$tmp/logind.in"
  mkfifo "$tmp/logind.in"
  DBUS_SYSTEM_BUS_ADDRESS=$BUS "$FAKE_LOGIND" --on-release "$1" \
    <"$tmp/logind.in" >"$tmp/logind.out" 2>>"$tmp/stderr" &
  pids+=("$!")
  exec {logind_fd}>"$tmp/logind.in"
  helper_fds+=("$logind_fd")
  wait_until 10 grep -q ready "$tmp/logind.out" || fail "the stand-in logind did not start: $(tail -n 3 "$tmp/stderr")"
}
inhibits() { grep -c '^inhibit sleep velmora delay$' "$tmp/logind.out"; }

# start_inhibitor: idle_inhibit as the session's user, a visible window holding an idle
# inhibitor; inhibit_fd is its input ("release" lets it go).
start_inhibitor() {
  rm -f "$tmp/inhibit.in"
  mkfifo "$tmp/inhibit.in"
  as_user "$IDLE_INHIBIT" <"$tmp/inhibit.in" >"$tmp/inhibit.out" 2>>"$tmp/stderr" &
  pids+=("$!")
  exec {inhibit_fd}>"$tmp/inhibit.in"
  helper_fds+=("$inhibit_fd")
  wait_until 10 grep -q held "$tmp/inhibit.out" && pass "the client holds an inhibitor" ||
    fail "the inhibitor client did not start: $(tail -n 5 "$tmp/stderr")"
}

# expect_inhibited KEY...: with start_inhibitor's window holding its inhibitor, a watcher (--idle
# 2) starts no saver in three idle periods; released, the saver starts after the idle time, and
# KEY (a command) ends it.
expect_inhibited() {
  local saver
  expect_no_saver "an inhibitor held"
  echo release >&"$inhibit_fd"
  wait_until 10 grep -q released "$tmp/inhibit.out" || fail "the client did not release its inhibitor"
  # (Its first frames may come before the outputs' layout settles: any frame will do.)
  wait_until 20 eval '[ "$(frame_lines)" -ge 2 ]' && pass "released: the saver starts after the idle time" ||
    fail "no saver after the inhibitor was released: $(tail -n 2 "$REPORT")"
  saver=$(children_of "$IDLE")
  "$@"
  gone "$saver" 5 || fail "the saver outlived a key"
}
