#!/usr/bin/env bash
# Test help: a private, headless sound server with a null sink of 48 kHz mono, run in a
# folder of the caller's, never touching the machine's own sound set-up.
#   sound_server.sh start pulse|pipewire DIR   starts it; DIR/env then holds the variables a
#                                             client needs (one VAR=value a line)
#   sound_server.sh record DIR FILE [long]     records the sink's monitor (raw s16le, 48 kHz
#                                             mono) into FILE, or to stdout for FILE "-";
#                                             "long": at the server's default latency
#   sound_server.sh stop-recorder DIR          stops the recorder (SIGINT), by its process id
#   sound_server.sh kill DIR                   kills the server at once (SIGKILL)
#   sound_server.sh freeze DIR | thaw DIR      stops the server's processes (SIGSTOP), as a
#                                             hung server, and lets them go on (SIGCONT)
#   sound_server.sh stop DIR                   stops the recorder and the server, each by
#                                             its process id
# start exits 77 with the reason on stdout when the server or its ALSA plug-in is missing.
set -euo pipefail
command=$1
kind=${2:-}
dir=${3:-}

need() {
  for program in "$@"; do
    command -v "$program" >/dev/null || { echo "$program is not installed"; exit 77; }
  done
}
# The PipeWire ALSA plug-in: installed (pipewire-alsa), or unpacked where .ci/run puts it.
pipewire_plugin() {
  local multiarch
  multiarch=$(gcc -dumpmachine 2>/dev/null || echo x86_64-linux-gnu)
  for candidate in "${DOVIVOD2_PIPEWIRE_ALSA_PLUGIN:-}" \
    "/usr/lib/$multiarch/alsa-lib/libasound_module_pcm_pipewire.so" \
    "/opt/pipewire-alsa/usr/lib/$multiarch/alsa-lib/libasound_module_pcm_pipewire.so"; do
    [ -n "$candidate" ] && [ -f "$candidate" ] && { echo "$candidate"; return 0; }
  done
  return 1
}
wait_for() {  # up to 5 s for a command to succeed
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}

start_pulse() {
  need pulseaudio pactl parec
  [ -f "/usr/lib/$(gcc -dumpmachine 2>/dev/null || echo x86_64-linux-gnu)/alsa-lib/libasound_module_pcm_pulse.so" ] ||
    { echo "the ALSA pulse plug-in (libasound2-plugins) is not installed"; exit 77; }
  XDG_RUNTIME_DIR=$dir HOME=$dir setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disallow-exit --use-pid-file=no \
    -L "module-null-sink sink_name=null rate=48000 channels=1" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    >"$dir/server.log" 2>&1 </dev/null &
  echo $! >"$dir/server.pids"
  printf '%s\n' "PULSE_SERVER=unix:$dir/native" "XDG_RUNTIME_DIR=$dir" "HOME=$dir" >"$dir/env"
  # The client in the server's folder too: with the user's own HOME and runtime folder,
  # libpulse makes a cookie there and a runtime folder in /tmp that nobody removes.
  PULSE_SERVER=unix:$dir/native XDG_RUNTIME_DIR=$dir HOME=$dir wait_for pactl info ||
    { echo "pulseaudio did not start"; exit 1; }
}

