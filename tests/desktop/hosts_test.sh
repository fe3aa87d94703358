#!/usr/bin/env bash
# The installed Velmora under the real screen-saver hosts: the tree `cmake --install` makes in a
# temporary DESTDIR, velmora-xss under the xscreensaver daemon and under xsecurelock (each on an
# X server of its own), in a window of ours on $DISPLAY, and the .deb that cpack makes.
# The xscreensaver set-up is the README's, run as an account that never ran xscreensaver.
# Needs DISPLAY (scripts/test starts Xvfb) and BUILD_DIR, XHELPER, PIXELS, VELMORA_RENDER, SHOT_DIR.
set -u
: "${BUILD_DIR:?}" "${XHELPER:?}" "${PIXELS:?}" "${VELMORA_RENDER:?}" "${SHOT_DIR:?}"
SUITE="host tests"
. "$(dirname "$0")/report-lib.sh"
require_x
. "$(dirname "$0")/../../scripts/xvfb-lib.sh"
for tool in xscreensaver xscreensaver-command xsecurelock xmllint man dpkg-deb dpkg-shlibdeps \
  xdotool xwininfo runuser cpack lintian zcat; do
  command -v "$tool" >/dev/null || { echo "$SUITE: FAILED: $tool is missing (scripts/setup)" >&2; exit 1; }
done

suite_tmp
suite_cleanup() { wait 2>/dev/null; }
# The daemon runs as nobody, which must read our files and write its home.
chmod 755 "$tmp"

# Our installed program's processes (whoever started them, however they named it).
ours() {
  local p
  for p in $(pgrep -x velmora-xss); do
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$PROGRAM" ] && printf '%s ' "$p"
  done
}
# Waits up to 5 s for at least $1 of them; prints their pids.
wait_ours() {
  local i found
  for i in $(seq 1 50); do
    found=$(ours)
    if [ "$(echo "$found" | wc -w)" -ge "$1" ]; then echo "$found"; return 0; fi
    sleep 0.1
  done
  return 1
}
# Every velmora-xss here, whoever starts it (the daemon passes its environment on), reports its
# frames to one file, which nobody (the daemon's user) may write.
REPORT=$tmp/report REPORT_FROM=0
: >"$REPORT"
chown nobody "$REPORT" && chmod 0600 "$REPORT"
export VELMORA_FRAME_REPORT=$REPORT
# expect_animates WHAT X Y W H: the wave shows on that part of the screen (lit pixels), and the
# frames a velmora-xss reports go on growing.
expect_animates() {
  local what=$1 lit
  shift
  report_mark
  "$XHELPER" shot "$tmp/a1.png" "$@" && lit=$("$PIXELS" lit "$tmp/a1.png" 0 0 "$3" "$4") || lit=0
  if [ "$lit" -gt 2000 ] && frames_grow; then
    pass "$what shows the wave and it moves ($lit lit, frame $(last_frame) reported)"
  else
    fail "$what: $lit pixels lit, the report ends '$(tail -n 1 "$REPORT")'"
  fi
}
# shown_at W H: waits (up to 20 s) until the report, since its mark, names a picture of W x H and
# a frame shown after it.
shown_at() {
  local size="$1 $2"
  wait_until 20 eval 'report_lines | awk -v size="$size" '"'"'$1 == "picture" { p = $2 " " $3 == size }
    p && $1 == "frame" { f = 1 } END { exit !f }'"'"''
}
# window_shot FILE ID X Y W H: what window ID shows of the part X Y W H of its picture (the
# window's own), for expect_frame.
window_shot() {
  local wx wy
  read -r wx wy _ < <("$XHELPER" geometry "$2") || return 1
  timeout 20 "$XHELPER" shot "$1" $((wx + $3)) $((wy + $4)) "$5" "$6"
}
# A private X server of the given size on a free display, for one part of the tests; its
# DISPLAY replaces ours until stop_own_xvfb.
start_own_xvfb() {
  OUTER_DISPLAY=$DISPLAY
  if ! launch_xvfb -screen 0 "$1" -nolisten tcp -dpi 96; then
    fail "no X server of $1 could start"
    return 1
  fi
  OWN_XVFB=$XVFB_PID
  pids+=("$OWN_XVFB")
  export DISPLAY=$XVFB_DISPLAY
}
stop_own_xvfb() {
  kill "$OWN_XVFB" 2>/dev/null
  wait "$OWN_XVFB" 2>/dev/null
  export DISPLAY=$OUTER_DISPLAY
}
# The installed manual pages name the folders of the prefix they were installed into, not the
# build's: every absolute path in them lies in PREFIX, and velmora-xss is where they say.
pages_name_prefix() {  # pages_name_prefix WHAT TREE PREFIX
  local what=$1 tree=$2 prefix=$3 text stray
  text=$(for p in "$tree$prefix"/share/man/man*/velmora*.gz; do zcat "$p"; done | sed 's/\\-/-/g')
  if echo "$text" | grep -qF "$prefix/libexec/xscreensaver/velmora-xss" &&
    [ -x "$tree$prefix/libexec/xscreensaver/velmora-xss" ]; then
    pass "$what: the pages name $prefix/libexec/xscreensaver/velmora-xss, which is there"
  else
    fail "$what: the pages do not name $prefix/libexec/xscreensaver/velmora-xss"
  fi
  stray=$(echo "$text" | grep -oE '(^|[ =])/(usr|opt|tmp|var|srv|home)/[^ ]*' | sed 's/^[ =]//' |
    grep -vF "$prefix/" | sort -u | tr '\n' ' ')
  [ -z "$stray" ] && pass "$what: the pages name no folder outside $prefix" ||
    fail "$what: the pages name $stray"
}

