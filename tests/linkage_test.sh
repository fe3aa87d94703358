#!/usr/bin/env bash
# Fails if any of the programs loads a library whose file name matches the pattern, however
# indirectly (ldd lists the whole closure): the headless programs must run where there is no
# display library at all, and a new dependency must not bring one back.
#   linkage_test.sh <extended regex> <program>...
set -uo pipefail
pattern=$1
shift
status=0
for bin in "$@"; do
  if ! libs=$(ldd "$bin" 2>&1); then
    echo "FAIL: ldd cannot list what $bin loads: $libs"
    status=1
    continue
  fi
  bad=$(awk '{print $1}' <<<"$libs" | grep -E "$pattern" | sort -u | tr '\n' ' ')
  if [ -n "$bad" ]; then
    echo "FAIL: $(basename "$bin") loads $bad"
    status=1
  else
    echo "ok: $(basename "$bin")"
  fi
done
exit $status
