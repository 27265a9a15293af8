#!/usr/bin/env bash
# Starts the services the tests need on this machine only (loopback):
#   Xvfb, a PulseAudio server with a null sink, icecast2 with ffmpeg sources.
# Source it: ". tools/test-services.sh; start_all; ...; stop_all".
# Every service is stopped by its PID; everything lives under $SVC_DIR.

SVC_DIR=${SVC_DIR:-$(mktemp -d /tmp/halvane-svc.XXXXXX)}
chmod 755 "$SVC_DIR" # icecast2 drops to its own user and must reach its log folder
SVC_PIDS=()

svc_free_port() {
  local p
  while :; do
    p=$((20000 + RANDOM % 20000))
    (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null || { echo $p; return; }
  done
}

svc_wait() { # svc_wait SECONDS CMD...
  local limit=$1; shift
  local i=0
  while ! "$@" >/dev/null 2>&1; do
    sleep 0.1; i=$((i + 1))
    [ $i -ge $((limit * 10)) ] && return 1
  done
  return 0
}

start_xvfb() {
  # -displayfd lets the server pick a free display itself, so parallel runs never collide.
  local fifo="$SVC_DIR/xvfb.display" n
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$SVC_DIR/xvfb.log" 2>&1 &
  SVC_PIDS+=($!)
  read -r -t 10 n <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$n
  svc_wait 10 xdpyinfo || { echo "Xvfb did not start" >&2; return 1; }
}

start_pulse() {
  mkdir -p "$SVC_DIR/pulse/run"
  cat >"$SVC_DIR/pulse/test.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$SVC_DIR/pulse/native
load-module module-null-sink sink_name=test_sink rate=44100 channels=2
set-default-sink test_sink
set-default-source test_sink.monitor
PA
  XDG_RUNTIME_DIR="$SVC_DIR/pulse/run" pulseaudio -n -F "$SVC_DIR/pulse/test.pa" \
    --daemonize=no --exit-idle-time=-1 >"$SVC_DIR/pulse.log" 2>&1 &
  SVC_PIDS+=($!)
  export PULSE_SERVER=unix:$SVC_DIR/pulse/native
  svc_wait 10 pactl info || { echo "PulseAudio did not start" >&2; return 1; }
}

# Source mounts: /live.mp3 (MP3 128k, icy bitrate 128), /live.aac, /live.ogg, all a
# 440 Hz stereo sine, and /left.mp3 with the tone on the left channel only.
start_icecast() {
  local port
  port=$(svc_free_port)
  mkdir -p "$SVC_DIR/icecast/log"
  # icecast2 refuses to run as root unless it drops to its own user; anyone else runs it
  # as themselves.
  local owner=
  if [ "$(id -u)" -eq 0 ]; then
    chown -R icecast2:icecast "$SVC_DIR/icecast/log"
    owner="<changeowner><user>icecast2</user><group>icecast</group></changeowner>"
  fi
  export HALVANE_ICECAST_PORT=$port
  export HALVANE_ICECAST_SOURCE_PASS=hvnsource
  export HALVANE_ICECAST_ADMIN_PASS=hvnadmin
  cat >"$SVC_DIR/icecast/icecast.xml" <<XML
<icecast>
  <limits><clients>100</clients><sources>10</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout><burst-size>65535</burst-size></limits>
  <authentication>
    <source-password>$HALVANE_ICECAST_SOURCE_PASS</source-password>
    <admin-user>admin</admin-user><admin-password>$HALVANE_ICECAST_ADMIN_PASS</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>1</fileserve>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>$SVC_DIR/icecast/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot>$owner</security>
</icecast>
XML
  # icecast2 2.4.4 now and then dies of a segmentation fault at start, before it answers:
  # then it is started again.
  local try pid up
  for try in 1 2 3; do
    icecast2 -c "$SVC_DIR/icecast/icecast.xml" >"$SVC_DIR/icecast.log" 2>&1 &
    pid=$!
    up=
    for _ in $(seq 100); do
      curl -sf "http://127.0.0.1:$port/status-json.xsl" >/dev/null 2>&1 && { up=1; break; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$up" ] && break
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "icecast2 did not start (try $try, exit status $?)" >&2
  done
  SVC_PIDS+=("$pid")
  [ -n "$up" ] || return 1
  local url="http://source:$HALVANE_ICECAST_SOURCE_PASS@127.0.0.1:$port"
  local put=(-method PUT -auth_type basic -chunked_post 0 -send_expect_100 1)
  local sine=(-re -f lavfi -i sine=frequency=440:sample_rate=44100)
  ffmpeg -nostdin -loglevel error "${sine[@]}" -ac 2 -c:a libmp3lame -b:a 128k -f mp3 \
    -content_type audio/mpeg "${put[@]}" \
    -headers $'Ice-Name: Halvane Test MP3\r\nIce-Bitrate: 128\r\n' "$url/live.mp3" \
    >"$SVC_DIR/src-mp3.log" 2>&1 &
  SVC_PIDS+=($!)
  ffmpeg -nostdin -loglevel error "${sine[@]}" -ac 2 -c:a aac -b:a 96k -f adts \
    -content_type audio/aac "${put[@]}" \
    -headers $'Ice-Name: Halvane Test AAC\r\nIce-Bitrate: 96\r\n' "$url/live.aac" \
    >"$SVC_DIR/src-aac.log" 2>&1 &
  SVC_PIDS+=($!)
  ffmpeg -nostdin -loglevel error "${sine[@]}" -ac 2 -c:a libvorbis -b:a 96k -f ogg \
    -content_type application/ogg "${put[@]}" \
    -headers $'Ice-Name: Halvane Test Ogg\r\nIce-Bitrate: 96\r\n' "$url/live.ogg" \
    >"$SVC_DIR/src-ogg.log" 2>&1 &
  SVC_PIDS+=($!)
  ffmpeg -nostdin -loglevel error "${sine[@]}" -af "pan=stereo|c0=c0|c1=0*c0" \
    -c:a libmp3lame -b:a 128k -f mp3 -content_type audio/mpeg "${put[@]}" \
    -headers $'Ice-Name: Halvane Test Left\r\nIce-Bitrate: 128\r\n' "$url/left.mp3" \
    >"$SVC_DIR/src-left.log" 2>&1 &
  SVC_PIDS+=($!)
  local m
  for m in live.mp3 live.aac live.ogg left.mp3; do
    svc_wait 10 svc_mount_up "http://127.0.0.1:$port/$m" || {
      echo "icecast mount /$m did not come up" >&2; return 1; }
  done
}

svc_mount_up() { # a stream never ends: ask for its status line only
  [ "$(curl -s -o /dev/null --max-time 1 -w '%{http_code}' "$1")" = 200 ]
}

start_all() {
  start_xvfb && start_pulse && start_icecast
}

stop_all() {
  local i
  for ((i = ${#SVC_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${SVC_PIDS[$i]}" 2>/dev/null || true
  done
  for i in "${SVC_PIDS[@]}"; do
    wait "$i" 2>/dev/null || true
  done
  SVC_PIDS=()
}
