#!/usr/bin/env bash
# lit_match find, which the desktop tests trust to say which frame a screenshot shows: against
# frames that velmora-render draws, it finds the right frame, pairs of one frame or two in a row,
# and says no where the shots do not fit. Needs LIT_MATCH and VELMORA_RENDER; no display.
set -u
: "${LIT_MATCH:?}" "${VELMORA_RENDER:?}"
SUITE="lit_match tests"
. "$(dirname "$0")/report-lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$VELMORA_RENDER" frames --size 320x240 --frames 1-12 --out "$tmp" >/dev/null ||
  { echo "$SUITE: FAILED: velmora-render frames failed" >&2; exit 1; }
f() { echo "$tmp/frame-$(printf %06d "$1").png"; }

# what | the last frame to draw | the shots | the status and output wanted
while IFS='|' read -r what last args status want; do
  read -ra words <<<"$args"
  got=$("$LIT_MATCH" find 320x240 "$last" "${words[@]}" 2>/dev/null)
  st=$?
  if [ "$st" = "$status" ] && { [ -z "$want" ] || [ "$got" = "$want" ]; }; then
    pass "$what"
  else
    fail "$what: status $st, '$got' (wanted $status, '$want')"
  fi
done <<EOF2
one shot of frame 7|12|$(f 7) 0 0|0|7
two shots of one frame|12|$(f 7) 0 0 $(f 7) 0 0|0|7 7
two shots of two frames in a row|12|$(f 7) 0 0 $(f 8) 0 0|0|7 8
two shots two frames apart|12|$(f 7) 0 0 $(f 9) 0 0|1|
a shot one pixel off its place|12|$(f 7) 1 0|1|
the second hold when the first does not fit|12|$(f 7) 0 1 -- $(f 10) 0 0|0|10
a frame past the last one drawn|10|$(f 12) 0 0|1|
a missing shot|12|$tmp/none.png 0 0|2|
a hold without shots|12|$(f 7) 0 0 --|2|
a shot without its place|12|$(f 7) 0|2|
EOF2
finish
