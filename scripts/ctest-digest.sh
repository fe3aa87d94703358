# ctest_digest BUILD_DIR [LINES]: for each test that failed in the last ctest run in BUILD_DIR, its
# name and the last LINES (default 40) lines of what it printed. CI shows only the end of a long
# log; this puts the reason for a failure there.
ctest_digest() {
  local dir=$1/Testing/Temporary lines=${2:-40}
  [ -s "$dir/LastTestsFailed.log" ] || return 0
  local name
  while IFS=: read -r _ name; do
    echo "---- failed: $name (last $lines lines of its output)"
    awk -v name="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " { inside = (substr($0, index($0, "Test: ") + 6) == name); next }
      inside && $0 == "Output:" { getline; out = 1; next }
      inside && out && $0 == "<end of output>" { out = 0; inside = 0; next }
      inside && out { print }
    ' "$dir/LastTest.log" | tail -n "$lines"
  done <"$dir/LastTestsFailed.log"
}
