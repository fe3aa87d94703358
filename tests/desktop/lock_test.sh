#!/usr/bin/env bash
# velmora --lock on a headless sway with two outputs, as a test user with a password of its own:
# the wave on every output (compared with the headless backend's frames), wrong and right
# passwords, kill -9 and a take-over, an output added while locked, the grace period,
# --daemonize, a second start, not dumpable, no password in any output, a 10,000-character input,
# a keyboard without a keymap, an unlock while no output shows frames, a held key's repeats, and
# compositors or sessions that cannot be locked.
#
# It makes a user, so it runs only where that is harmless: as root in the Debian 13 root that
# scripts/test-debian13 makes (VELMORA_LOCK_ROOT=1 there). Elsewhere it says it was skipped and
# why; with a sway that lacks ext-session-lock-v1 (Debian 12's 1.7) it first checks that the
# locker refuses to start there. VELMORA_REQUIRE_LOCK=1 makes a skip a failure.
SUITE="lock desktop tests"
. "$(dirname "$0")/lock-lib.sh"

echo "== sessions that cannot be locked"
as_user env -u WAYLAND_DISPLAY DISPLAY=:99 "$VELMORA" --lock >/dev/null 2>"$tmp/err"
st=$?
[ "$st" = 1 ] && grep -q "xsecurelock" "$tmp/err" && pass "on X11: status 1, pointing to xsecurelock and the xscreensaver daemon" ||
  fail "on X11: status $st: $(cat "$tmp/err")"
for bad in "--grace" "--grace x" "--bogus"; do
  # shellcheck disable=SC2086
  as_user "$VELMORA" --lock $bad >/dev/null 2>"$tmp/err"
  st=$?
  [ "$st" = 1 ] && grep -q "Usage" "$tmp/err" && pass "--lock $bad: status 1 with the usage" || fail "--lock $bad: status $st"
done

no_protocol() {  # no_protocol WHAT COMMAND...: the locker refuses where it cannot lock
  local what=$1
  shift
  "$@" >/dev/null 2>"$tmp/err"
  local st=$?
  sway_shot HEADLESS-1 "$tmp/np.png"
  if [ "$st" = 1 ] && grep -q "ext-session-lock-v1" "$tmp/err" && [ "$(magenta "$tmp/np.png")" -gt 0 ]; then
    pass "$what: status 1, nothing locked, '$(head -c 90 "$tmp/err")...'"
  else
    fail "$what: status $st, $(magenta "$tmp/np.png") background pixels: $(cat "$tmp/err")"
  fi
}
if [ "$has_protocol" = 0 ]; then
  no_protocol "sway $sway_version (no ext-session-lock-v1)" as_user "$VELMORA" --lock
  [ "$failures" = 0 ] || finish
  skip "sway $sway_version has no ext-session-lock-v1 (only the refusal above could be tried; the lock tests run in the Debian 13 root)"
fi

echo "== locked: the wave, a wrong password, the right one"
new_report
chown "$user" "$REPORT"
as_user env VELMORA_FRAME_REPORT="$REPORT" "$VELMORA" --lock --seed 4321 >>"$tmp/out" 2>>"$tmp/stderr" &
VPID=$!
pids+=("$VPID")
locked=0
for i in $(seq 1 50); do
  shots first
  [ "$(magenta "$tmp/first-1.png")" = 0 ] && [ "$(magenta "$tmp/first-2.png")" = 0 ] && { locked=1; break; }
  sleep 0.2
done
[ "$locked" = 1 ] && pass "both outputs are covered" || fail "the outputs still show the desktop"
shots later
cmp -s "$tmp/first-1.png" "$tmp/later-1.png" && fail "the wave stands still" || pass "the wave moves"
type_password "wrong-$password"
sleep 0.1
shots checking
sleep 0.5
shots checking2
cmp -s "$tmp/checking-1.png" "$tmp/checking2-1.png" && fail "the wave stood still during the check" ||
  pass "the wave moves while PAM checks"
