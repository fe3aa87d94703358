#!/usr/bin/env bash
# velmora --lock's password check through PAM, on a headless sway as a test user: checks that
# hang (a module that waits for ever, a stopped checker) given up by Escape and after 30 s, a
# checker that died while idle, the conversation (a module that asks twice, asks for echoed
# input, passes although asked in vain, sends texts; pam_faillock's lock), a missing or broken
# /etc/pam.d/velmora, and the empty password (an account without one, stray Enters). The prompt's
# line is read from the frame report's "prompt TEXT" lines; the tests' own PAM module
# (PAM_TEST_MODULE, tests/lock/pam_test_module.cpp) is configured by its arguments in the
# service file, which is swapped for each case and restored at the end.
#
# Like lock_test.sh it makes a user and changes /etc/pam.d, so it runs only as root in the
# Debian 13 root that scripts/test-debian13 makes (VELMORA_LOCK_ROOT=1 there); elsewhere it says
# it was skipped and why, and VELMORA_REQUIRE_LOCK=1 makes a skip a failure.
SUITE="lock PAM desktop tests"
set -u
: "${VELMORA:?}" "${PIXELS:?}"
. "$(dirname "$0")/lock-lib.sh"
[ "$has_protocol" = 1 ] ||
  skip "sway $sway_version has no ext-session-lock-v1 (the lock tests run in the Debian 13 root)"
[ -r "${PAM_TEST_MODULE:-}" ] || skip "no PAM_TEST_MODULE (the pam_velmora_test target)"

service_file=/etc/pam.d/velmora
if [ -e "$service_file" ]; then cp -p "$service_file" "$tmp/service.orig"; fi
restore_service() {
  if [ -e "$tmp/service.orig" ]; then cp -p "$tmp/service.orig" "$service_file"; else rm -f "$service_file"; fi
}
suite_cleanup() { restore_service; stop_sway; }
# The module and its log, where the user reaches them (it runs in the user's checker).
cp "$PAM_TEST_MODULE" "$tmp/bin/pam_velmora_test.so" && chmod 0644 "$tmp/bin/pam_velmora_test.so"
pam_log=$tmp/pam.log
: >"$pam_log"
chown "$user" "$pam_log"
service() { printf '%s\n' "$@" >"$service_file" && chmod 0644 "$service_file"; }  # service LINE...
module() { echo "auth required $tmp/bin/pam_velmora_test.so log=$pam_log $*"; }  # module ARGS...
system_stack() { service "@include common-auth"; }
module_log() { tr '\n' '|' <"$pam_log"; }

says() {  # says WHAT TEXT [SECONDS]: the prompt has said TEXT since report_mark
  if wait_prompt "$2" "${3:-10}"; then
    pass "$1: the prompt says '$2'"
  else
    fail "$1: the prompt said '$(prompt_lines)', not '$2'"
  fi
}
still_locked() {
  shots_at "$tmp/l.png"
  alive "$LOCKER" && [ "$(magenta "$tmp/l.png")" = 0 ] && pass "$1: still locked" ||
    fail "$1: unlocked (locker alive: $(alive "$LOCKER" && echo yes || echo no))"
}
expect_unlocked() {  # expect_unlocked WHAT [SECONDS]
  if gone "$LOCKER" "${2:-10}"; then
    shots_at "$tmp/u.png"
    [ "$(magenta "$tmp/u.png")" -gt 100000 ] && pass "$1: unlocked" || fail "$1: the locker ended, the desktop does not show"
  else
    fail "$1: still locked"
  fi
}
shots_at() { sway_shot HEADLESS-1 "$1"; }
# A lock with a frame report, held at frame 10; the report's prompt lines count from here.
lock() {
  held_lock 10 "$@"
  [ "$DAEMON_STATUS" = 0 ] && [ -n "$LOCKER" ] || fail "locking: status $DAEMON_STATUS"
  report_mark
}

echo "== a module that hangs: Escape gives the check up at once"
service "$(module "[info=Touch the security key]" ask hang_if=stuck "password=$password")"
lock
old=$(checker_of "$LOCKER")
sway_key stuck -k Return
says "a module that hangs" "Touch the security key"
wait_until 10 grep -qx hung "$pam_log" && pass "the module hangs in the check" || fail "the module did not hang: $(module_log)"
report_mark
sway_key -k Escape
says "Escape during the check" "Check cancelled"
gone "$old" 5 && pass "the hung checker ($old) was ended" || fail "the hung checker ($old) runs on"
# The ended one may stay the locker's (unreaped) child a moment beside the new one.
wait_until 5 eval 'new=$(pgrep -P "$LOCKER" | grep -vx "$old" | head -n 1); [ -n "$new" ]'
[ -n "$new" ] && [ "$new" != "$old" ] && pass "a new checker waits ($new)" || fail "no new checker: '$new'"
sway_key "$password" -k Return
expect_unlocked "the right password after Escape"

echo "== a stopped checker: Escape gives the check up"
system_stack
lock
old=$(checker_of "$LOCKER")
kill -STOP "$old"
type_password "$password"
says "the right password, the checker stopped" "Checking..."
still_locked "while the stopped checker has it"
report_mark
sway_key -k Escape
says "Escape" "Check cancelled"
gone "$old" 5 && pass "the stopped checker ($old) was ended" || { fail "the stopped checker ($old) is still there"; kill -KILL "$old"; }
type_password "$password"
expect_unlocked "the right password after Escape"

echo "== a module that hangs: given up after 30 s, then what was typed meanwhile is checked"
service "$(module ask hang_if=stuck "password=$password")"
lock
sway_key stuck -k Return
wait_until 10 grep -qx hung "$pam_log" || fail "the module did not hang: $(module_log)"
# Enter during a check: checked once the check ends, here by being given up.
sway_key "$password" -k Return
still_locked "the password typed during the hung check waits"
says "no answer for 30 s" "No answer: check given up" 45
expect_unlocked "then the password typed during it"

