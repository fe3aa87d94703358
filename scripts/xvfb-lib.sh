# Starts a private Xvfb for the caller and exports DISPLAY; stops it when the caller exits.
# Usage: . scripts/xvfb-lib.sh; start_xvfb 1920x1080x24
start_xvfb() {
  local geometry="${1:-1920x1080x24}"
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp -dpi 96 >"${XVFB_LOG:-/dev/null}" 2>&1 &
  XVFB_PID=$!
  trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
  local i
  for i in $(seq 1 100); do
    if [ -e "/tmp/.X11-unix/X$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "xvfb: the X server on :$n did not start" >&2
  return 1
}
