# Shared by the tests that lock a session (lock_test.sh, idle_wayland_test.sh): the test user
# with a password, what the outputs show, the running locker, and typing the password.
# The caller defines skip WHY (a skip, or a failure under VELMORA_REQUIRE_LOCK).

# lock_user: makes the test user with a password of its own; sets user, password and secret
# (what no output may hold). Only as root in a throw-away root (VELMORA_LOCK_ROOT=1).
lock_user() {
  [ "$(id -u)" = 0 ] && [ -n "${VELMORA_LOCK_ROOT:-}" ] ||
    skip "needs a test user with a password, made as root in a throw-away Debian 13 root (scripts/test runs it there through scripts/test-debian13)"
  user=velmora-locktest
  id "$user" >/dev/null 2>&1 || useradd -m -s /bin/bash "$user" || skip "useradd failed"
  # Not ASCII: typed through the compositor's keymap.
  secret=$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')
  password="pässwörd-$secret"
  printf '%s:%s\n' "$user" "$password" | chpasswd || skip "chpasswd failed"
  # As on a booted system, root's: an Xwayland of the test user would make it the user's, and
  # other users' Xwayland would refuse it afterwards.
  install -d -m 1777 -o root -g root /tmp/.X11-unix
  # The service as cmake --install puts it.
  [ -e /etc/pam.d/velmora ] || cp "$(dirname "${BASH_SOURCE[0]}")/../../packaging/pam/velmora" /etc/pam.d/velmora
}

colour_count() {  # colour_count FILE RRGGBB: how many pixels have that colour
  local all
  all=$("$PIXELS" unlike "$1" 0 0 99999 99999 1000000)
  echo $((all - $("$PIXELS" unlike "$1" 0 0 99999 99999 "$2")))
}
red() { colour_count "$1" FF0000; }  # sway's colour for a lock whose locker died
magenta() { colour_count "$1" FF00FF; }  # the test's background, where no client covers it

# The locker that holds the session's locker lock file (the daemon's pid after --daemonize).
locker_pid() {
  local p
  for p in /proc/[0-9]*; do
    if ls -l "$p/fd" 2>/dev/null | grep -q "$XDG_RUNTIME_DIR/velmora-locker.lock"; then
      echo "${p#/proc/}"
      return 0
    fi
  done
  return 1
}
# Escape first: whatever was typed before goes.
# One wtype for all of it: each starts a keyboard of its own, and the first keys after a new
# keyboard's keymap can be lost.
type_password() { wtype -s 300 -k Escape "$1" -k Return; }
