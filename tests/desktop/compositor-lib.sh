# The saver's tests on other compositors than sway: weston, cage, KWin and mutter, each started
# headless with software rendering, as a user of its own (as root: COMPOSITOR_USER, default
# nobody) with a runtime directory and, where the compositor wants one, a D-Bus session bus of
# its own. The saver and the tests' tools run as that user, in that session.
# Usage:
#   SUITE=...; COMPOSITOR=weston|cage|kwin|mutter; . tests/desktop/compositor-lib.sh
#   start_compositor [OPTION...]     starts it (below); sets WAYLAND_DISPLAY and XDG_RUNTIME_DIR
#   HOLD=H start_saver ARGS...       velmora as the session's user (VPID, REPORT), see report-lib.sh
#   comp_key                         types x into the session (the focused window gets it)
#   comp_shot FILE ID X Y W H        what output ID shows (weston and cage), for expect_frame
#   idle_start ARGS... / idle_stop   velmora --idle ARGS as that user (IDLE), and its end
#   start_inhibitor                  a visible window holding an idle inhibitor (IDLE_INHIBIT)
# Needs VELMORA, PIXELS and VELMORA_RENDER (and VINPUT for KWin, RDKEYS for mutter). Where the
# compositor or a tool of its test is missing, or the compositor does not come up, the suite is
# skipped with the reason (status 77); under VELMORA_REQUIRE_LOCK (the Debian 13 root, which
# scripts/setup gives them all) that is a failure instead.
#
# How each runs (start_compositor's options are the compositor's own, added to these):
#   weston  its desktop shell (panel and background) on its X11 backend in a private Xvfb, with
#           the pixman renderer and --debug (the screenshot protocol): the headless backend has
#           no seat, so nothing could type the key that ends the saver. Shots: weston-screenshooter
#           (every output at once, cut to the part asked). Keys: xdotool into the Xvfb.
#   cage    its headless wlroots backend (pixman) with COMP_OUTPUTS outputs (default 2), then
#           sized with wlr-randr (COMP_MODES, "WxH..." left to right); its application is a sleep.
#           Shots: grim; keys: vinput's keyboard, on the seat before the saver starts.
#   kwin    kwin_wayland --virtual, QPainter compositing. Its fake input is for programs a
#           desktop file names: the session's own names vinput. The window list: a KWin script
#           (kwin_windows).
#   mutter  mutter --headless with virtual monitors (COMP_MODES). Keys: rdkeys, a remote-desktop
#           session that stays from the start. No screenshots (they go through PipeWire): the
#           frame report.
set -u
: "${VELMORA:?}" "${PIXELS:?}" "${VELMORA_RENDER:?}" "${COMPOSITOR:?}"
. "$(dirname "${BASH_SOURCE[0]}")/report-lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb-lib.sh"

# comp_unavailable WHY: the suite cannot run here.
comp_unavailable() {
  if [ -n "${VELMORA_REQUIRE_LOCK:-}" ]; then
    echo "$SUITE: FAILED: $1" >&2
    exit 1
  fi
  echo "$SUITE: skipped: $1" >&2
  exit 77
}

comp_tools() {
  case "$COMPOSITOR" in
    weston) echo weston weston-screenshooter weston-debug Xvfb xdotool ;;
    cage) echo cage grim wlr-randr ;;
    kwin) echo kwin_wayland dbus-daemon gdbus ;;
    mutter) echo mutter dbus-daemon ;;
  esac
}
missing=""
for t in $(comp_tools); do command -v "$t" >/dev/null 2>&1 || missing="$missing $t"; done
[ -z "$missing" ] || comp_unavailable "missing:$missing (scripts/setup installs them on Debian 13)"
case "$COMPOSITOR" in
  cage | kwin) [ -x "${VINPUT:-}" ] || comp_unavailable "no VINPUT (the tests' keyboard)" ;;
  mutter) [ -x "${RDKEYS:-}" ] || comp_unavailable "no RDKEYS (the tests' keys for mutter)" ;;
