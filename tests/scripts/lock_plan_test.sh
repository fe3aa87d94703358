#!/usr/bin/env bash
# Where scripts/test runs the locker's tests (scripts/lock-plan.sh), on made-up hosts: a fake
# sway, id, unshare and the root's tools on a PATH of their own, the environment as CI or a
# developer sets it. No container, no root, nothing of the real host is asked.
set -u
plan_lib=$(cd "$(dirname "$0")/../../scripts" && pwd)/lock-plan.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# The few real tools the plan uses besides the faked ones.
mkdir -p "$tmp/tools"
for t in grep sort head tr sed cat; do ln -s "$(command -v "$t")" "$tmp/tools/$t"; done

# host SWAY UID UNSHARE TOOLS: makes $tmp/bin a host with that sway version (none: no sway),
# uid, unshare's answer (ok, or the message it fails with) and the root's tools (all, or the one
# that is missing).
host() {
  rm -rf "$tmp/bin"
  mkdir -p "$tmp/bin"
  if [ "$1" != none ]; then
    printf '#!/bin/sh\necho "sway version %s"\n' "$1" >"$tmp/bin/sway"
  fi
  printf '#!/bin/sh\n[ "$1" = -u ] && echo %s\n' "$2" >"$tmp/bin/id"
  if [ "$3" = ok ]; then
    printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/unshare"
  else
    printf '#!/bin/sh\necho "%s" >&2\nexit 1\n' "$3" >"$tmp/bin/unshare"
  fi
  local t
  for t in mmdebstrap chroot git; do
    [ "$4" = "no-$t" ] || printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/$t"
  done
  chmod +x "$tmp/bin"/*
}

bash=$(command -v bash)
# check WHAT WANT ENV...: lock_plan on that host with only ENV set prints one line: WANT is the
# plan (host, debian13), or skip|PART and fail|PART for a skip or a failure whose reason holds
# PART.
check() {
  local what=$1 want=$2 got plan part=""
  shift 2
  got=$(env -i PATH="$tmp/bin:$tmp/tools" "$@" "$bash" -c '. "$1"; lock_plan' plan "$plan_lib")
  plan=${want%%|*}
  [ "$plan" = "$want" ] || part=${want#*|}
  if [ "$(wc -l <<<"$got")" = 1 ] && [ "${got%% *}" = "$plan" ] && [[ "$got" == *"$part"* ]]; then
    echo "  ok: $what: $got"
  else
    echo "  FAIL: $what: '$got', wanted '$want'"
    failures=$((failures + 1))
  fi
}

propagation="unshare: cannot change root filesystem propagation: Permission denied"

echo "== hosts without ext-session-lock-v1: the Debian 13 root where it can be made"
host 1.7 0 ok all
check "Debian 12 as root in CI (what CI runs)" debian13 CI=true
check "Debian 12 as root" debian13
check "Debian 12 as root, lock tests required" debian13 VELMORA_REQUIRE_LOCK=1
host 1.7.1 0 ok all
check "sway 1.7.1" debian13 CI=true
host none 0 ok all
check "no sway at all" "skip|there is no sway here" VELMORA_SKIP_DEBIAN13=1
check "no sway, the root can be made" debian13

echo "== where the root cannot be made: skipped with the reason, a failure where asked for"
host 1.7 1000 ok all
check "not root" "skip|needs root" 
check "not root in CI" "fail|needs root" CI=true
check "not root, required" "fail|needs root" VELMORA_REQUIRE_LOCK=1
check "not root, CI=false" "skip|needs root" CI=false
host 1.7 0 ok no-mmdebstrap
check "no mmdebstrap" "skip|needs mmdebstrap" 
check "no mmdebstrap in CI" "fail|needs mmdebstrap" CI=true
host 1.7 0 ok no-git
check "no git" "skip|needs git"
host 1.7 0 "$propagation" all
check "a container refusing the namespaces" "skip|cannot change root filesystem propagation"
check "that container in CI" "fail|cannot change root filesystem propagation" CI=true
check "that container, required" "fail|sway 1.7 here lacks ext-session-lock-v1" VELMORA_REQUIRE_LOCK=1
host 1.7 0 ok all
check "the root left out on purpose" "skip|VELMORA_SKIP_DEBIAN13=1" VELMORA_SKIP_DEBIAN13=1
check "the root left out, but required" "fail|VELMORA_SKIP_DEBIAN13=1" VELMORA_SKIP_DEBIAN13=1 VELMORA_REQUIRE_LOCK=1

echo "== hosts with ext-session-lock-v1: on the host, no root made"
for v in 1.8 1.8.1 1.9 1.10 1.10.1 2.0; do
  host "$v" 0 "$propagation" no-mmdebstrap
  check "sway $v as root in CI" host CI=true
done
host 1.10 0 ok all
check "as root with the test user allowed" host VELMORA_LOCK_ROOT=1
check "as root, the test user not allowed" "skip|VELMORA_LOCK_ROOT=1 allows it"
check "as root, required but the user not allowed" "fail|VELMORA_LOCK_ROOT=1 allows it" VELMORA_REQUIRE_LOCK=1
host 1.10 1000 ok all
check "not root" "skip|run scripts/test as root"
check "not root in CI" "fail|run scripts/test as root" CI=true
check "not root, even with the user allowed" "skip|run scripts/test as root" VELMORA_LOCK_ROOT=1

if [ "$failures" -ne 0 ]; then
  echo "lock plan tests: FAILED: $failures"
  exit 1
fi
echo "lock plan tests: all passed"
