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

source "$root/tests/tmux_driver.sh"
source "$root/scripts/thread_usage.sh"

work=$(mktemp -d)
pacer=
cleanup() {
  tmux -L "$tmux_server" kill-server 2>/dev/null || true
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
on_exit=cleanup
tmux_start "cd '$work' && exec env ${environment[*]} '$bin' --device $device calls.ped,3"

waitFor "Press enter to start"
keys Enter
waitFor "INSERISCI"
keys 1 0 0 Enter
waitFor "Press enter to start"
keys Enter
sleep 1.5  # the pause and the first characters

pid=$(pane_pid)
# CPU time and wake-ups of each thread, for the breakdown printed at the end.
perThread() {
  for task in /proc/"$pid"/task/*; do
    read -r run _ <"$task/schedstat"
    echo "$(basename "$task") $(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status") $run $(cat "$task/comm")"
  done
}
perThread >"$work/threads0"
read -r cpu0 sw0 < <(thread_usage "$pid")
threads=$(ls /proc/"$pid"/task | wc -l)
sleep "$seconds"
read -r cpu1 sw1 < <(thread_usage "$pid")
perThread >"$work/threads1"

awk -v c="$((cpu1 - cpu0))" -v w="$((sw1 - sw0))" -v s="$seconds" -v t="$threads" -v p="$path" 'BEGIN {
  printf "sending at 100 CPM on %s for %d s, %d threads: CPU %.3f %% of a core, %.1f wake-ups per second\n",
         p, s, t, c / 1e9 / s * 100, w / s
}'
join "$work/threads0" "$work/threads1" | awk -v s="$seconds" '{
  printf "  thread %s (%s): CPU %.3f %%, %.1f wake-ups per second\n", $1, $4, ($6 - $3) / 1e9 / s * 100, ($5 - $2) / s }'
