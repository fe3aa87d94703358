#!/usr/bin/env bash
# pixels compare, which every desktop picture check trusts, against velmora-render's frames: a
# frame is itself and no other, the shot's size and place are checked, --shape ignores the light
# and nothing else. Needs PIXELS and VELMORA_RENDER; no display.
set -u
: "${PIXELS:?}" "${VELMORA_RENDER:?}"
SUITE="pixels tests"
. "$(dirname "$0")/report-lib.sh"
suite_tmp
mkdir "$tmp/a" "$tmp/b" "$tmp/c"
"$VELMORA_RENDER" frames --size 320x240 --seed 100 --frames 7-8 --out "$tmp/a" >/dev/null &&
  "$VELMORA_RENDER" frames --size 320x240 --seed 50000 --frames 7-7 --out "$tmp/b" >/dev/null &&
  "$VELMORA_RENDER" frames --size 160x120 --seed 100 --frames 7-7 --out "$tmp/c" >/dev/null ||
  { echo "$SUITE: FAILED: velmora-render frames failed" >&2; exit 1; }
a7=$tmp/a/frame-000007.png a8=$tmp/a/frame-000008.png b7=$tmp/b/frame-000007.png c7=$tmp/c/frame-000007.png

# what | the arguments after "compare" | the status wanted | what the output starts with
while IFS='|' read -r what args status want; do
  read -ra words <<<"$args"
  got=$("$PIXELS" compare "${words[@]}" 2>/dev/null)
  st=$?
  [ "$st" = "$status" ] && [[ $got == "$want"* ]] && pass "$what" ||
    fail "$what: status $st, '$got' (wanted $status, '$want...')"
done <<EOF2
a frame is itself|$a7 0 0 320 240 $a7|0|0
the next frame is not|$a7 0 0 320 240 $a8|1|
another light is not|$a7 0 0 320 240 $b7|1|
a shot of another size|$a7 0 0 320 240 $c7|1|the shot is 160x120, not 320x240
a part partly outside the frame|$a7 1 0 320 240 $a7|2|
a part inside the frame, of another picture|$a7 10 10 160 120 $c7|1|
another light, comparing which pixels are lit|$a7 0 0 320 240 $b7 --shape|0|0
the next frame, comparing which pixels are lit|$a7 0 0 320 240 $a8 --shape|1|
a missing shot|$a7 0 0 320 240 $tmp/none.png|2|
a frame is not its own 5-6-5 bits (the low bits count)|$a7 0 0 320 240 $a7 --565|1|
the next frame is not, in 5-6-5 bits|$a7 0 0 320 240 $a8 --565|1|
EOF2
# crop: the part it writes is that part of the picture; none outside it.
"$PIXELS" crop "$a7" 10 20 160 120 "$tmp/crop.png" && [ "$("$PIXELS" compare "$a7" 10 20 160 120 "$tmp/crop.png")" = 0 ] &&
  [ "$("$PIXELS" compare "$a7" 11 20 160 120 "$tmp/crop.png")" != 0 ] &&
  pass "crop writes exactly the part asked for" || fail "crop: the part written is not 160x120 at 10,20"
"$PIXELS" crop "$a7" 200 0 160 120 "$tmp/out.png" 2>/dev/null
[ $? = 2 ] && [ ! -e "$tmp/out.png" ] && pass "crop refuses a part outside the picture" ||
  fail "crop wrote a part outside the picture"
got=$("$PIXELS" compare "$a7" 0 0 320 240 "$b7")
grep -Eq '^[1-9][0-9]* pixels differ, the first at [0-9]+,[0-9]+: shot [0-9A-F]{6}, frame [0-9A-F]{6}$' <<<"$got" &&
  pass "a mismatch says how many pixels differ and which is first ($got)" || fail "a mismatch says '$got'"
finish