esac

suite_tmp
chmod 0755 "$tmp"
COMP_USER=${COMPOSITOR_USER:-nobody}
comp_as=()
[ "$(id -u)" != 0 ] || comp_as=(setpriv --reuid="$COMP_USER" --regid="$(id -g "$COMP_USER")" --clear-groups --)

# The build tree may be closed to that user (a clone in root's 0700 home): it runs copies of the
# programs from our directory, which it can reach (KWin trusts vinput by that path).
mkdir "$tmp/bin"
for p in "$VELMORA" ${VINPUT:-} ${RDKEYS:-} ${IDLE_INHIBIT:-}; do
  cp "$p" "$tmp/bin/" || comp_unavailable "cannot copy $p to $tmp/bin"
done
chmod 0755 "$tmp/bin" "$tmp/bin/"*
VELMORA=$tmp/bin/$(basename "$VELMORA")
[ -z "${VINPUT:-}" ] || VINPUT=$tmp/bin/$(basename "$VINPUT")
[ -z "${RDKEYS:-}" ] || RDKEYS=$tmp/bin/$(basename "$RDKEYS")
[ -z "${IDLE_INHIBIT:-}" ] || IDLE_INHIBIT=$tmp/bin/$(basename "$IDLE_INHIBIT")
supp=$(sed -n 's/.*suppressions=\([^:]*\).*/\1/p' <<<"${LSAN_OPTIONS:-}")
if [ -n "$supp" ]; then
  cp "$supp" "$tmp/lsan.supp" && chmod 0644 "$tmp/lsan.supp"
  export LSAN_OPTIONS=${LSAN_OPTIONS//$supp/$tmp/lsan.supp}
fi

COMP_PID="" COMP_CHILD="" COMP_BUS_PID="" COMP_XVFB="" COMP_RUNTIME=""
suite_cleanup() { stop_compositor; }

# as_user CMD...: CMD as the session's user, in its session, from / (the caller's directory may
# be closed to it). user_exec: the same, the shell becoming CMD.
user_exec() {
  cd / && exec "${comp_as[@]}" env -u DISPLAY XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
    WAYLAND_DISPLAY="$WAYLAND_DISPLAY" HOME="$COMP_RUNTIME" ${COMP_BUS:+DBUS_SESSION_BUS_ADDRESS="$COMP_BUS"} \
    ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$@"
}
as_user() { (user_exec "$@"); }

# comp_run LOG CMD...: CMD as the user in its runtime directory, in the background, with a clean
# environment of its own and the caller's extra variables (COMP_ENV); sets COMP_RUN_PID.
comp_run() {
  local log=$1
  shift
  (cd "$COMP_RUNTIME" && exec env -i PATH="$PATH" HOME="$COMP_RUNTIME" XDG_RUNTIME_DIR="$COMP_RUNTIME" \
    ${COMP_BUS:+DBUS_SESSION_BUS_ADDRESS="$COMP_BUS"} "${COMP_ENV[@]}" "${comp_as[@]}" "$@") >>"$log" 2>&1 &
  COMP_RUN_PID=$!
}

# comp_failed WHY: the compositor did not come up: says why, with the end of its log.
comp_failed() {
  local why="$1: $(tail -n 4 "$COMP_RUNTIME/log" 2>/dev/null | tr '\n' ' ')"
  stop_compositor
  comp_unavailable "$COMPOSITOR did not start: $why"
}

# wait_socket NAME: up to 20 s for the compositor's Wayland socket NAME ("" : any wayland-N).
wait_socket() {
  local i s
  for i in $(seq 1 200); do
    if [ -n "$1" ]; then
      s=$1
    else
      s=$(cd "$COMP_RUNTIME" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1)
    fi
    [ -n "$s" ] && [ -S "$COMP_RUNTIME/$s" ] && { WAYLAND_DISPLAY=$s; return 0; }
    kill -0 "$COMP_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# A D-Bus session bus of the session's own (KWin and mutter want one).
start_bus() {
  COMP_BUS=unix:path=$COMP_RUNTIME/bus
  COMP_ENV=()
  comp_run "$COMP_RUNTIME/bus.log" dbus-daemon --session --address="$COMP_BUS" --nofork --nopidfile
  COMP_BUS_PID=$COMP_RUN_PID
  wait_until 10 test -S "$COMP_RUNTIME/bus" || comp_failed "no D-Bus session bus"
}

start_compositor() {
  COMP_RUNTIME=$(mktemp -d /tmp/velmora-comp.XXXXXX) || exit 1
  chmod 0700 "$COMP_RUNTIME"
  [ "$(id -u)" != 0 ] || chown "$COMP_USER:$(id -gn "$COMP_USER")" "$COMP_RUNTIME"
  export XDG_RUNTIME_DIR=$COMP_RUNTIME WAYLAND_DISPLAY=""
  COMP_BUS=""
  COMP_ENV=()
  local socket=wayland-velmora
  case "$COMPOSITOR" in
    weston)
      launch_xvfb -screen 0 1920x1080x24 -nolisten tcp || comp_failed "no Xvfb for its X11 backend"
      COMP_XVFB=$XVFB_PID WESTON_X=$XVFB_DISPLAY
      COMP_ENV=(DISPLAY="$WESTON_X")
      comp_run "$COMP_RUNTIME/log" weston --backend=x11 --renderer=pixman --no-config --debug \
        --socket="$socket" "$@"
      ;;
    cage)
      COMP_ENV=(WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
        WLR_HEADLESS_OUTPUTS="${COMP_OUTPUTS:-2}")
      # Its application: cage ends when it does.
      comp_run "$COMP_RUNTIME/log" cage "$@" -- sh -c "echo \$\$ >'$COMP_RUNTIME/child'; exec sleep 100000"
      socket=""
      ;;
    kwin)
      start_bus
      # KWin gives its fake input only to a program a desktop file names; it finds them through
      # the applications menu, which a session without Plasma lacks.
      mkdir -p "$COMP_RUNTIME/.local/share/applications" "$COMP_RUNTIME/.config/menus"
      printf '%s\n' '[Desktop Entry]' Type=Application 'Name=velmora tests input' "Exec=$VINPUT" \
        NoDisplay=true X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input \
        >"$COMP_RUNTIME/.local/share/applications/velmora-tests-vinput.desktop"
      printf '%s\n' '<Menu><Name>Applications</Name><DefaultAppDirs/><Include><All/></Include></Menu>' \
        >"$COMP_RUNTIME/.config/menus/applications.menu"
      [ "$(id -u)" != 0 ] || chown -R "$COMP_USER" "$COMP_RUNTIME/.local" "$COMP_RUNTIME/.config"
      COMP_ENV=(KWIN_COMPOSE=Q LIBGL_ALWAYS_SOFTWARE=1 QT_LOGGING_RULES=kwin_scripting=true)
      comp_run "$COMP_RUNTIME/log" kwin_wayland --virtual --no-lockscreen --no-global-shortcuts \
        --socket "$socket" "$@"
      ;;
    mutter)
      start_bus
      COMP_ENV=(LIBGL_ALWAYS_SOFTWARE=1)
      local modes=() m
      for m in ${COMP_MODES:-1920x1080 1280x1024}; do modes+=(--virtual-monitor "$m"); done
      comp_run "$COMP_RUNTIME/log" mutter --headless --wayland --no-x11 --wayland-display="$socket" \
        "${modes[@]}" "$@"
      ;;
  esac
  COMP_PID=$COMP_RUN_PID
  wait_socket "$socket" || comp_failed "no Wayland socket"
  export WAYLAND_DISPLAY
  case "$COMPOSITOR" in
    weston)
      # The desktop shell's panel is up (a saver that does not cover it shows it), and its fade
      # in at the start is over (weston's top layer, its fades', is empty): the screen is as
      # anyone sees it.
      local shell=desktop a
      for a in "$@"; do [[ $a != --shell=* ]] || shell=${a#--shell=}; done
      wait_until 20 eval 'weston_scene >"$tmp/scene" && weston_settled "$shell"' ||
        comp_failed "not settled: $(grep -c View "$tmp/scene" 2>/dev/null) views"
      ;;
    cage)
      wait_until 10 test -s "$COMP_RUNTIME/child" || comp_failed "its application did not start"
      COMP_CHILD=$(cat "$COMP_RUNTIME/child")
      local args=() x=0 n=0 out mode
      for mode in ${COMP_MODES:-}; do
        n=$((n + 1))
        out=$(comp_output "$n")
        [ -n "$out" ] || comp_failed "fewer outputs than modes"
        args+=(--output "$out" --custom-mode "$mode" --pos "$x,0")
        x=$((x + ${mode%x*}))
      done
      [ ${#args[@]} -eq 0 ] || as_user wlr-randr "${args[@]}" || comp_failed "wlr-randr refused the modes"
      start_vinput
      ;;
    mutter)
      # Its keyboard, on the seat before the saver starts.
      mkfifo "$tmp/rdkeys.in"
      as_user "$RDKEYS" <"$tmp/rdkeys.in" >"$tmp/rdkeys.out" 2>>"$tmp/stderr" &
      pids+=($!)
      exec {rdkeys_fd}>"$tmp/rdkeys.in"
      wait_until 10 eval '[ "$(head -n 1 "$tmp/rdkeys.out")" = ok ]' || comp_failed "no remote-desktop session"
      ;;
    kwin) start_vinput ;;
  esac
  echo "  ($COMPOSITOR: $(comp_version) on $WAYLAND_DISPLAY)"
}

