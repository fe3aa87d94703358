# Shared by the locker's tests (lock_*_test.sh): a headless sway (or labwc, LOCK_COMPOSITOR) with two
# outputs (wayland-lib.sh) whose clients run as a test user with a password of its own, and
# the locker's helpers: starting it, typing, waiting for its end, looking at the outputs, and
# vinput's devices. Set SUITE before sourcing.
#
# It makes a user, so it runs only where that is harmless: as root in the Debian 13 root that
# scripts/test-debian13 makes (VELMORA_LOCK_ROOT=1 there). Elsewhere the suite says it was
# skipped and why (skip); VELMORA_REQUIRE_LOCK=1 makes a skip a failure. With a sway that lacks
# ext-session-lock-v1 (Debian 12's 1.7) has_protocol is 0 and no user is made: the caller checks
# that the locker refuses to start there, and skips the rest.
set -u
: "${VELMORA:?}" "${PIXELS:?}"
. "$(dirname "${BASH_SOURCE[0]}")/report-lib.sh"
skip() {
  if [ -n "${VELMORA_REQUIRE_LOCK:-}" ]; then echo "$SUITE: FAILED: cannot run: $1" >&2; exit 1; fi
  echo "$SUITE: skipped: $1" >&2
  exit 77
}
# The compositor: sway (the default), or labwc (LOCK_COMPOSITOR=labwc, Debian 13's has the
# protocol).
LOCK_COMPOSITOR=${LOCK_COMPOSITOR:-sway}
has_protocol=1
if [ "$LOCK_COMPOSITOR" = labwc ]; then
  . "$(dirname "${BASH_SOURCE[0]}")/labwc-lib.sh"
  labwc_check || exit $?
else
  command -v sway >/dev/null || skip "sway is missing (scripts/setup installs it)"
  sway_version=$(sway --version | grep -o '[0-9][0-9.]*' | head -n 1)
  # ext-session-lock-v1 came with sway 1.8.
  [ "$(printf '%s\n1.8\n' "$sway_version" | sort -V | head -n 1)" = 1.8 ] || has_protocol=0
fi

user=nobody
password=""
if [ "$has_protocol" = 1 ]; then
  [ "$(id -u)" = 0 ] && [ -n "${VELMORA_LOCK_ROOT:-}" ] ||
    skip "needs a test user with a password, made as root in a throw-away Debian 13 root (scripts/test runs it there through scripts/test-debian13)"
  user=velmora-locktest
  id "$user" >/dev/null 2>&1 || useradd -m -s /bin/bash "$user" || skip "useradd failed"
  # Not ASCII: typed through the compositor's keymap.
  secret=$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')  # what no output may hold
  password="pässwörd-$secret"
  printf '%s:%s\n' "$user" "$password" | chpasswd || skip "chpasswd failed"
  # As on a booted system, root's: an Xwayland of the test user would make it the user's, and
  # other users' Xwayland would refuse it afterwards.
  install -d -m 1777 -o root -g root /tmp/.X11-unix
  # The service as cmake --install puts it.
  [ -e /etc/pam.d/velmora ] || cp "$(dirname "${BASH_SOURCE[0]}")/../../packaging/pam/velmora" /etc/pam.d/velmora
fi
export SWAY_USER=$user LABWC_USER=$user
WL_COMPOSITOR=$LOCK_COMPOSITOR
. "$(dirname "${BASH_SOURCE[0]}")/wayland-lib.sh"
# The compositor's own background, magenta where no client covers it.
[ "$LOCK_COMPOSITOR" != sway ] || sway_msg output '*' bg '#FF00FF' solid_color >/dev/null
LAYOUT=3200x1080
colour_count() {  # colour_count FILE RRGGBB: how many pixels have that colour
  local all
  all=$("$PIXELS" unlike "$1" 0 0 99999 99999 1000000)
  echo $((all - $("$PIXELS" unlike "$1" 0 0 99999 99999 "$2")))
}
red() { colour_count "$1" FF0000; }  # sway's colour for a lock whose locker died
magenta() { colour_count "$1" FF00FF; }
# The filter runs as the user too: a copy it can reach, as wayland-lib makes of the programs.
if [ "$(id -u)" = 0 ] && [ -x "${WL_FILTER:-}" ]; then
  cp "$WL_FILTER" "$tmp/bin/" && chmod 0755 "$tmp/bin/wl_filter" && WL_FILTER=$tmp/bin/wl_filter
fi
set_password() {  # set_password NEW: the test user's password becomes NEW
  password=$1
  printf '%s:%s\n' "$user" "$password" | chpasswd || fail "chpasswd failed"
}

