#!/usr/bin/env bash
# Measures what the trainer costs while it sends Morse at 100 CPM: CPU time of all its
# threads and their wake-ups (context switches) per second, over a stretch of one long
# callsign, on one sound path:
#   file      ALSA's file device into a pipe drained at the pace of a sound card
#   pulse     a private PulseAudio server (the pulse plug-in)
#   pipewire  a private PipeWire server (its ALSA plug-in)
# Usage: scripts/measure-sending.sh [BINARY] [file|pulse|pipewire] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-build/dovivod2}")
path=${2:-file}
seconds=${3:-5}

work=$(mktemp -d)
server="sending$$"
pacer=
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  [ -n "$pacer" ] && kill "$pacer" 2>/dev/null
  [ "$path" != file ] && "$root/testing/sound_server.sh" stop "$work/server"
  rm -rf "$work"
}
trap cleanup EXIT

environment=()
case $path in
  file)
    mkfifo "$work/out.fifo"
    printf 'pcm.!default { type file; slave.pcm { type null } file "%s" format "raw" }\n' \
      "$work/out.fifo" >"$work/alsa.conf"
    # 4800 bytes (50 ms of 48 kHz 16-bit mono) every 50 ms.
    (exec 3<"$work/out.fifo"; while dd bs=4800 count=1 iflag=fullblock status=none <&3 >/dev/null; do
      sleep 0.05; done) &
    pacer=$!
    environment=("ALSA_CONFIG_PATH=$work/alsa.conf")
    device=default
    ;;
  pulse | pipewire)
    "$root/testing/sound_server.sh" start "$path" "$work/server" >/dev/null
    mapfile -t environment <"$work/server/env"
    device=$path
    ;;
  *) echo "unknown path $path" >&2; exit 2 ;;
esac

printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' \
  OK1RR/OK1RRR OK1RR/OK1RRR OK1RR/OK1RRR OK1RR/OK1RRR OK1RR/OK1RRR >"$work/calls.ped"
tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work' && exec env ${environment[*]} '$bin' --device $device calls.ped,3"
screen() { tmux -L "$server" capture-pane -p -t "=0:"; }
waitFor() {
  for _ in $(seq 200); do screen | grep -q "$1" && return 0; sleep 0.05; done
  echo "never saw: $1" >&2; screen >&2; exit 1
}
keys() { tmux -L "$server" send-keys -t "=0:" "$@"; }

waitFor "Press enter to start"
keys Enter
waitFor "INSERISCI"
keys 1 0 0 Enter
waitFor "Press enter to start"
keys Enter
sleep 1.5  # the pause and the first characters

pid=$(tmux -L "$server" display -p -t "=0:" '#{pane_pid}')
sample() {
  local cpu=0 switches=0
  for task in /proc/"$pid"/task/*; do
    read -r run _ <"$task/schedstat"
    cpu=$((cpu + run))
    local v n
    v=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")
    n=$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$task/status")
    switches=$((switches + v + n))
  done
  echo "$cpu $switches"
}
# Wake-ups of each thread, for the breakdown printed at the end.
perThread() {
  for task in /proc/"$pid"/task/*; do
    echo "$(basename "$task") $(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status")"
  done
}
perThread >"$work/threads0"
read -r cpu0 sw0 < <(sample)
threads=$(ls /proc/"$pid"/task | wc -l)
sleep "$seconds"
read -r cpu1 sw1 < <(sample)
perThread >"$work/threads1"

awk -v c="$((cpu1 - cpu0))" -v w="$((sw1 - sw0))" -v s="$seconds" -v t="$threads" -v p="$path" 'BEGIN {
  printf "sending at 100 CPM on %s for %d s, %d threads: CPU %.3f %% of a core, %.1f wake-ups per second\n",
         p, s, t, c / 1e9 / s * 100, w / s
}'
join "$work/threads0" "$work/threads1" | awk -v s="$seconds" '{ printf "  thread %s: %.1f wake-ups per second\n", $1, ($3 - $2) / s }'
