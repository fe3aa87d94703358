#!/usr/bin/env bash
# velmora --lock when its picture costs too much, on a headless sway with two outputs, as a test
# user with a password of its own: an output placed far from the other while locked (the picture
# leaves out the space between them: the held frame on both, exactly, and little memory), and an
# output of 3840 x 2160 plugged in under a limit of the locker's address space (each output shows
# black with the prompt, the keys are read, the right password unlocks).
#
# Like desktop_lock it makes a user, so it runs only as root in the Debian 13 root that
# scripts/test-debian13 makes (VELMORA_LOCK_ROOT=1 there); elsewhere it says it was skipped and
# why. VELMORA_REQUIRE_LOCK=1 makes a skip a failure.
SUITE="lock memory desktop tests"
. "$(dirname "$0")/lock-lib.sh"
[ "$has_protocol" = 1 ] ||
  skip "sway $sway_version has no ext-session-lock-v1 (the lock tests run in the Debian 13 root)"
prompt_shown() {  # prompt_shown OUTPUT: the prompt's box shows there
  sway_shot "$1" "$tmp/prompt-$1.png" && [ "$(colour_count "$tmp/prompt-$1.png" C0C0C0)" -gt 1000 ]
}
wrong_shown() {  # wrong_shown OUTPUT: the prompt says "Wrong password" there (in its dark red)
  sway_shot "$1" "$tmp/prompt-$1.png" && [ "$(colour_count "$tmp/prompt-$1.png" 800000)" -gt 0 ]
}

echo "== an output placed far away while locked"
held_lock 20 --seed 800
expect_frame "two outputs" "$LAYOUT" 800 20 2 wl_shot
report_mark
# The layout's bounding box becomes 41280 x 41024 (6.7 GB a picture); the picture leaves out the
# rows and columns that no output covers.
sway_msg output HEADLESS-2 position 40000 40000 >/dev/null
expect_frame "an output at 40000,40000" 3200x2104 800 20 2 wl_shot
expect_small "$LOCKER" "locked with an output at 40000,40000"
unlocks "an output far away"
sway_msg output HEADLESS-2 position 1920 0 >/dev/null

echo "== memory refused: an output of 3840 x 2160 plugged in"
# An address-space limit refuses memory as a user's build meets it; AddressSanitizer reserves
# terabytes of it, so there the limit cannot work that way.
sanitized=""
grep -q __asan_init "$VELMORA" && sanitized=1
base=""
if [ -n "$sanitized" ]; then
  echo "  skipped (sanitizer build): an address-space limit cannot refuse memory to a sanitized build"
else
  # What the locker takes on the two outputs, its prompt shown (the fonts loaded): the limit
  # leaves 24 MB beyond it, less than one picture of the three outputs' layout (7040 x 2160,
  # 58 MB).
  lock_daemon
  wtype -s 300 -k Escape
  wait_until 10 prompt_shown HEADLESS-1 || echo "  (no prompt: measured without its fonts)"
  base=$(awk '/^VmPeak:/ { print $2 }' "/proc/${LOCKER:-0}/status" 2>/dev/null)
  unlocks "measured (${base:-no} kB)"
fi
if [ -z "${base:-}" ]; then
  [ -n "${sanitized:-}" ] || fail "the locker could not be measured: no limit to try"
else
  new_report
  chown "$user" "$REPORT"
  : >"$tmp/stderr"
  LOCK_AS=$(((base + 24 * 1024) * 1024)) VELMORA_FRAME_REPORT=$REPORT lock_daemon --seed 900
  VPID=${LOCKER:-0}
  [ "$DAEMON_STATUS" = 0 ] || fail "locking under the limit: status $DAEMON_STATUS: $(tail -n 2 "$tmp/stderr")"
  wait_shown HEADLESS-1 HEADLESS-2
  sway_msg create_output >/dev/null
  third=$(sway_msg -t get_outputs -r | grep -o '"name": "HEADLESS-[0-9]*"' | cut -d'"' -f4 | sort -V | tail -n 1)
  sway_msg output "$third" resolution 3840x2160 position 3200 0 >/dev/null
  blanks() { report_lines | awk '$1 == "blank" { print $2 }' | sort -u | wc -l; }
  if wait_until 20 eval '[ "$(blanks)" -ge 3 ]'; then
    pass "no picture can be had: each of the three outputs shows black instead"
  else
    fail "the report names $(blanks) outputs showing black: $(tail -n 3 "$REPORT" | tr '\n' ';'), stderr: $(tail -n 3 "$tmp/stderr" | tr '\n' ' ')"
  fi
  for out in HEADLESS-1 HEADLESS-2 "$third"; do
    sway_shot "$out" "$tmp/black.png"
    lit=$("$PIXELS" unlike "$tmp/black.png" 0 0 99999 99999 000000)
    [ "$lit" = 0 ] && pass "$out is all black" || fail "$out: $lit pixels are not black"
  done
  said=$(grep -c "no memory for the lock screen's" "$tmp/stderr")
  [ "$said" = 1 ] && pass "said once: '$(grep -m1 "no memory for the lock screen's" "$tmp/stderr")'" ||
    fail "the missing picture was said $said times on stderr: $(tail -n 3 "$tmp/stderr" | tr '\n' ' ')"
  failed=$(grep -c "the lock screen's pass failed" "$tmp/stderr")
  [ "$failed" -le 1 ] && pass "a failing pass is said once at most, not frame after frame ($failed)" ||
    fail "a failing pass was said $failed times"
  wtype -s 300 -k Escape "not-the-password"
  for out in HEADLESS-1 HEADLESS-2 "$third"; do
    wait_until 10 prompt_shown "$out" && pass "the keys show the prompt on $out" || fail "no prompt on $out"
  done
  wtype -s 300 -k Return
  wait_until 10 wrong_shown "$third" && alive "$LOCKER" && pass "a wrong password: said, and it stays locked" ||
    fail "a wrong password: $(alive "$LOCKER" && echo "not said" || echo "the locker ended")"
  unlocks "without memory for its picture"
  sway_msg output "$third" unplug >/dev/null
fi

finish