# The locker that holds the session's locker lock file (the daemon's pid after --daemonize).
locker_pid() {
  local p
  for p in /proc/[0-9]*; do
    if ls -l "$p/fd" 2>/dev/null | grep -q "$XDG_RUNTIME_DIR/velmora-locker.lock"; then
      echo "${p#/proc/}"
      return 0
    fi
  done
  return 1
}
# Every locker of this run, whatever lock file it holds or not: the processes of our copy of
# the program whose parent is not one too (that is the password checker).
lockers() {
  local p parent
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$VELMORA" ] || continue
    parent=$(awk '$1 == "PPid:" { print $2 }' "$p/status" 2>/dev/null)
    [ "$(readlink "/proc/$parent/exe" 2>/dev/null)" = "$VELMORA" ] || echo "${p#/proc/}"
  done
}
# Escape first: whatever was typed before goes.
# One wtype for all of it: each starts a keyboard of its own, and the first keys after a new
# keyboard's keymap can be lost.
type_password() { wtype -s 300 -k Escape "$1" -k Return; }
# lock_daemon ARGS...: velmora --lock --daemonize ARGS (with LOCK_AS set, under that limit of
# its address space, in bytes); sets LOCKER.
lock_daemon() {
  # A locker a failed case left behind is unlocked first, so that it fails no other case.
  local left
  left=$(locker_pid) && { type_password "$password"; gone "$left" 10 || kill -KILL "$left"; }
  as_user env ${VELMORA_FRAME_REPORT:+VELMORA_FRAME_REPORT=$VELMORA_FRAME_REPORT} \
    ${VELMORA_HOLD_FRAME:+VELMORA_HOLD_FRAME=$VELMORA_HOLD_FRAME} \
    ${LOCK_AS:+prlimit --as="$LOCK_AS" --} \
    "$VELMORA" --lock --daemonize "$@" >>"$tmp/out" 2>>"$tmp/stderr" &
  # It returns once the session is locked: a locker that never gets there fails the case.
  local starter=$!
  if wait_exit "$starter" 30; then
    DAEMON_STATUS=$EXIT_STATUS
  else
    kill "$starter" 2>/dev/null
    DAEMON_STATUS="none (still waiting for the lock after 30 s)"
  fi
  LOCKER=$(locker_pid)
}
shots() {  # shots NAME: both outputs' pictures
  sway_shot HEADLESS-1 "$tmp/$1-1.png"
  sway_shot HEADLESS-2 "$tmp/$1-2.png"
}
# held_lock HOLD ARGS...: velmora --lock --daemonize ARGS with a frame report of its own, held
# at frame HOLD; sets LOCKER, and VPID to it for expect_frame.
held_lock() {
  local hold=$1
  shift
  new_report
  chown "$user" "$REPORT"
  VELMORA_FRAME_REPORT=$REPORT VELMORA_HOLD_FRAME=$hold lock_daemon "$@"
  VPID=${LOCKER:-0}
}
expect_unlock() { expect_exit "$1: unlocked" "$VPID" 10 0; }  # expect_unlock WHAT: $VPID ends, 0
unlocked() {  # unlocked WHAT: the desktop shows again
  sway_shot HEADLESS-1 "$tmp/u.png"
  [ "$(magenta "$tmp/u.png")" -gt 100000 ] && pass "$1: the desktop shows again" || fail "$1: the desktop does not show"
}

# start_vinput: input devices that stay (vinput): a pointer, and a keyboard of a layout of the
# caller's choosing (device "keyboard LAYOUT"); sets vinput_fd (empty without VINPUT) and
# defines device.
start_vinput() {
  vinput_fd=
  [ -x "${VINPUT:-}" ] || return 0
  rm -f "$tmp/vi.in"
  mkfifo "$tmp/vi.in"
  "$VINPUT" <"$tmp/vi.in" >"$tmp/vi.out" 2>>"$tmp/stderr" &
  pids+=("$!")
  exec {vinput_fd}>"$tmp/vi.in"
  answers=1
}
device() {  # device COMMAND: vinput does it; returns once the compositor has it
  echo "$1" >&"$vinput_fd"
  answers=$((answers + 1))
  local i
  for i in $(seq 1 50); do [ "$(grep -c '' "$tmp/vi.out")" -ge "$answers" ] && break; sleep 0.1; done
  [ "$(tail -n 1 "$tmp/vi.out")" = ok ] || { fail "vinput could not do '$1'"; return 1; }
  sleep 0.3  # and the locker's next pass, which runs the event
}
checker_of() { pgrep -P "$1" | head -n 1; }  # checker_of LOCKER: its password checker's pid
# What the locker's prompt says, from its frame report's "prompt TEXT" lines since report_mark.
prompt_said() { report_lines | grep -qxF "prompt $1"; }  # prompt_said TEXT
prompt_lines() { report_lines | sed -n 's/^prompt \{0,1\}//p' | tr '\n' '|'; }
wait_prompt() { wait_until "${2:-10}" prompt_said "$1"; }  # wait_prompt TEXT [SECONDS]
# The latest text output $1's prompt shows since the mark ("hidden" while it is hidden).
shows_of() {
  report_lines | awk -v id="$1" '$1 == "shows" && $2 == id { sub(/^shows [^ ]+ /, ""); l = $0 } END { print l }'
}
# expect_prompt WHAT ARGS...: on each output the prompt's box, centred, is exactly what
# `velmora-render prompt ARGS` draws ("Password:", or "Wrong password" with --wrong 1; no cell
# lit; the bottom line ARGS give).
expect_prompt() {
  local what=$1 out w h got
  shift
  "$VELMORA_RENDER" prompt "$@" --out "$tmp/prompt.png" || { fail "$what: velmora-render drew no prompt"; return 1; }
  for out in "HEADLESS-1 1920 1080" "HEADLESS-2 1280 1024"; do
    read -r out w h <<<"$out"
    sway_shot "$out" "$tmp/prompt-$out.png"
    if got=$("$PIXELS" compare "$tmp/prompt-$out.png" $(((w - 280) / 2)) $(((h - 84) / 2)) 280 84 "$tmp/prompt.png"); then
      pass "$what: $out's prompt is exactly velmora-render's ($*)"
    else
      fail "$what: $out's prompt is not velmora-render's ($*): $got"
      cp "$tmp/prompt-$out.png" "${FAILED_SHOTS:-$PWD}/lock_keys_test-$out.png" 2>/dev/null
    fi
  done
}
unlocks() {  # unlocks WHAT: the right password ends the locker $LOCKER
  [ -n "${LOCKER:-}" ] || { fail "$1: no locker runs"; return 1; }
  type_password "$password"
  gone "$LOCKER" 10 && pass "$1: the right password unlocks" || fail "$1: the right password did not unlock"
}