start_pipewire() {
  need pipewire wireplumber pw-cli pw-record dbus-daemon
  local plugin
  plugin=$(pipewire_plugin) || { echo "PipeWire's ALSA plug-in (pipewire-alsa) is not there"; exit 77; }
  cat >"$dir/pipewire-alsa.conf" <<CONF
pcm_type.pipewire { lib "$plugin" }
pcm.pipewire { type pipewire playback_node "-1" capture_node "-1" }
CONF
  local bus="unix:path=$dir/bus"
  dbus-daemon --session --address="$bus" --fork --print-pid >"$dir/dbus.pid" </dev/null
  export XDG_RUNTIME_DIR=$dir HOME=$dir DBUS_SESSION_BUS_ADDRESS=$bus
  setsid pipewire >"$dir/server.log" 2>&1 </dev/null &
  echo $! >"$dir/server.pids"
  wait_for pw-cli info 0 || { echo "pipewire did not start"; exit 1; }
  setsid wireplumber >"$dir/wireplumber.log" 2>&1 </dev/null &
  echo $! >>"$dir/server.pids"
  cat "$dir/dbus.pid" >>"$dir/server.pids"
  wait_for pw-cli create-node adapter '{ factory.name = support.null-audio-sink
    node.name = "nullsink" media.class = "Audio/Sink" object.linger = true
    audio.position = [ MONO ] audio.rate = 48000 }' || { echo "no null sink"; exit 1; }
  printf '%s\n' "XDG_RUNTIME_DIR=$dir" "HOME=$dir" "DBUS_SESSION_BUS_ADDRESS=$bus" \
    "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$dir/pipewire-alsa.conf" >"$dir/env"
  # The sink is usable once WirePlumber has seen it.
  sleep 0.5
}

record() {
  local out=$2 latency=${3:-short}
  set -a
  # shellcheck disable=SC1091
  . "$dir/env"
  set +a
  # At real-time priority where allowed: on a busy machine a recorder of normal priority
  # misses quanta of its own, which would pass for losses of the program under test.
  local rt=()
  chrt -f 20 true 2>/dev/null && rt=(chrt -f 20)
  [ "$out" = - ] && out=/dev/stdout
  if [ -f "$dir/pipewire-alsa.conf" ]; then
    # At its default latency: a recorder that asked for less would shrink the graph's
    # quantum below the program's period (see the tone device).
    "${rt[@]}" pw-record -P '{ stream.capture.sink=true }' --target nullsink --rate 48000 \
      --channels 1 --format s16 - >"$out" 2>>"$dir/recorder.log" </dev/null &
  else
    # A small latency: with its default of seconds the sink takes a new stream only after
    # most of a second. At the default ("long") the sink runs at the long latency of a
    # desktop's where no client asks for less.
    local small=(--latency-msec=10)
    [ "$latency" = long ] && small=()
    "${rt[@]}" parec -d null.monitor --channels=1 --rate=48000 --format=s16le --raw \
      "${small[@]}" >"$out" 2>>"$dir/recorder.log" </dev/null &
  fi
  echo $! >"$dir/recorder.pid"
}

stop_recorder() {
  if [ -f "$dir/recorder.pid" ]; then
    local pid
    pid=$(cat "$dir/recorder.pid")
    kill -INT "$pid" 2>/dev/null || true
    for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$dir/recorder.pid"
  fi
}

kill_server() {
  # shellcheck disable=SC2046
  [ -f "$dir/server.pids" ] && kill -KILL $(cat "$dir/server.pids") 2>/dev/null
  return 0
}

signal_server() {
  # shellcheck disable=SC2046
  [ -f "$dir/server.pids" ] && kill "-$1" $(cat "$dir/server.pids") 2>/dev/null
  true
}

stop() {
  stop_recorder
  signal_server CONT  # a frozen server cannot take its TERM
  if [ -f "$dir/server.pids" ]; then
    local pids
    pids=$(cat "$dir/server.pids")
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null || true
    for _ in $(seq 40); do
      # shellcheck disable=SC2086
      kill -0 $pids 2>/dev/null || break
      sleep 0.05
    done
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    rm -f "$dir/server.pids"
  fi
}

case $command in
  start) mkdir -p "$dir"; "start_$kind" ;;
  record) dir=$2; record "$2" "$3" "${4:-short}" ;;
  stop-recorder) dir=$2; stop_recorder ;;
  freeze) dir=$2; signal_server STOP ;;
  thaw) dir=$2; signal_server CONT ;;
  kill) dir=$2; kill_server ;;
  stop) dir=$2; stop ;;
  *) echo "usage: $0 start pulse|pipewire DIR | record DIR FILE | stop DIR" >&2; exit 2 ;;
esac