# Nothing typed during the check: no cell lit, the box exactly as velmora-render draws it.
wait_until 20 eval '[ "$(shows_of HEADLESS-1)" = "Wrong password" ] && [ "$(shows_of HEADLESS-2)" = "Wrong password" ]' ||
  fail "after a wrong password the outputs show '$(shows_of HEADLESS-1)', '$(shows_of HEADLESS-2)'"
expect_prompt "a wrong password: the prompt on both outputs" --wrong 1
kill -0 "$VPID" 2>/dev/null && pass "a wrong password leaves it locked" || fail "the locker ended after a wrong password"
shots wrong
[ "$(magenta "$tmp/wrong-1.png")" = 0 ] && pass "and the desktop stays hidden" || fail "the desktop shows after a wrong password"
type_password "$password"
expect_unlock "the right password"
unlocked "after the right password"

echo "== --daemonize, what the outputs show exactly, a second start, not dumpable"
# The frame report says when frame 40 is on each output; the locker then keeps showing it.
held_lock 40 --seed 100
[ "$DAEMON_STATUS" = 0 ] && [ -n "$LOCKER" ] && pass "--daemonize returns 0 once locked, the locker ($LOCKER) runs on" ||
  fail "--daemonize: status $DAEMON_STATUS, locker '$LOCKER'"
expect_frame "locked" "$LAYOUT" 100 40 2 wl_shot
# A second start does not lock again: the first confirms the lock (lock_grace_test.sh has the
# rest of what second starts do).
as_user "$VELMORA" --lock >/dev/null 2>"$tmp/second.err" &
second=$!
pids+=("$second")
expect_exit "a second --lock, once the first confirms the lock" "$second" 5 0 &&
  { [ ! -s "$tmp/second.err" ] || fail "a second --lock says: $(cat "$tmp/second.err")"; }
[ "$(locker_pid)" = "$LOCKER" ] && pass "the first locker runs on, the lock file's holder" || fail "the first locker went"
# A locker that does not see ours (another runtime directory, the same compositor): the
# compositor refuses it the lock (the protocol's finished), and it says so.
other=$(mktemp -d)
chown "$user" "$other"
chmod 0700 "$other"
as_user env XDG_RUNTIME_DIR="$other" WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" \
  "$VELMORA" --lock >/dev/null 2>"$tmp/third.err" &
third_locker=$!
pids+=("$third_locker")
expect_exit "a lock another locker holds" "$third_locker" 5 1 "locked already" "$tmp/third.err"
rm -rf "$other"
shots held
[ "$(magenta "$tmp/held-1.png")" = 0 ] && pass "the lock holds" || fail "the desktop shows after a second start"
checker=$(pgrep -P "${LOCKER:-0}" | head -n 1)
for p in "$LOCKER" "$checker"; do
  [ -n "$p" ] || { fail "no password checker process under the locker"; continue; }
  if as_user cat "/proc/$p/environ" >/dev/null 2>&1; then
    fail "the user's other processes can read /proc/$p/environ"
  else
    pass "process $p cannot be read by the user's other processes (not dumpable)"
  fi
  [ "$(stat -c %u "/proc/$p/mem")" = 0 ] && pass "its /proc entries belong to root, as a non-dumpable process's" || fail "/proc/$p/mem is the user's"
done
# The control: a process of the same user that is dumpable can be read.
as_user sleep 5 &
ctl=$!
sleep 0.2
as_user cat "/proc/$(pgrep -P "$ctl" | head -n 1 || echo "$ctl")/environ" >/dev/null 2>&1 ||
  as_user cat "/proc/$ctl/environ" >/dev/null 2>&1 && pass "(a dumpable process of the user can be read)" || fail "the control process cannot be read either"
kill "$ctl" 2>/dev/null

echo "== 10,000 characters"
wtype -s 300 "$(head -c 10000 /dev/zero | tr '\0' 'a')" -k Return
sleep 4
alive "$LOCKER" && pass "10,000 characters and Enter: still locked, no crash" || fail "the locker ended after 10,000 characters"
type_password "$password"
gone "$LOCKER" 10 && pass "the right password unlocks after it" || fail "the right password did not unlock after 10,000 characters"
unlocked "after the long input"

