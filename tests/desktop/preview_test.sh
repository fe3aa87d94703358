#!/usr/bin/env bash
# Previews inside host windows on a real X server, and the error box of a preview that fails.
SUITE="preview desktop tests"
. "$(dirname "$0")/lib.sh"
: "${VELMORA_RENDER:?}"

echo "== previews"
"$VELMORA_RENDER" preview --size 300x200 --out "$tmp/expected.png" || fail "velmora-render preview failed"
open_helper host parent 300 200 "Preview host"; host=$HELPER_LINE
open_helper host2 parent 160 120 "Second host"; host2=$HELPER_LINE
sleep 0.3
start_velmora /p "$host"; first=$VPID first_report=$REPORT
start_velmora /p "$host2"; second=$VPID
wait_children() {  # wait_children HOST: up to 5 s for one mapped child
  local i
  for i in $(seq 1 50); do [ "$("$XHELPER" mapped-children "$1")" = 1 ] && return 0; sleep 0.1; done
  return 1
}
wait_children "$host" && pass "child window inside the host" || fail "no child in the host"
wait_children "$host2" && pass "a second preview side by side" || fail "no child in the second host"
# Its picture is on the screen once the report names its frame 1.
VPID=$first REPORT=$first_report wait_frame 1 1
read -r hx hy _ < <("$XHELPER" geometry "$host")
"$XHELPER" shot "$tmp/host.png" "$hx" "$hy" 300 200
d=$("$PIXELS" diff "$tmp/host.png" "$tmp/expected.png" 300 200)
[ "$d" = 0 ] && pass "shows the picture at the top-left and black beyond" || fail "preview differs in $d pixels"
close_helper host
expect_exit "a preview whose host is destroyed" "$first" 5 0
kill -0 "$second" 2>/dev/null && pass "the other preview runs on" || fail "the other preview ended too"
close_helper host2
VPID=$second; wait_exit "$VPID" 5 || fail "second preview kept running"

