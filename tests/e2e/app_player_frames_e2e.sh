#!/usr/bin/env bash
# The player's canvases follow what plays, with real timers: a station whose tone beats
# twice a second moves the level meters; after the list page and back they move again; a
# stop leaves the logo alone on the canvas; playing again brings the bars back. (The
# frames stop while nothing can change, so each of these needs them to start again.)
# Usage: app_player_frames_e2e.sh PATH_TO_HALVANE
set -u
BIN=$1
. "$(dirname "$0")/e2e_lib.sh"
[ -n "${HALVANE_ICECAST_PORT:-}" ] || skip_or_fail "HALVANE_ICECAST_PORT is not set"

ffmpeg -nostdin -loglevel error -re -f lavfi \
  -i "aevalsrc=0.8*sin(2*PI*440*t)*gt(sin(2*PI*2*t)\,0):s=44100" -ac 2 -c:a libmp3lame \
  -b:a 128k -f mp3 -content_type audio/mpeg -method PUT -auth_type basic -chunked_post 0 \
  -send_expect_100 1 \
  "http://source:$HALVANE_ICECAST_SOURCE_PASS@127.0.0.1:$HALVANE_ICECAST_PORT/beat.mp3" \
  >/dev/null 2>&1 &
SOURCE=$!
trap 'kill "$SOURCE" 2>/dev/null; e2e_cleanup' EXIT
mounted() { curl -sf "http://127.0.0.1:$HALVANE_ICECAST_PORT/status-json.xsl" | grep -q beat.mp3; }
eventually mounted || fail "the beating source did not reach icecast"

prepare_dir
python3 - "$DIR" "$HALVANE_ICECAST_PORT" <<'PY'
import sys, zipfile
with zipfile.ZipFile(f"{sys.argv[1]}/stations/beat.hvn", "w") as z:
    z.writestr("station_id.txt", "Beat\r\nhttp://example.invalid\r\n17\r\n1\r\n"
               f"http://127.0.0.1:{sys.argv[2]}/beat.mp3")
PY
write_settings 0 1 "Beat" 0 0 0 154

crop() { # NAME GEOMETRY: part of a fresh screenshot
  import -window "$WID" "$DIR/shot.png" && convert "$DIR/shot.png" -crop "$2" +repage "$DIR/$1.png"
}
differ() { [ "$(compare -metric AE "$DIR/$1.png" "$DIR/$2.png" null: 2>&1)" != 0 ]; }
meters() { crop "$1" 22x15+211+133; }
canvas() { crop "$1" 274x87+2+33; }
# The meters change within a second.
moving() {
  meters m0 || return 1
  for _ in 1 2 3 4 5; do
    sleep 0.2
    meters m1 && differ m0 m1 && return 0
  done
  return 1
}
# Neither the canvas nor the meters change for a second.
still() {
  canvas c0 && meters m0 && sleep 1 && canvas c1 && meters m1 && ! differ c0 c1 && ! differ m0 m1
}

start_program
xdotool mousemove 1000 760 # no tooltip over the canvases
eventually moving || fail "the meters do not move while the station plays"
# The first style draws no spectrum: the logo alone. Its picture is taken once two shots
# agree while the meters moved between them (frames were drawn), so that nothing passing
# over the canvas becomes the reference.
settled_logo() {
  canvas logo && meters m0 && sleep 0.3 && canvas c1 && meters m1 && ! differ logo c1 &&
    differ m0 m1
}
eventually settled_logo || fail "the canvas does not settle while the first style plays"
xdotool mousemove --window "$WID" 100 70 click 3 mousemove 1000 760 # bars
bars() { canvas c0 && differ c0 logo; }
eventually bars || fail "a right press on the canvas did not show the bars"

click 261 138 # back to the list
eventually has_text 0 || fail "the list did not show"
sleep 1
click 17 138 # now playing
xdotool mousemove 1000 760
eventually moving || fail "the meters do not move after coming back to the player"
eventually bars || fail "the bars are not drawn after coming back to the player"

click 121 138 # stop
xdotool mousemove 1000 760
logo_only() { canvas c0 && ! differ c0 logo; }
eventually logo_only || fail "the canvas does not show the logo alone after a stop"
still || fail "the canvases still change after a stop"

click 261 138 # the list, with the station selected
eventually has_text 0 || fail "the list did not show"
xdotool key Return # play it again
xdotool mousemove 1000 760
eventually moving || fail "the meters do not move when the station plays again"
eventually bars || fail "the bars are not drawn when the station plays again"

close_and_wait
echo "1 passed, 0 failed"