echo "== kill -9 and a take-over"
lock_daemon
first=$LOCKER
kill -KILL "$first"
gone "$first" 5
sleep 0.5
shots killed
[ "$(magenta "$tmp/killed-1.png")" = 0 ] && [ "$(red "$tmp/killed-1.png")" -gt 100000 ] &&
  pass "after kill -9 the session stays locked (sway's red)" || fail "after kill -9: $(magenta "$tmp/killed-1.png") desktop, $(red "$tmp/killed-1.png") red pixels"
held_lock 25 --seed 200
[ "$DAEMON_STATUS" = 0 ] && [ -n "$LOCKER" ] && pass "a new --lock takes the lock over" || fail "take-over: status $DAEMON_STATUS"
expect_frame "after the take-over" "$LAYOUT" 200 25 2 wl_shot
type_password "$password"
gone "$LOCKER" 10 && pass "and its password unlocks" || fail "no unlock after the take-over"
unlocked "after the take-over"

echo "== an output added while locked"
held_lock 20 --seed 300
expect_frame "two outputs" "$LAYOUT" 300 20 2 wl_shot
report_mark
sway_msg create_output >/dev/null
third=$(sway_msg -t get_outputs -r | grep -o '"name": "HEADLESS-[0-9]*"' | cut -d'"' -f4 | sort -V | tail -n 1)
sway_msg output "$third" resolution 1024x768 position 3200 0 >/dev/null
# The picture grows to the new layout; the held frame is drawn anew on all three.
expect_frame "an output added while locked" 4224x1080 300 20 3 wl_shot
type_password "$password"
gone "$LOCKER" 10 && pass "unlocked with three outputs" || fail "no unlock with three outputs"
sway_msg output "$third" unplug >/dev/null 2>&1 || sway_msg output "$third" disable >/dev/null
sleep 0.5

# Input devices that stay (vinput): a pointer, and a keyboard of a layout of our choosing.
start_vinput
echo "== the grace period"
lock_daemon --grace 30
sway_key x
gone "$LOCKER" 5 && pass "a key in the grace period unlocks" || fail "a key in the grace period did not unlock"
unlocked "after a key in the grace period"
# A pointer that stays (vinput): the locker binds it as the seat's pointer.
if [ -n "$vinput_fd" ]; then
  device "move 1 1"
  lock_daemon --grace 30
  device "move 0 5"  # the pointer comes onto the lock surface: where it is, not a movement
  device "move 0 100"
  alive "$LOCKER" && pass "a pointer movement along one axis does not unlock" || fail "a movement along one axis unlocked"
  device "move 40 30"
  gone "$LOCKER" 5 && pass "a movement in both coordinates unlocks" || fail "a pointer movement in the grace period did not unlock"
  lock_daemon --grace 30
  device "move 0 3"
  alive "$LOCKER" || fail "a movement along one axis unlocked"
  device "click"
  gone "$LOCKER" 5 && pass "a button in the grace period unlocks" || fail "a button in the grace period did not unlock"
else
  fail "no VINPUT: the pointer's grace is untested"
fi
lock_daemon --grace 1
sleep 2
sway_key x
sleep 0.5
alive "$LOCKER" && pass "after the grace period a key does not unlock" || fail "a key after the grace period unlocked"
type_password "$password"
gone "$LOCKER" 10 || fail "no unlock after the grace period"

echo "== a compositor without ext-session-lock-v1"
if [ -x "${WL_FILTER:-}" ]; then
  lock_daemon
  type_password "$password"
  gone "$LOCKER" 10 || fail "the last locker did not unlock"
  no_protocol "a compositor that hides it" as_user "$WL_FILTER" --hide ext_session_lock_manager_v1 -- "$VELMORA" --lock
else
  fail "no WL_FILTER to hide the protocol with"
fi