# No window to show in: no id, 0, an id that never named a window, one of a window that is gone.
open_helper gone parent 300 200 "Gone host"; gone=$HELPER_LINE
close_helper gone
for i in $(seq 1 50); do [ -z "$("$XHELPER" find "Gone host")" ] && break; sleep 0.1; done
for args in "/p 0" "/p 98765" "/p" "/p $gone"; do
  : >"$tmp/stderr"
  start_velmora $args
  if box=$(wait_window Velmora 5); then
    pass "'velmora $args': an error box for no host window"
    "$XHELPER" close "$box"
  else
    fail "'velmora $args': no error box"
  fi
  id=${args#/p}; id=${id# }
  expect_exit "'velmora $args' without a host window" "$VPID" 5 1 "velmora: .*no window ${id:-0} to show the preview in" "$tmp/stderr"
  [ -z "$("$XHELPER" find "Preview Window")" ] \
    && pass "'velmora $args' leaves no preview window" || fail "'velmora $args' left a preview window"
done

echo "== hosts that go early, windows destroyed by others, hosts that cannot hold a preview"
# No top-level "Preview Window" may ever be mapped: watched while each case runs.
no_toplevel_preview() {  # no_toplevel_preview: 0 when none of them is mapped now
  [ -z "$("$XHELPER" find-mapped "Preview Window")" ]
}
# The host goes as the preview's window is made, and soon after: before and around its placing.
for ms in 0 5 20 50; do
  rm -f "$tmp/brief"
  "$XHELPER" parent-dies 300 200 "Preview Window" "$ms" >"$tmp/brief" &
  for i in $(seq 1 50); do [ -s "$tmp/brief" ] && break; sleep 0.01; done
  start_velmora /p "$(head -n 1 "$tmp/brief")"
  shown=0
  for i in $(seq 1 20); do no_toplevel_preview || shown=1; sleep 0.05; done
  expect_exit "a host destroyed $ms ms after the preview's window is made ends the preview" "$VPID" 5 0
  [ "$shown" = 0 ] && no_toplevel_preview || fail "a top-level preview window showed (host gone after $ms ms)"
done

open_helper victim parent 300 200 "Victim host"; victim=$HELPER_LINE
start_velmora /p "$victim"
wait_children "$victim" || fail "no child in the host"
child=$("$XHELPER" children "$victim" | head -n 1)
"$XHELPER" destroy "$child"
expect_exit "a preview whose window another client destroys" "$VPID" 5 0
close_helper victim

open_helper io inputonly 300 200; io=$HELPER_LINE
: >"$tmp/stderr"
start_velmora /p "$io"
shown=0
for i in $(seq 1 30); do
  no_toplevel_preview || shown=1
  box=$("$XHELPER" find Velmora | head -n 1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] && pass "an input-only host is an error (the box shows)" || fail "no error box for an input-only host"
[ -n "$box" ] && "$XHELPER" close "$box"
expect_exit "an input-only host" "$VPID" 5 1
[ "$shown" = 0 ] && pass "no top-level preview window showed" || fail "the preview showed as a top-level window"
grep -q "velmora: .*window $io" "$tmp/stderr" && pass "the error names the host on stderr" || fail "stderr: $(cat "$tmp/stderr")"
close_helper io

echo "== the error box"
# A host wider than 2184 pixels is an overflow: the error is on stderr, status 1, and our own box
# shows it until it is dismissed.
open_helper wide parent 2200 100 "Wide host"; wide=$HELPER_LINE
MESSAGE="Run-time error '6': Overflow"
read -r BW BH < <("$XHELPER" box-picture "$tmp/box-expected.png" "$MESSAGE" | head -n 1)
read -r OKX OKY OKW OKH < <("$XHELPER" box-picture "$tmp/box-expected.png" "$MESSAGE" | sed -n 2p)
# No helper program draws it: a zenity on PATH must not be run.
mkdir -p "$tmp/zbin"
printf '#!/bin/sh\necho "zenity $*" >>"%s"\nexit 1\n' "$tmp/zenity-ran" >"$tmp/zbin/zenity"
chmod +x "$tmp/zbin/zenity"
error_box() {  # error_box HOW: Return, Escape, click (on OK), close (the close box) or destroyed
  : >"$tmp/stderr"
  PATH="$tmp/zbin:$PATH" start_velmora /p "$wide"
  local box bx by bw bh bm
  if ! box=$(wait_window Velmora 5); then
    fail "no error box for a too wide host ($1)"
  else
    pass "an error box appears for a host wider than 2184 pixels ($1)"
    for i in $(seq 1 30); do
      read -r bx by bw bh bm < <("$XHELPER" geometry "$box")
      [ "$bm" = mapped ] && break; sleep 0.1
    done
    sleep 0.2
    "$XHELPER" shot "$tmp/box.png" "$bx" "$by" "$bw" "$bh"
    [ "$bw $bh $bm" = "$BW $BH mapped" ] && pass "the box is $BW x $BH and mapped" || fail "the box is $bw x $bh $bm"
    local text
    text=$("$PIXELS" unlike "$tmp/box.png" 8 8 $((bw - 16)) $((OKY - 12)) c0c0c0)
    [ "${text:-0}" -gt 100 ] && pass "the message is drawn ($text pixels of text)" || fail "no text in the box ($text)"
    local d
    d=$("$PIXELS" diff "$tmp/box.png" "$tmp/box-expected.png")
    [ "$d" = 0 ] && pass "the box shows what the headless backend draws" || fail "$d pixels of the box differ from the headless picture"
    case $1 in
      Return | Escape) xdotool windowfocus --sync "$box" 2>/dev/null; xdotool key "$1" ;;
      click) xdotool mousemove $((bx + OKX + OKW / 2)) $((by + OKY + OKH / 2)) click 1 ;;
      close) "$XHELPER" close "$box" ;;
      destroyed) expect_ends_when_destroyed "the error box's window" "$box" 1 ;;
    esac
  fi
  if [ "$1" = destroyed ]; then :
  elif wait_exit "$VPID" 5; then
    [ "$EXIT_STATUS" -eq 1 ] && pass "dismissed with $1, it ends with status 1" || fail "dismissed with $1, it ended with $EXIT_STATUS"
  else fail "the box did not go with $1"; kill "$VPID"; fi
  [ -z "$("$XHELPER" find Velmora)" ] || fail "a Velmora window is left after $1"
  grep -qF "velmora: $MESSAGE" "$tmp/stderr" && pass "the error is on stderr" || fail "stderr: $(cat "$tmp/stderr")"
}
for how in Return Escape click close destroyed; do error_box "$how"; done
[ ! -e "$tmp/zenity-ran" ] && pass "the box runs no other program" || fail "the box ran: $(cat "$tmp/zenity-ran")"
close_helper wide

finish
