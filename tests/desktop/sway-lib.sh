# A private headless sway for the desktop tests: outputs of given sizes side by side, Xwayland,
# screenshots of each output and keys typed into the session.
# Usage:
#   . tests/desktop/sway-lib.sh
#   sway_check || exit $?          # 77 with the reason where sway is missing, 1 if VELMORA_REQUIRE_X
#   start_sway 1920x1080 1280x1024 # outputs left to right; sets the variables below
#   ...; stop_sway                 # also from the caller's EXIT trap
# Sets SWAY_PID, SWAYSOCK, WAYLAND_DISPLAY, XDG_RUNTIME_DIR (for clients: exported),
# SWAY_OUTPUTS (output names, left to right), SWAY_X_DISPLAY (Xwayland's ":N"),
# and SWAY_LAYOUT ("NAME X Y W H" lines, one an output).
# sway refuses to run as root: as root it runs as SWAY_USER (default nobody) with a private 0700
# runtime directory; clients started by the caller (root) reach it all the same.

sway_check() {
  local missing="" t
  for t in sway swaymsg Xwayland grim wtype; do
    command -v "$t" >/dev/null 2>&1 || missing="$missing $t"
  done
  [ -z "$missing" ] && return 0
  if [ -n "${VELMORA_REQUIRE_X:-}" ]; then
    echo "${SUITE:-sway tests}: FAILED: missing:$missing (scripts/setup installs them)" >&2
    return 1
  fi
  echo "${SUITE:-sway tests}: skipped: missing:$missing (scripts/setup installs them)" >&2
  return 77
}

# Runs swaymsg on our sway; prints its output.
sway_msg() { swaymsg -s "$SWAYSOCK" "$@"; }

# sway_refresh HZ: every output of start_sway at its size, refreshed HZ times a second.
sway_refresh() {
  local out size
  for out in "${SWAY_OUTPUTS[@]}"; do
    size=$(sway_layout | awk -v o="$out" '$1 == o { print $4 "x" $5 }')
    sway_msg output "$out" mode "$size@${1}Hz" >/dev/null || return 1
  done
}

# start_sway SIZE... : one headless output per size (WxH), placed left to right from 0,0, each at
# scale 1, with Xwayland on. Returns 1, saying why, when sway does not come up.
start_sway() {
  local user="${SWAY_USER:-nobody}" i n sock="" out x
  SWAY_RUNTIME=$(mktemp -d /tmp/velmora-sway.XXXXXX) || return 1
  chmod 0700 "$SWAY_RUNTIME"
  local runas=()
  if [ "$(id -u)" = 0 ]; then
    chown "$user:$(id -gn "$user")" "$SWAY_RUNTIME" || return 1
    runas=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
  fi
  # No bar, no wallpaper program, no borders: what shows is the clients and sway's own clear.
  cat >"$SWAY_RUNTIME/config" <<'EOF'
xwayland enable
default_border none
default_floating_border none
focus_follows_mouse no
EOF
  chmod 0644 "$SWAY_RUNTIME/config"
  # Started in its own directory: the caller's may be closed to sway's user.
  (cd "$SWAY_RUNTIME" && exec env -i PATH="$PATH" HOME="$SWAY_RUNTIME" XDG_RUNTIME_DIR="$SWAY_RUNTIME" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
    "${runas[@]}" sway -c "$SWAY_RUNTIME/config") >"$SWAY_RUNTIME/log" 2>&1 &
  SWAY_PID=$!
  for i in $(seq 1 100); do
    sock=$(ls "$SWAY_RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    if [ -n "$sock" ] && swaymsg -s "$sock" -t get_version >/dev/null 2>&1; then break; fi
    sock=""
    kill -0 "$SWAY_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$sock" ]; then
    echo "sway: did not start: $(tail -n 3 "$SWAY_RUNTIME/log" | tr '\n' ' ')" >&2
    stop_sway
    return 1
  fi
  export SWAYSOCK=$sock XDG_RUNTIME_DIR=$SWAY_RUNTIME
  WAYLAND_DISPLAY=$(cd "$SWAY_RUNTIME" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1)
  export WAYLAND_DISPLAY
  for i in $(seq 2 $#); do sway_msg create_output >/dev/null || { stop_sway; return 1; }; done
  n=0 x=0
  SWAY_OUTPUTS=()
  SWAY_LAYOUT=""
  for out in $(sway_msg -t get_outputs -r | grep -o '"name": "[^"]*"' | cut -d'"' -f4); do
    n=$((n + 1))
    [ "$n" -le $# ] || break
    local size=${!n}
    sway_msg output "$out" resolution "$size" position "$x" 0 scale 1 >/dev/null || { stop_sway; return 1; }
    SWAY_OUTPUTS+=("$out")
    SWAY_LAYOUT+="$out $x 0 ${size%x*} ${size#*x}"$'\n'
    x=$((x + ${size%x*}))
  done
  [ "$n" -ge $# ] || { echo "sway: only $n of $# outputs" >&2; stop_sway; return 1; }
  # Xwayland starts with its first client; sway tells its own children where it is.
  sway_msg exec "printf '%s\n' \"\$DISPLAY\" >$SWAY_RUNTIME/display.tmp && mv $SWAY_RUNTIME/display.tmp $SWAY_RUNTIME/display" >/dev/null
  for i in $(seq 1 50); do [ -s "$SWAY_RUNTIME/display" ] && break; sleep 0.1; done
  SWAY_X_DISPLAY=$(cat "$SWAY_RUNTIME/display" 2>/dev/null)
  [ -n "$SWAY_X_DISPLAY" ] || { echo "sway: no Xwayland display" >&2; stop_sway; return 1; }
  # Xwayland lets in only its own user: the caller's clients are let in too.
  if [ ${#runas[@]} -gt 0 ]; then
    for i in $(seq 1 100); do
      (cd / && DISPLAY=$SWAY_X_DISPLAY exec "${runas[@]}" xhost "+si:localuser:$(id -un)") >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  # Wait until Xwayland answers, with every output in its RandR.
  for i in $(seq 1 100); do
    [ "$(DISPLAY=$SWAY_X_DISPLAY xrandr --listmonitors 2>/dev/null | head -n 1)" = "Monitors: $#" ] && return 0
    sleep 0.1
  done
  echo "sway: Xwayland on '$SWAY_X_DISPLAY' did not show $# monitors" >&2
  stop_sway
  return 1
}

stop_sway() {
  if [ -n "${SWAY_PID:-}" ]; then
    kill "$SWAY_PID" 2>/dev/null
    wait "$SWAY_PID" 2>/dev/null
    SWAY_PID=""
  fi
  if [ -n "${SWAY_RUNTIME:-}" ]; then
    rm -rf "$SWAY_RUNTIME"
    SWAY_RUNTIME=""
  fi
}

# sway_shot OUTPUT FILE.png: what that output shows.
# Bounded: a compositor that stops answering fails the check instead of hanging the test.
sway_shot() { timeout 20 grim -o "$1" "$2"; }

# sway_key KEY...: types the keys into the focused client (wtype loses keys without the pause).
sway_key() { wtype -s 300 "$@"; }

# The output names and their layout, as the X side sees them: "NAME X Y W H" lines.
sway_layout() { printf '%s' "$SWAY_LAYOUT"; }