# vinput's keyboard, on the seat before the saver starts (a keyboard that comes later may lose
# the first keys to the client's setting it up).
start_vinput() {
  mkfifo "$tmp/vinput.in"
  as_user "$VINPUT" <"$tmp/vinput.in" >"$tmp/vinput.out" 2>>"$tmp/stderr" &
  pids+=($!)
  exec {vinput_fd}>"$tmp/vinput.in"
  wait_until 10 eval '[ "$(head -n 1 "$tmp/vinput.out")" = ok ]' ||
    comp_failed "vinput has no keyboard: $(tail -n 1 "$tmp/stderr")"
  comp_device "keyboard us" || comp_failed "vinput made no keyboard"
}

# comp_output N: cage's Nth output by name (HEADLESS-1, ...), which comes first in the layout.
comp_output() { as_user wlr-randr | awk '/^[^ ]/ { print $1 }' | sort | sed -n "$1p"; }

comp_version() {
  case "$COMPOSITOR" in
    weston) weston --version 2>/dev/null ;;
    cage) cage -v 2>&1 ;;
    kwin) kwin_wayland --version 2>/dev/null ;;
    mutter) mutter --version 2>/dev/null | head -n 1 ;;
  esac | head -n 1
}

stop_compositor() {
  local p
  [ -z "${rdkeys_fd:-}" ] || { exec {rdkeys_fd}>&-; rdkeys_fd=""; }
  [ -z "${vinput_fd:-}" ] || { exec {vinput_fd}>&-; vinput_fd=""; }
  # cage ends with its application.
  [ -z "$COMP_CHILD" ] || kill "$COMP_CHILD" 2>/dev/null
  for p in "$COMP_PID" "$COMP_BUS_PID" "$COMP_XVFB"; do
    [ -n "$p" ] || continue
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  COMP_PID="" COMP_CHILD="" COMP_BUS_PID="" COMP_XVFB=""
  [ -z "$COMP_RUNTIME" ] || rm -rf "$COMP_RUNTIME"
  COMP_RUNTIME=""
}