echo "== a checker that died while idle: the next password is checked"
system_stack
lock
old=$(checker_of "$LOCKER")
kill -KILL "$old"
gone "$old" 5
type_password "$password"
expect_unlocked "the first password after the checker died"
grep -q "cannot be checked" "$tmp/stderr" && fail "an attempt was lost: $(grep -m1 "cannot be checked" "$tmp/stderr")" ||
  pass "no attempt was lost"

echo "== PAM asks for more than the password: one answer, then the check fails"
system_stack
lock
for c in "asked again|ask ask password=$password|asked off answered|asked off refused|result 19|" \
  "asked for echoed input|ask_echo password=$password|asked on refused|result 19|" \
  "a module that passes although asked again in vain|ask ask succeed|asked off answered|asked off refused|result 0|"; do
  what=${c%%|*}
  rest=${c#*|}
  args=${rest%%|*}
  want=${rest#*|}
  # shellcheck disable=SC2086
  service "$(module $args)"
  : >"$pam_log"
  report_mark
  type_password "$password"
  says "$what" "PAM asked for more than a password"
  [ "$(module_log)" = "$want" ] && pass "$what: the module saw '$want'" || fail "$what: the module saw '$(module_log)', not '$want'"
  still_locked "$what"
done
grep -q 'PAM asked "Code: ", which the lock screen cannot answer' "$tmp/stderr" &&
  pass "stderr names the question: '$(grep -m1 'PAM asked "Code' "$tmp/stderr")'" || fail "stderr does not name the question"
service "$(module ask "password=$password")"
type_password "$password"
expect_unlocked "asked once"

echo "== PAM's texts: pam_faillock's lock"
faildir=$tmp/faillock
mkdir "$faildir" && chown "$user" "$faildir"
faillock="dir=$faildir deny=2 unlock_time=600"
service "auth required pam_faillock.so preauth $faillock" "auth sufficient pam_unix.so" \
  "auth [default=die] pam_faillock.so authfail $faillock" "auth required pam_deny.so"
lock
for n in 1 2; do
  report_mark
  type_password "wrong-$n"
  says "wrong password $n" "Wrong password"
done
report_mark
type_password "$password"
if wait_until 10 eval 'report_lines | grep -q "^prompt The account is locked"'; then
  pass "the right password on a locked account: the prompt says '$(report_lines | grep -m1 '^prompt The account' | cut -c8-)'"
else
  fail "no account-locked text: the prompt said '$(prompt_lines)'"
fi
still_locked "the account locked by pam_faillock"
system_stack
type_password "$password"
expect_unlocked "the system's stack"

echo "== Enter on an empty prompt: checked once"
service "$(module ask "password=$password")"
: >"$pam_log"
lock
sway_key -k Return
says "Enter on the empty prompt" "Wrong password"
sway_key -k Return -k Return -k Return -k BackSpace -k Return
type_password "$password"
expect_unlocked "the right password after stray Enters"
[ "$(module_log)" = "asked off answered|result 7|asked off answered|result 0|" ] &&
  pass "five Enters on the empty prompt were one attempt" || fail "the module saw '$(module_log)'"

echo "== an account without a password: Enter unlocks"
passwd -d "$user" >/dev/null || fail "passwd -d failed"
system_stack
lock
sway_key -k Return
expect_unlocked "Enter on the empty prompt, the account without a password (common-auth's nullok)"
printf '%s:%s\n' "$user" "$password" | chpasswd || fail "chpasswd failed"

echo "== a missing or broken /etc/pam.d/velmora"
rm -f "$service_file"
: >"$tmp/missing.err"
as_user "$VELMORA" --lock --daemonize >/dev/null 2>"$tmp/missing.err"
st=$?
shots_at "$tmp/m.png"
if [ "$st" = 1 ] && grep -q "cannot check passwords: /etc/pam.d/velmora: No such file" "$tmp/missing.err" &&
  grep -q "nothing was locked" "$tmp/missing.err" && [ "$(magenta "$tmp/m.png")" -gt 100000 ]; then
  pass "no service: status 1, nothing locked: '$(cat "$tmp/missing.err")'"
else
  fail "no service: status $st, $(magenta "$tmp/m.png") desktop pixels: $(cat "$tmp/missing.err")"
fi
system_stack
lock
rm -f "$service_file"
type_password "$password"
says "the service removed while locked" "Cannot check passwords"
grep -q "cannot check passwords: /etc/pam.d/velmora: No such file" "$tmp/stderr" &&
  pass "stderr names the file" || fail "stderr: $(tail -n 2 "$tmp/stderr")"
report_mark
service "auth required pam_velmora_nothing.so"
type_password "$password"
says "a module that is not installed" "Cannot check passwords"
grep -q "cannot check passwords: /etc/pam.d/velmora: Module is unknown" "$tmp/stderr" &&
  pass "stderr names the file and PAM's reason: '$(grep -m1 "Module is unknown" "$tmp/stderr")'" ||
  fail "stderr: $(tail -n 2 "$tmp/stderr")"
still_locked "a broken service"
system_stack
type_password "$password"
expect_unlocked "the service back"

echo "== no password in any output"
leaked=0
for f in "$tmp/out" "$tmp/stderr" "$SWAY_RUNTIME/log" "$pam_log" "$tmp"/report*; do
  [ -e "$f" ] && grep -qF "$secret" "$f" && { leaked=1; fail "the password appears in $(basename "$f")"; }
done
[ "$leaked" = 0 ] && pass "the password is in no output of the locker, the compositor or the module"
finish
