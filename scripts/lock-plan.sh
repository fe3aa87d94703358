# Where scripts/test runs the locker's tests, which need a sway with ext-session-lock-v1 (1.8 or
# later) and root (they make a user with a password of its own).
# Usage: . scripts/lock-plan.sh; lock_plan
#
# lock_plan prints one line:
#   host           the host's sway has the protocol: run them here (as root, where CI=true or
#                  VELMORA_LOCK_ROOT=1 allows the test user on this machine)
#   debian13       it has not (Debian 12's sway is 1.7): run them in a Debian 13 root that
#                  scripts/test-debian13 makes
#   skip REASON    neither can be done here, and nothing asks for them
#   fail REASON    neither can be done here, but CI=true or VELMORA_REQUIRE_LOCK=1 asks for them
# It asks only `sway --version`, `id -u`, `unshare` (a mount and a network namespace, as
# scripts/test-debian13 makes them) and which of scripts/test-debian13's tools are on PATH.

# The host's sway version ("1.10.1"); empty without sway.
host_sway_version() {
  command -v sway >/dev/null 2>&1 || return 0
  sway --version 2>&1 | grep -o '[0-9][0-9.]*' | head -n 1
}

# Whether that version has ext-session-lock-v1, which came with sway 1.8.
sway_has_session_lock() {
  [ -n "$1" ] && [ "$(printf '%s\n1.8\n' "$1" | sort -V | head -n 1)" = 1.8 ]
}

# Why no Debian 13 root can be made here; nothing when one can.
debian13_blocker() {
  local tool out
  if [ "${VELMORA_SKIP_DEBIAN13:-}" = 1 ]; then
    echo "VELMORA_SKIP_DEBIAN13=1 leaves out the Debian 13 root"
    return
  fi
  if [ "$(id -u)" != 0 ]; then
    echo "making the Debian 13 root needs root (run scripts/test as root)"
    return
  fi
  for tool in mmdebstrap unshare chroot git; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "making the Debian 13 root needs $tool, which is missing (scripts/setup installs it)"
      return
    fi
  done
  # In a container the namespaces scripts/test-debian13 runs in are often refused ("cannot
  # change root filesystem propagation").
  if ! out=$(unshare --mount --propagation private --net true 2>&1); then
    echo "the Debian 13 root cannot be entered here: unshare says '$(tr '\n' ' ' <<<"$out" | sed 's/ *$//')'"
  fi
}

lock_plan() {
  local version why
  version=$(host_sway_version)
  if sway_has_session_lock "$version"; then
    if [ "$(id -u)" != 0 ]; then
      why="sway $version here has ext-session-lock-v1, but the lock tests make a test user: run scripts/test as root"
    elif [ "${CI:-}" = true ] || [ "${VELMORA_LOCK_ROOT:-}" = 1 ]; then
      echo host
      return
    else
      why="sway $version here has ext-session-lock-v1, but the lock tests would make a user with a password (velmora-locktest) on this machine: VELMORA_LOCK_ROOT=1 allows it"
    fi
  else
    why=$(debian13_blocker)
    if [ -z "$why" ]; then
      echo debian13
      return
    fi
    if [ -n "$version" ]; then
      why="sway $version here lacks ext-session-lock-v1, and $why"
    else
      why="there is no sway here, and $why"
    fi
  fi
  if [ "${CI:-}" = true ] || [ "${VELMORA_REQUIRE_LOCK:-}" = 1 ]; then
    echo "fail $why"
  else
    echo "skip $why"
  fi
}