echo "== a keyboard without a keymap"
# The filter hands every keymap on as no_keymap; vinput's keyboard sends evdev codes in the German
# layout, which XKB_DEFAULT_LAYOUT names. The right password unlocks only if the locker reads the
# codes through that layout: in the us one, y, z and - are on other keys.
if [ -n "$vinput_fd" ] && [ -x "${WL_FILTER:-}" ]; then
  # From here on the password is ASCII: the us and German layouts both have its characters.
  password="lazy-$secret"
  printf '%s:%s\n' "$user" "$password" | chpasswd || fail "chpasswd failed"
  new_report
  chown "$user" "$REPORT"
  as_user env XKB_DEFAULT_LAYOUT=de VELMORA_FRAME_REPORT="$REPORT" VELMORA_HOLD_FRAME=15 \
    "$WL_FILTER" --no-keymap -- "$VELMORA" --lock --seed 500 >>"$tmp/out" 2>>"$tmp/stderr" &
  VPID=$!
  pids+=("$VPID")
  expect_frame "locked, its keyboard without a keymap" "$LAYOUT" 500 15 2 wl_shot
  # The pointer comes over the lock screen: hidden, the picture unchanged.
  device "move 20 20"
  expect_frame "the pointer over it" "$LAYOUT" 500 15 2 wl_shot
  device "keyboard de"
  device "key Escape"
  device "type ${password}x"
  device "key BackSpace"
  device "key Return"
  expect_unlock "no keymap, the password's codes read through the default layout"
  unlocked "after a keyboard without a keymap"

  echo "== no output showing frames: the right password unlocks at once"
  # The filter holds back the compositor's frame callbacks, as when every output is off: the
  # locker draws nothing and waits, yet the check's answer must still end it.
  new_report
  : >"$tmp/holds"
  chown "$user" "$REPORT" "$tmp/holds"
  as_user env VELMORA_FRAME_REPORT="$REPORT" "$WL_FILTER" --hold-frames "$tmp/holds" -- \
    "$VELMORA" --lock >>"$tmp/out" 2>>"$tmp/stderr" &
  VPID=$!
  pids+=("$VPID")
  wait_frame 1 2
  # $VPID is the shell that runs it as the user, the filter its child: the user's other filters
  # are not this one (nor are those of another test run on the machine, whose test user may
  # have the same uid in a root of its own).
  filter=$(pgrep -P "$VPID" -x wl_filter | head -n 1)
  kill -USR2 "${filter:-0}"
  wait_until 5 grep -qs holding "$tmp/holds" || fail "the filter did not hold the frames back"
  sleep 0.2  # two frames' time: every output counts as showing none
  shown=$(frame_lines)
  # vinput's keyboard was there before this locker started: its keymap comes once, when the
  # locker binds the keyboard (wtype's keyboards, new each time, send theirs with the keys).
  device "key Escape"
  device "type $password"
  device "key Return"
  expect_unlock "no frames asked for, the right password"
  [ "$(frame_lines)" -le $((shown + 2)) ] && pass "and meanwhile no frames were shown" ||
    fail "frames were reported while none were asked for: $shown, then $(frame_lines)"
  unlocked "after a wait without frames"

  echo "== a held key repeats"
  # Backspace held for 2 s (sway repeats 25 times a second after 600 ms) deletes every one of the
  # 7 characters typed before it: only then does the password typed after it unlock.
  lock_daemon
  device "key Escape"
  device "type garbage"
  device "press BackSpace"
  sleep 2
  device "release BackSpace"
  device "type $password"
  device "key Return"
  gone "$LOCKER" 10 && pass "a held Backspace repeats: the password typed after it unlocks" ||
    fail "a held Backspace did not delete what was typed before it"
  unlocked "after a held Backspace"
else
  fail "no VINPUT or WL_FILTER: a keyboard without a keymap, a wait without frames and repeats are untested"
fi

echo "== no password in any output"
leaked=0
for f in "$tmp/out" "$tmp/stderr" "$SWAY_RUNTIME/log"; do
  [ -e "$f" ] && grep -qF "$secret" "$f" && { leaked=1; fail "the password appears in $(basename "$f")"; }
done
[ "$leaked" = 0 ] && pass "the password is in no output of the locker or the compositor"
finish
