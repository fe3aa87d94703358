#!/usr/bin/env bash
# The saver on weston: its desktop shell with two outputs side by side, a panel on each, and its
# kiosk shell. What each output shows is compared with velmora-render's frame, and weston's own
# account of its views says where it put them; velmora --idle, which weston gives nothing to
# watch, refused with the reason. See compositor-lib.sh for how weston runs.
SUITE="weston desktop tests"
COMPOSITOR=weston
. "$(dirname "$0")/compositor-lib.sh"

# The saver's views, as weston's scene graph has them: "LAYER X Y X2 Y2" a line (the layer's
# position: 0xb0000000 is the desktop shell's fullscreen layer, over its panels).
saver_views() {
  weston_scene | awk '/^Layer/ { layer = $4; sub(/\).*/, "", layer) }
    /^\tView .*role xdg_toplevel.*top-level window .Velmora_Main/ {
      getline; gsub(/[(),>-]/, " "); print layer, $2, $3, $4, $5 }' | sort -k2,2n
}
left_behind() { [ -z "$(saver_views)" ] || echo "saver views"; }

echo "== the desktop shell, two outputs"
start_compositor --width=1920 --height=1080 --output-count=2
HOLD=20 start_saver /s --seed 4242
# Each output shows its part of the layout's picture, its panel covered.
expect_frame "desktop shell" 3840x1080 4242 20 2 comp_shot
want="0xb0000000 0 0 1920 1080
0xb0000000 1920 0 3840 1080"
views=$(saver_views)
[ "$views" = "$want" ] && pass "weston shows both views over the panels, one on each output" ||
  fail "weston's views of the saver: $(tr '\n' ';' <<<"$views") (wanted $(tr '\n' ';' <<<"$want"))"
comp_key
expect_ends "a key"
echo "== it animates"
start_saver /s
frames_grow && pass "the frames go on" || fail "no new frames: $(report_lines | tail -n 2 | tr '\n' ';')"
comp_key
expect_ends "a key while it animates"
# weston tells clients nothing of idle time (it blanks and locks by itself): --idle says so.
idle_start 2
expect_exit "velmora --idle on weston" "$IDLE" 10 1 "offers no ext-idle-notify-v1" "$tmp/stderr"
stop_compositor

echo "== the kiosk shell"
start_compositor --width=1920 --height=1080 --shell=kiosk
HOLD=5 start_saver /s --seed 99
expect_frame "kiosk shell" 1920x1080 99 5 1 comp_shot
comp_key
expect_ends "a key on the kiosk shell"
finish