# [HOLD=H] start_saver ARGS...: the saver as the session's user, with a frame report of its own
# (which that user writes) and the hold if one is set; sets VPID and REPORT.
start_saver() {
  new_report
  [ "$(id -u)" != 0 ] || chown "$COMP_USER" "$REPORT"
  as_user env VELMORA_FRAME_REPORT="$REPORT" ${HOLD:+VELMORA_HOLD_FRAME="$HOLD"} "$VELMORA" "$@" 2>>"$tmp/stderr" &
  VPID=$!
  pids+=("$VPID")
}

# idle_start ARGS...: velmora --idle ARGS as the session's user, with a frame report of its own
# that the saver it starts inherits; sets IDLE (the watcher itself), VPID to it and REPORT. It
# holds none of the pipes to the tests' clients.
idle_start() {
  new_report
  [ "$(id -u)" != 0 ] || chown "$COMP_USER" "$REPORT"
  (
    for fd in ${rdkeys_fd:-} ${vinput_fd:-} ${inhibit_fd:-}; do eval "exec $fd>&-"; done
    user_exec env VELMORA_FRAME_REPORT="$REPORT" "$VELMORA" --idle "$@"
  ) 2>>"$tmp/stderr" &
  IDLE=$!
  VPID=$IDLE
  pids+=("$IDLE")
}
# idle_stop: SIGTERM ends the watcher, and a saver it runs.
idle_stop() {
  local saver
  saver=$(children_of "$IDLE")
  kill -TERM "$IDLE" 2>/dev/null
  gone "$IDLE $saver" 5 && pass "SIGTERM ends the watcher${saver:+ and its saver}" || fail "the watcher outlived SIGTERM"
}
# start_inhibitor: idle_inhibit as the session's user, a visible window holding an idle
# inhibitor; inhibit_fd is its input ("release" lets it go).
start_inhibitor() {
  rm -f "$tmp/inhibit.in"
  mkfifo "$tmp/inhibit.in"
  as_user "$IDLE_INHIBIT" <"$tmp/inhibit.in" >"$tmp/inhibit.out" 2>>"$tmp/stderr" &
  pids+=("$!")
  exec {inhibit_fd}>"$tmp/inhibit.in"
  wait_until 10 grep -q held "$tmp/inhibit.out" && pass "the client holds an inhibitor" ||
    fail "the inhibitor client did not start: $(tail -n 5 "$tmp/stderr")"
}
# expect_keys_keep_it_off: with a watcher of --idle 2, 6 s of keys (one every half second) start
# no saver.
expect_keys_keep_it_off() {
  local i
  for i in $(seq 1 12); do
    comp_key || fail "no key could be typed"
    sleep 0.5
  done
  [ -z "$(children_of "$IDLE")" ] && [ "$(frame_lines)" = 0 ] && pass "6 s of keys: no saver" ||
    fail "the saver started while keys were typed"
}
# expect_refused DESKTOP MESSAGE: velmora --idle 2 --lock in a session XDG_CURRENT_DESKTOP names
# DESKTOP ends with status 1, its message naming the desktop's own lock.
expect_refused() {
  as_user env XDG_CURRENT_DESKTOP="$1" "$VELMORA" --idle 2 --lock >/dev/null 2>"$tmp/refused.err" &
  expect_exit "--idle 2 --lock on $COMPOSITOR as $1" "$!" 10 1 "$2" "$tmp/refused.err"
}