echo "== install tree"
dest=$tmp/dest
if ! DESTDIR=$dest cmake --install "$BUILD_DIR" --prefix /usr >"$tmp/install.log" 2>&1; then
  fail "cmake --install failed: $(tail -n 3 "$tmp/install.log")"
fi
chmod -R a+rX "$dest" 2>/dev/null
PROGRAM=$dest/usr/libexec/xscreensaver/velmora-xss
for f in bin/velmora bin/velmora-render libexec/xscreensaver/velmora-xss; do
  [ -x "$dest/usr/$f" ] && pass "installs $f" || fail "no program $f"
done
for f in share/xscreensaver/config/velmora-xss.xml share/man/man6/velmora.6.gz \
  share/man/man6/velmora-xss.6.gz share/man/man1/velmora-render.1.gz \
  share/applications/velmora-settings.desktop share/doc/velmora/README.md \
  share/doc/velmora/LICENSE share/doc/velmora/copyright share/doc/velmora/changelog.gz; do
  [ -s "$dest/usr/$f" ] && pass "installs $f" || fail "no file $f"
done
other=$(DESTDIR=$tmp/dest2 cmake --install "$BUILD_DIR" --prefix /opt/velmora 2>&1 |
  grep -c "Installing: $tmp/dest2/opt/velmora/")
[ "$other" -ge 10 ] && pass "another prefix takes every file ($other)" || fail "prefix /opt/velmora: $other files"
pages_name_prefix "prefix /usr" "$dest" /usr
pages_name_prefix "prefix /opt/velmora" "$tmp/dest2" /opt/velmora
grep -q "Copyright (c) 2026 The Velmora developers" "$dest/usr/share/doc/velmora/LICENSE" &&
  grep -q "^MIT License" "$dest/usr/share/doc/velmora/LICENSE" && pass "the licence is MIT" || fail "LICENSE text"
entry=$dest/usr/share/applications/velmora-settings.desktop
grep -q '^Exec=velmora /c$' "$entry" && pass "the desktop entry opens the settings" || fail "desktop entry Exec"
autostart=$dest/etc/xdg/autostart/velmora-idle.desktop
grep -q '^Exec=velmora --idle 600$' "$autostart" && grep -q '^Hidden=true$' "$autostart" &&
  pass "the idle watcher's autostart entry is installed, off" || fail "no autostart entry, or not off: $(cat "$autostart" 2>&1)"

