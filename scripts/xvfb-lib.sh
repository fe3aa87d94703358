# Private Xvfb servers for scripts and tests.
# Usage: . scripts/xvfb-lib.sh; start_xvfb 1920x1080x24

# Starts Xvfb with the given arguments on a display it picks itself (-displayfd: it binds a free
# one, so servers starting at the same moment cannot take the same number) and waits until it
# accepts connections. Sets XVFB_PID and XVFB_DISPLAY (":N"); on failure says why and returns 1.
launch_xvfb() {
  # A server that says it is ready may still be unreachable: where another server (one ending,
  # or in another root) holds the abstract socket of its number, clients reach that one instead.
  # Such a server is kept until a good one has started, so the next try gets another number.
  # (A server with -auth wants its caller's cookie: it is taken as it starts.)
  local try bad=() checked=1 a
  for a in "$@"; do [ "$a" = -auth ] && checked=0; done
  for try in 1 2 3; do
    launch_xvfb_once "$@" || break
    if [ "$checked" = 0 ] || DISPLAY=$XVFB_DISPLAY xdpyinfo >/dev/null 2>&1; then
      [ ${#bad[@]} -eq 0 ] || kill "${bad[@]}" 2>/dev/null || true
      return 0
    fi
    bad+=("$XVFB_PID")
  done
  [ ${#bad[@]} -eq 0 ] || kill "${bad[@]}" 2>/dev/null || true
  echo "xvfb: no X server that clients can reach ($*)" >&2
  return 1
}

launch_xvfb_once() {
  local out log i n=""
  out=$(mktemp) log=$(mktemp)
  # -noreset: by default the server resets when its last client leaves, and a client that
  # connects during the reset is turned away; a check that connects and leaves (xdpyinfo, a
  # window lookup) would then make the next start fail now and then.
  Xvfb -displayfd 3 -noreset "$@" 3>"$out" >"${XVFB_LOG:-$log}" 2>&1 &
  XVFB_PID=$!
  for i in $(seq 1 300); do
    # The number comes with a newline once the server is ready; read fails before it.
    if IFS= read -r n <"$out" && [ -n "$n" ]; then break; fi
    n=""
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$out"
  if [ -z "$n" ]; then
    echo "xvfb: no X server started ($*): $(tail -n 3 "${XVFB_LOG:-$log}" 2>/dev/null | tr '\n' ' ')" >&2
    kill "$XVFB_PID" 2>/dev/null || true
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  XVFB_DISPLAY=":$n"
}

# A private Xvfb for the caller: exports DISPLAY and stops the server when the caller exits.
start_xvfb() {
  local geometry="${1:-1920x1080x24}"
  launch_xvfb -screen 0 "$geometry" -nolisten tcp -dpi 96 || return 1
  trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
  export DISPLAY=$XVFB_DISPLAY
}
