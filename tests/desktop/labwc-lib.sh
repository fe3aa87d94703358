# A private headless labwc for the desktop tests: outputs of given sizes side by side, placed,
# powered off and on through the compositor's output protocols, and screenshots of each.
# Usage:
#   . tests/desktop/labwc-lib.sh
#   labwc_check || exit $?           # 77 with the reason where labwc, wlopm, wlr-randr or grim
#                                    # is missing (Debian 12 has no labwc); 1 if VELMORA_REQUIRE_LOCK
#   start_labwc 1920x1080 1280x1024  # outputs left to right; sets the variables below
#   ...; stop_labwc                  # also from the caller's EXIT trap
# Sets LABWC_PID, WAYLAND_DISPLAY, XDG_RUNTIME_DIR (for clients: exported) and LABWC_OUTPUTS
# (output names, left to right). As root, labwc runs as LABWC_USER (default nobody) with a private
# 0700 runtime directory; clients started by the caller (root) reach it all the same.
# Its pointer is an empty cursor theme's: labwc draws a pointer over the first output even with
# no pointing device, which no picture of ours has.

labwc_check() {
  local missing="" t
  for t in labwc wlopm wlr-randr grim wtype; do
    command -v "$t" >/dev/null 2>&1 || missing="$missing $t"
  done
  [ -z "$missing" ] && return 0
  if [ -n "${VELMORA_REQUIRE_LOCK:-}" ]; then
    echo "${SUITE:-labwc tests}: FAILED: missing:$missing (scripts/setup installs them on Debian 13)" >&2
    return 1
  fi
  echo "${SUITE:-labwc tests}: skipped: missing:$missing (Debian 13 has them; scripts/setup installs them there)" >&2
  return 77
}

# labwc_randr ARGS...: wlr-randr on our labwc.
labwc_randr() { wlr-randr "$@"; }
# labwc_place OUTPUT X Y [WxH]: puts the output at X,Y of the layout (at that size); on, if it
# was disabled (the output plugged in again).
labwc_place() {
  labwc_randr --output "$1" --on ${4:+--custom-mode "$4"} --pos "$2,$3"
}
# labwc_unplug OUTPUT: disables the output (its wl_output goes, as when it is unplugged).
labwc_unplug() { labwc_randr --output "$1" --off; }
# labwc_power OUTPUT on|off: powers the output on or off (wlr-output-power-management), as an
# idle daemon does; it stays in the layout.
labwc_power() { wlopm --"$2" "$1"; }
# labwc_shot OUTPUT FILE.png: what that output shows (bounded, as sway_shot).
labwc_shot() { timeout 20 grim -o "$1" "$2"; }

# A cursor theme whose cursors are one transparent pixel (an Xcursor file of one 1x1 image at
# the nominal size 24).
labwc_empty_cursors() {
  local dir=$1/none/cursors
  mkdir -p "$dir"
  le32() {
    local v=$1 i
    for i in 0 8 16 24; do printf "\\x$(printf %02x $(((v >> i) & 255)))"; done
  }
  {
    printf Xcur; le32 16; le32 65536; le32 1    # the header: its size, version, one entry
    le32 0xfffd0002; le32 24; le32 28            # the entry: an image of size 24, at byte 28
    le32 36; le32 0xfffd0002; le32 24; le32 1    # the image's header
    le32 1; le32 1; le32 0; le32 0; le32 0       # 1x1, hot spot 0,0, no delay
    le32 0                                       # the pixel, transparent
  } >"$dir/default"
  ln -s default "$dir/left_ptr"
}

# start_labwc SIZE...: one headless output per size (WxH), placed left to right from 0,0 at
# scale 1. Returns 1, saying why, when labwc does not come up.
start_labwc() {
  local user="${LABWC_USER:-nobody}" i out x
  LABWC_RUNTIME=$(mktemp -d /tmp/velmora-labwc.XXXXXX) || return 1
  chmod 0700 "$LABWC_RUNTIME"
  labwc_empty_cursors "$LABWC_RUNTIME/icons"
  local runas=()
  if [ "$(id -u)" = 0 ]; then
    chown -R "$user:$(id -gn "$user")" "$LABWC_RUNTIME" || return 1
    runas=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
    # Xwayland's sockets are root's, as on a booted system (labwc refuses a directory of another).
    install -d -m 1777 -o root -g root /tmp/.X11-unix
  fi
  (cd "$LABWC_RUNTIME" && exec env -i PATH="$PATH" HOME="$LABWC_RUNTIME" XDG_RUNTIME_DIR="$LABWC_RUNTIME" \
    XCURSOR_PATH="$LABWC_RUNTIME/icons" XCURSOR_THEME=none XCURSOR_SIZE=24 \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=$# \
    "${runas[@]}" labwc) >"$LABWC_RUNTIME/log" 2>&1 &
  LABWC_PID=$!
  export XDG_RUNTIME_DIR=$LABWC_RUNTIME WAYLAND_DISPLAY=wayland-0
  for i in $(seq 1 100); do
    [ -S "$LABWC_RUNTIME/$WAYLAND_DISPLAY" ] && labwc_randr >/dev/null 2>&1 && break
    kill -0 "$LABWC_PID" 2>/dev/null || break
    sleep 0.1
  done
  LABWC_OUTPUTS=($(labwc_randr 2>/dev/null | awk '/^[^ ]/ { print $1 }' | sort -V))
  if [ "${#LABWC_OUTPUTS[@]}" -lt $# ]; then
    echo "labwc: did not start with $# outputs: $(tail -n 3 "$LABWC_RUNTIME/log" | tr '\n' ' ')" >&2
    stop_labwc
    return 1
  fi
  x=0 i=0
  for size in "$@"; do
    out=${LABWC_OUTPUTS[$i]}
    labwc_place "$out" "$x" 0 "$size" || { echo "labwc: cannot place $out" >&2; stop_labwc; return 1; }
    x=$((x + ${size%x*})) i=$((i + 1))
  done
}

stop_labwc() {
  if [ -n "${LABWC_PID:-}" ]; then
    kill "$LABWC_PID" 2>/dev/null
    wait "$LABWC_PID" 2>/dev/null
    LABWC_PID=""
  fi
  if [ -n "${LABWC_RUNTIME:-}" ]; then
    rm -rf "$LABWC_RUNTIME"
    LABWC_RUNTIME=""
  fi
}