xml=$dest/usr/share/xscreensaver/config/velmora-xss.xml
if xmllint --noout "$xml" 2>"$tmp/xml.err"; then pass "the description is well formed"; else fail "xmllint: $(cat "$tmp/xml.err")"; fi
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = velmora-xss ] &&
  [ "$(xmllint --xpath 'string(/screensaver/@_label)' "$xml")" = Velmora ] &&
  [ "$(xmllint --xpath 'string(/screensaver/command/@arg)' "$xml")" = --root ] &&
  [ -n "$(xmllint --xpath 'string(/screensaver/_description)' "$xml" | tr -d '[:space:]')" ] &&
  pass "the description names velmora-xss, Velmora and --root" || fail "the description's names"
# What a user may choose is declared; what the host passes (the window) is not.
for opt in --root --fps; do
  grep -q -- "\"$opt[\" ]" "$xml" && pass "declares $opt" || fail "the description lacks $opt"
done
grep -q -- "window-id" "$xml" && fail "the description offers the host's --window-id" ||
  pass "offers no window id"
"$PROGRAM" --help 2>&1 | grep -q -- --window-id || fail "--help does not list --window-id"

for page in man6/velmora.6.gz man6/velmora-xss.6.gz man1/velmora-render.1.gz; do
  out=$(MANWIDTH=80 man -l "$dest/usr/share/man/$page" 2>"$tmp/man.err" | col -b)
  name=$(basename "$page" | sed 's/\.[0-9]\.gz$//')
  if [ -n "$out" ] && [ ! -s "$tmp/man.err" ] && echo "$out" | grep -q "^NAME" &&
    echo "$out" | grep -q "$name"; then
    pass "man -l renders $page"
  else
    fail "man -l $page: $(head -n 3 "$tmp/man.err")"
  fi
done

# Each program ends with the status its page gives under EXIT STATUS: PAGE|STATUS|COMMAND.
status_cases=(
  "velmora.6|1|env -u DISPLAY $dest/usr/bin/velmora /s"
  "velmora.6|0|$dest/usr/bin/velmora /a 1"
  "velmora.6|0|$dest/usr/bin/velmora /x"
  "velmora.6|0|$dest/usr/bin/velmora --version"
  "velmora.6|1|$dest/usr/bin/velmora /s --seed 86400"
  "velmora.6|1|$dest/usr/bin/velmora --lock --seed -1"
  "velmora-xss.6|1|$PROGRAM --window-id 0x7ffffff"
  "velmora-xss.6|1|env -u DISPLAY $PROGRAM --root"
  "velmora-xss.6|1|$PROGRAM --root --seed -1"
  "velmora-render.1|0|$dest/usr/bin/velmora-render scene --size 8x8"
  "velmora-render.1|0|$dest/usr/bin/velmora-render frames --help"
  "velmora-render.1|1|$dest/usr/bin/velmora-render preview --size 8x8 --out /dev/full"
  "velmora-render.1|2|$dest/usr/bin/velmora-render no-such-command"
  "velmora-render.1|2|$dest/usr/bin/velmora-render frames --seed -1 --frames 1-1 --out /tmp"
)
for c in "${status_cases[@]}"; do
  IFS='|' read -r page want cmd <<<"$c"
  file=$(find "$dest/usr/share/man" -name "$page.gz" | head -n 1)
  said=$(MANWIDTH=200 man -l "$file" 2>/dev/null | col -b | sed -n '/^EXIT STATUS/,/^[A-Z]/p')
  # shellcheck disable=SC2086
  timeout 20 $cmd </dev/null >/dev/null 2>&1
  got=$?
  shown=$(echo "$cmd" | sed "s|$dest/usr/[a-z/]*/||")
  if [ "$got" = "$want" ] && echo "$said" | grep -qw "$want"; then
    pass "$page: '$shown' ends with status $got, as the page says"
  else
    fail "$page: '$shown' ends with $got (expected $want); the page says: $(echo "$said" | tr -s ' \n' ' ')"
  fi
done