# comp_device COMMAND: vinput (cage, KWin) does it; returns once the compositor has it.
comp_device() {
  local before
  before=$(grep -c . "$tmp/vinput.out")
  echo "$1" >&"$vinput_fd"
  wait_until 10 eval '[ "$(grep -c . "$tmp/vinput.out")" -gt "$before" ]' &&
    [ "$(tail -n 1 "$tmp/vinput.out")" = ok ]
}

comp_key() {
  local before
  case "$COMPOSITOR" in
    weston)
      # Into the X11 backend's window, which passes it on to the focused client.
      local win
      win=$(DISPLAY=$WESTON_X xdotool search --class weston | head -n 1)
      DISPLAY=$WESTON_X xdotool windowfocus --sync "$win" key x
      ;;
    cage | kwin) comp_device "key x" ;;
    mutter)
      before=$(grep -c . "$tmp/rdkeys.out")
      echo "key 45" >&"$rdkeys_fd"
      wait_until 10 eval '[ "$(grep -c . "$tmp/rdkeys.out")" -gt "$before" ]' &&
        [ "$(tail -n 1 "$tmp/rdkeys.out")" = ok ]
      ;;
  esac
}

# comp_shot FILE ID X Y W H: what output ID shows. weston shoots every output at once, laid out as
# the saver's picture is: the part X Y W H is that output.
comp_shot() {
  case "$COMPOSITOR" in
    weston)
      local dir=$tmp/shot.$$ shot
      rm -rf "$dir" && mkdir "$dir" && chmod 0777 "$dir"
      (cd "$dir" && timeout 20 "${comp_as[@]}" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
        WAYLAND_DISPLAY="$WAYLAND_DISPLAY" weston-screenshooter) >/dev/null 2>&1 || return 1
      shot=$(ls "$dir"/*.png 2>/dev/null | head -n 1)
      [ -n "$shot" ] && "$PIXELS" crop "$shot" "$3" "$4" "$5" "$6" "$1"
      local st=$?
      rm -rf "$dir"
      return $st
      ;;
    cage) as_user timeout 20 grim -o "$2" - >"$1" ;;
    *) return 1 ;;
  esac
}

# weston's own account of what it shows: its scene graph (views, their layers and places).
weston_scene() { as_user timeout 10 weston-debug scene-graph 2>/dev/null; }
# weston_settled SHELL: the scene in $tmp/scene has no fade over it, and the desktop shell's
# panels.
weston_settled() {
  awk '/^Layer/ { fade = $4 ~ /^0xffffffff/ } fade && /View/ { busy = 1 } END { exit busy }' "$tmp/scene" &&
    { [ "$1" != desktop ] || grep -q "panel for output" "$tmp/scene"; }
}

# kwin_windows: KWin's own list of its windows, "CAPTION OUTPUT X Y W H FULLSCREEN" a line,
# through a script it runs (its lines reach its log).
kwin_windows() {
  local mark="velmora-windows-$RANDOM$RANDOM" script=$tmp/windows.js id
  cat >"$script" <<EOF
for (const w of workspace.windowList())
  print("$mark", w.caption, w.output ? w.output.name : "-", w.frameGeometry.x, w.frameGeometry.y,
        w.frameGeometry.width, w.frameGeometry.height, w.fullScreen);
print("$mark", "end");
EOF
  chmod 0644 "$script"
  id=$(as_user gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.loadScript "$script" "$mark" | tr -dc 0-9)
  [ -n "$id" ] || return 1
  as_user gdbus call --session --dest org.kde.KWin --object-path "/Scripting/Script$id" \
    --method org.kde.kwin.Script.run >/dev/null || return 1
  wait_until 5 grep -q "$mark end" "$COMP_RUNTIME/log" || return 1
  grep -a "js: $mark " "$COMP_RUNTIME/log" | grep -v "$mark end" | sed "s/.*js: $mark //"
  as_user gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.unloadScript "$mark" >/dev/null
}

finish_checks() {
  # A sanitizer's report (the sanitize build) is a failure even when the run went on.
  local report="runtime error|AddressSanitizer|LeakSanitizer"
  if grep -qE "$report" "$tmp/stderr" 2>/dev/null; then
    grep -E "$report" "$tmp/stderr" | head -n 3
    fail "the saver reported errors on stderr"
  fi
}