echo "== the menu entry"
# The menu names the entry as the window it opens is titled (on an X server of its own).
if start_own_xvfb 800x600x24; then
  name=$(sed -n 's/^Name=//p' "$entry")
  "$dest/usr/bin/velmora" /c 2>"$tmp/entry.err" &
  dialog=$!
  pids+=("$dialog")
  found=""
  for i in $(seq 1 50); do
    found=$("$XHELPER" find "$name" | head -n 1)
    [ -n "$found" ] && break
    ended "$dialog" && break
    sleep 0.1
  done
  [ -n "$name" ] && [ -n "$found" ] && pass "the menu entry '$name' opens a window of that title" ||
    fail "the menu entry '$name' opens no window of that title: $(cat "$tmp/entry.err")"
  kill "$dialog" 2>/dev/null
  gone "$dialog" 2 || kill -KILL "$dialog" 2>/dev/null
  wait "$dialog" 2>/dev/null
  stop_own_xvfb
fi

echo "== package"
if (cd "$tmp" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1); then
  deb=$(ls "$tmp"/pkg/*.deb 2>/dev/null | head -n 1)
else
  deb=""
  fail "cpack failed: $(grep -iE 'error|problem' "$tmp/cpack.log" | head -n 5) $(tail -n 3 "$tmp/cpack.log")"
fi
if [ -n "$deb" ]; then
  info=$(dpkg-deb --info "$deb")
  contents=$(dpkg-deb --contents "$deb")
  depends=$(echo "$info" | sed -n 's/^ Depends: //p')
  for lib in libc6 libstdc++6 libsdl2-2.0-0 libx11-6; do
    echo "$depends" | grep -q "\b$lib\b" && pass "the .deb depends on $lib" || fail "Depends lacks $lib: $depends"
  done
  echo "$info" | grep -q "^ Package: velmora$" && pass "the package is named velmora" || fail "package name"
  # The locker's PAM service: a conffile, the system's standard auth stack.
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null | grep -qx /etc/pam.d/velmora &&
    pass "/etc/pam.d/velmora is a conffile" || fail "/etc/pam.d/velmora is no conffile"
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null | grep -qx /etc/xdg/autostart/velmora-idle.desktop &&
    pass "the autostart entry is a conffile" || fail "/etc/xdg/autostart/velmora-idle.desktop is no conffile"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./etc/pam.d/velmora 2>/dev/null | grep -qx "@include common-auth" &&
    pass "the PAM service includes common-auth" || fail "the PAM service lacks @include common-auth"
  for f in usr/bin/velmora usr/bin/velmora-render usr/libexec/xscreensaver/velmora-xss \
    usr/share/xscreensaver/config/velmora-xss.xml usr/share/man/man6/velmora-xss.6.gz \
    usr/share/doc/velmora/LICENSE usr/share/doc/velmora/copyright \
    usr/share/doc/velmora/changelog.gz etc/pam.d/velmora etc/xdg/autostart/velmora-idle.desktop; do
    echo "$contents" | grep -q " \./$f$" && pass "the .deb holds $f" || fail "the .deb lacks $f"
  done
  if dpkg-deb -x "$deb" "$tmp/debroot"; then
    pages_name_prefix "the .deb" "$tmp/debroot" /usr
  else
    fail "dpkg-deb -x failed"
  fi
  # lintian with its notes (-I): no error, no warning, no note about hardening. As a plain user,
  # as people run it (as root it only adds a remark).
  as_user=()
  [ "$(id -u)" = 0 ] && as_user=(runuser -u nobody -- env HOME=/nonexistent TMPDIR=/tmp)
  (cd "$tmp" && "${as_user[@]}" lintian -I "$deb") >"$tmp/lintian.out" 2>"$tmp/lintian.err"
  status=$?
  # A sanitizer build goes without the hardening flags by design (and is no package to ship).
  tags='^[EW]: |^I: [^ ]+ hardening-' what="no error, no warning, no hardening note"
  if grep -q '^VELMORA_SANITIZE:BOOL=ON$' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
    tags='^[EW]: ' what="no error, no warning (a sanitizer build: no hardening flags)"
  fi
  bad=$(grep -E "$tags" "$tmp/lintian.out")
  if [ "$status" -le 1 ] && [ -z "$bad" ]; then
    pass "lintian: $what ($(grep -c '^I: ' "$tmp/lintian.out") notes)"
  else
    fail "lintian (status $status): $bad $(head -n 3 "$tmp/lintian.err")"
  fi
else
  fail "cpack made no .deb"
fi

echo "== velmora-xss in a window of ours"
mkfifo "$tmp/host.in"
"$XHELPER" parent 400 300 "Velmora-xss host" <"$tmp/host.in" >"$tmp/host.out" &
pids+=("$!")
exec {hostfd}>"$tmp/host.in"
for i in $(seq 1 50); do [ -s "$tmp/host.out" ] && break; sleep 0.1; done
host=$(head -n 1 "$tmp/host.out")
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
mapped_before=$("$XHELPER" mapped-children "$root")
hexhost=$(printf '0x%x' "$host")
report_mark
( exec {hostfd}>&-; exec "$PROGRAM" --window-id "$hexhost" 2>"$tmp/xss.err" ) &
guest=$!
pids+=("$guest")
VPID=$guest
wait_frame 2 1
read -r hx hy _ < <("$XHELPER" geometry "$host")
expect_animates "the window" "$hx" "$hy" 400 300
[ "$("$XHELPER" mapped-children "$root")" = "$mapped_before" ] && pass "maps no window of its own" ||
  fail "the top-level windows changed from $mapped_before"
[ "$("$XHELPER" try-grab)" = "keyboard=0 pointer=0" ] && pass "grabs neither keyboard nor pointer" || fail "keyboard or pointer grabbed"
xdotool mousemove $((hx + 100)) $((hy + 100)) mousemove $((hx + 250)) $((hy + 200)) click 1 \
  key Escape key a key Return 2>/dev/null
sleep 0.5
ended "$guest" && fail "ended on key presses or pointer moves" || pass "keeps running through keys and the pointer"
report_mark
xdotool windowsize "$host" 640 480
shown_at 640 480 || fail "no frame of a 640 x 480 picture reported after the resize"
"$XHELPER" shot "$tmp/big.png" "$hx" "$hy" 640 480
beyond=$(($("$PIXELS" lit "$tmp/big.png" 400 0 240 480) + $("$PIXELS" lit "$tmp/big.png" 0 300 400 180)))
[ "$beyond" -gt 500 ] && pass "follows a resize: draws beyond the old size ($beyond lit)" ||
  fail "after the resize only $beyond pixels lit beyond the old size"
expect_animates "the resized window" "$hx" "$hy" 640 480
t0=$(date +%s%N)
kill -TERM "$guest"
if gone "$guest"; then
  wait "$guest"
  status=$?
  [ "$status" = 0 ] && pass "SIGTERM ends it with status 0 in $((($(date +%s%N) - t0) / 1000000)) ms" ||
    fail "SIGTERM: status $status"
else
  fail "still running 5 s after SIGTERM"
fi
for sig in INT HUP; do
  report_mark
  ( exec {hostfd}>&-; exec "$PROGRAM" --window-id "$host" 2>>"$tmp/xss.err" ) &
  guest=$!
  pids+=("$guest")
  # Drawing: it has long set up its signals.
  VPID=$guest
  wait_frame 1 1
  kill -"$sig" "$guest"
  if gone "$guest"; then
    wait "$guest"
    status=$?
    [ "$status" = 0 ] && pass "SIG$sig ends it with status 0" || fail "SIG$sig: status $status"
  else
    fail "still running 5 s after SIG$sig"
  fi
done
report_mark
( exec {hostfd}>&-; XSCREENSAVER_WINDOW=$host exec "$PROGRAM" --root 2>>"$tmp/xss.err" ) &
guest=$!
pids+=("$guest")
VPID=$guest
wait_frame 2 1
expect_animates "the window of \$XSCREENSAVER_WINDOW (decimal)" "$hx" "$hy" 640 480
exec {hostfd}>&-  # the helper destroys its window
if gone "$guest"; then
  wait "$guest"
  status=$?
  [ "$status" = 0 ] && pass "ends with status 0 when its window is destroyed" || fail "window destroyed: status $status"
else
  fail "still running 5 s after its window was destroyed"
fi
[ -s "$tmp/xss.err" ] && fail "said on stderr: $(head -n 3 "$tmp/xss.err")"
"$PROGRAM" --window-id 0x7ffffff 2>"$tmp/bad.err"
status=$?
[ "$status" = 1 ] && grep -q "no window 0x7ffffff" "$tmp/bad.err" && pass "an id that is no window: a message and status 1" ||
  fail "a dead id gave status $status: $(cat "$tmp/bad.err")"
env -u DISPLAY "$PROGRAM" --root 2>"$tmp/bad.err" </dev/null
status=$?
[ "$status" = 1 ] && grep -q "cannot open the X display" "$tmp/bad.err" && pass "no display: a message and status 1" ||
  fail "without DISPLAY: status $status, $(cat "$tmp/bad.err")"
for args in "" "--window-id" "--window-id nothing" "/s"; do
  # shellcheck disable=SC2086
  env -u XSCREENSAVER_WINDOW "$PROGRAM" $args 2>"$tmp/bad.err" </dev/null
  status=$?
  [ "$status" = 1 ] && [ -s "$tmp/bad.err" ] && pass "'velmora-xss $args': a message and status 1" ||
    fail "'velmora-xss $args' gave status $status"
done

echo "== under the xscreensaver daemon"
if start_own_xvfb 960x600x24; then
  # A new account: an empty home, nothing of xscreensaver's. The README's steps, run as they
  # stand, with the installed tree's libexec/xscreensaver standing in for /usr's, where the
  # daemon looks first.
  home=$tmp/home
  mkdir "$home"
  chown -R nobody "$home"
  steps=$(awk '/^\*\*xscreensaver\.\*\*/ { f = 1 } f && /^```sh$/ { b = 1; next } b && /^```$/ { exit } b' \
    "$(dirname "$0")/../../README.md")
  # The daemon refuses to run hacks as root: it runs as nobody, with our files readable to it.
  sanitizer_env=()
  if [ -n "${LSAN_OPTIONS:-}" ]; then
    supp=$(echo "$LSAN_OPTIONS" | sed -n 's/.*suppressions=\([^:]*\).*/\1/p')
    if [ -n "$supp" ] && [ -r "$supp" ]; then cp "$supp" "$tmp/lsan.supp"; chmod a+r "$tmp/lsan.supp"; fi
    sanitizer_env=(LSAN_OPTIONS="suppressions=$tmp/lsan.supp" ASAN_OPTIONS="${ASAN_OPTIONS:-}")
  fi
  as_nobody() {
    runuser -u nobody -- env -i HOME="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8 VELMORA_FRAME_REPORT="$REPORT" \
      VELMORA_HOLD_FRAME=30 \
      PATH="$dest/usr/libexec/xscreensaver:/usr/local/bin:/usr/bin:/bin" "${sanitizer_env[@]}" "$@"
  }
  # The daemon the steps started: nobody's xscreensaver with this home.
  daemon_pid() {
    local p
    for p in $(pgrep -u nobody -x xscreensaver); do
      tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "HOME=$home" && echo "$p"
    done
  }
  if [ -z "$steps" ] || ! echo "$steps" | grep -q '^xscreensaver '; then
    fail "the README has no steps that start xscreensaver"
  elif ! (cd "$home" && as_nobody timeout 30 bash -e -c "$steps") >"$tmp/daemon.log" 2>&1; then
    fail "the README's steps failed: $(tail -n 3 "$tmp/daemon.log")"
  fi
  daemon=""
  for i in $(seq 1 50); do
    daemon=$(daemon_pid | head -n 1)
    [ -n "$daemon" ] && as_nobody xscreensaver-command -version >/dev/null 2>&1 && break
    sleep 0.1
  done
  [ -n "$daemon" ] && pass "the README's steps start the daemon" || fail "the README's steps started no daemon: $(tail -n 5 "$tmp/daemon.log")"
  [ -n "$daemon" ] && pids+=("$daemon")
  [ -s "$home/.xscreensaver" ] && pass "the README's steps make ~/.xscreensaver" || fail "no ~/.xscreensaver"
  # As the README says, to see it at once.
  as_nobody xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver-command -activate failed"
  if running=$(wait_ours 1); then
    set -- $running
    guest=$1
    win=$(tr '\0' '\n' <"/proc/$guest/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
    if [ -n "$win" ] && "$XHELPER" geometry "$((win))" >/dev/null 2>&1; then
      pass "runs on the daemon's window ($win)"
    else
      fail "not on a window of the daemon (XSCREENSAVER_WINDOW=$win)"
    fi
    # The daemon passes on the hold too: its hack shows frame 30 exactly, in the light it names.
    VPID=$guest
    expect_frame "under the daemon" 960x600 "" 30 1 window_shot
    "$XHELPER" shot "$SHOT_DIR/velmora-xscreensaver.png" 2>/dev/null
    t0=$(date +%s%N)
    as_nobody xscreensaver-command -deactivate >/dev/null 2>&1
    if gone "$guest"; then
      pass "-deactivate ends it in $((($(date +%s%N) - t0) / 1000000)) ms"
    else
      fail "still running 5 s after -deactivate"
    fi
  else
    fail "the daemon started no velmora-xss: $(tail -n 5 "$tmp/daemon.log")"
  fi
  as_nobody xscreensaver-command -exit >/dev/null 2>&1
  if [ -n "$daemon" ]; then
    gone "$daemon" 3 || kill "$daemon" 2>/dev/null
  fi
  stop_own_xvfb
fi

echo "== under xsecurelock, two monitors"
if start_own_xvfb 2048x768x24; then
  VELMORA_FRAME_REPORT=$tmp/xsecurelock-report.%p VELMORA_HOLD_FRAME=25 \
    XSECURELOCK_SAVER=$PROGRAM XSECURELOCK_NO_XRANDR=1 xsecurelock >"$tmp/xsecurelock.log" 2>&1 &
  locker=$!
  pids+=("$locker")
  if running=$(wait_ours 2); then
    set -- $running
    [ $# = 2 ] && pass "two instances, one a monitor" || fail "$# instances for two monitors"
    # One environment for both: "%p" gives each instance a report of its own, with its light.
    shared=$REPORT
    for p in "$@"; do
      VPID=$p REPORT=$tmp/xsecurelock-report.$p REPORT_FROM=0
      expect_frame "instance $p" 1024x768 "" 25 1 window_shot
    done
    REPORT=$shared
    t0=$(date +%s%N)
    kill -TERM "$locker"
    if gone "$*"; then
      pass "kill -TERM of xsecurelock ends both in $((($(date +%s%N) - t0) / 1000000)) ms"
    else
      fail "an instance still runs 5 s after xsecurelock was told to end"
    fi
  else
    fail "xsecurelock started fewer than two: $(ours); $(tail -n 5 "$tmp/xsecurelock.log")"
  fi
  gone "$locker" 3 || kill -KILL "$locker" 2>/dev/null
  wait "$locker" 2>/dev/null
  stop_own_xvfb
fi

echo "== on a 16-bit screen (pixels converted, no shared memory)"
if start_own_xvfb 640x400x16; then
  report_mark
  VELMORA_HOLD_FRAME=20 "$PROGRAM" --root --seed 1616 2>"$tmp/16.err" &
  guest=$!
  pids+=("$guest")
  VPID=$guest
  if wait_frame 20 1; then
    "$XHELPER" shot "$tmp/16.png" 0 0 640 400
    got=$("$PIXELS" compare "$(rendered_frame 640x400 1616 20)" 0 0 640 400 "$tmp/16.png" --565)
    [ "$got" = 0 ] && pass "the 16-bit root window shows frame 20 exactly, in 5-6-5 bits" ||
      fail "the 16-bit root window is not frame 20 in 5-6-5 bits: $got"
  fi
  kill -TERM "$guest"
  gone "$guest" && wait "$guest" && [ ! -s "$tmp/16.err" ] && pass "ends cleanly" ||
    fail "on 16 bits: $(cat "$tmp/16.err")"
  stop_own_xvfb
fi

left=$(ours)
[ -z "$left" ] || { fail "processes left behind: $left"; kill $left 2>/dev/null; }
finish
