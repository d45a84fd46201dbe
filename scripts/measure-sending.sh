#!/usr/bin/env bash
# Measures what the trainer costs while it sends Morse: CPU time of all its threads and
# their wake-ups (context switches) per second of Morse, over a stretch of one long
# callsign, on one sound path, and the same for a plain player of the same Morse (the
# trainer's own recording of it, as a WAV) on the same path, in interleaved rounds:
#   file      ALSA's file device into a pipe drained at the pace of a sound card; aplay
#   pulse     a private PulseAudio server (the pulse plug-in); aplay -D pulse and paplay
#   pipewire  a private PipeWire server (its ALSA plug-in); aplay on it and pw-play
#   none      the trainer with --no-sound, no player
# Prints every round, then the medians.
# Usage: scripts/measure-sending.sh [BINARY] [file|pulse|pipewire|none] [CPM] [ROUNDS] [BINARY2...]
#   further binaries (an older build, say) are measured in the same rounds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-build/dovivod2}")
path=${2:-file}
cpm=${3:-100}
rounds=${4:-3}
shift 4 2>/dev/null || shift $#
bins=("$bin")
for other in "$@"; do bins+=("$(realpath "$other")"); done

source "$root/tests/tmux_driver.sh"
source "$root/scripts/thread_usage.sh"

work=$(mktemp -d)
pacer=
cleanup() {
  tmux -L "$tmux_server" kill-server 2>/dev/null || true
  [ -n "$pacer" ] && kill "$pacer" 2>/dev/null
  case $path in pulse | pipewire) "$root/testing/sound_server.sh" stop "$work/server" ;; esac
  rm -rf "$work"
}
trap cleanup EXIT
on_exit=cleanup

# The stretch measured: from half a second into the Morse, as much of it as the callsign
# leaves (about 9.5 s at 100 CPM, 3.2 s at 300).
seconds=$(awk -v c="$cpm" 'BEGIN { s = 950 / c - 0.8; if (s > 5) s = 5; printf "%.2f", s }')

environment=()
options=()
players=()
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
    options=(--device default)
    players=("aplay -q -D default")
    ;;
  pulse)
    "$root/testing/sound_server.sh" start pulse "$work/server" >/dev/null
    mapfile -t environment <"$work/server/env"
    options=(--device pulse)
    players=("aplay -q -D pulse" "paplay")
    ;;
  pipewire)
    "$root/testing/sound_server.sh" start pipewire "$work/server" >/dev/null
    mapfile -t environment <"$work/server/env"
    options=(--device pipewire)
    players=("aplay -q -D pipewire" "pw-play")
    ;;
  none) options=(--no-sound) ;;
  *) echo "unknown path $path" >&2; exit 2 ;;
esac

printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' \
  OK1RR/OK1RRR OK1RR/OK1RRR OK1RR/OK1RRR OK1RR/OK1RRR OK1RR/OK1RRR >"$work/calls.ped"

# Starts BINARY with OPTIONS... in the pane and has it send the first callsign at $cpm.
startSending() {
  local program=$1
  shift
  tmux_start "cd '$work' && exec env ${environment[*]} ${TRACE:+DOVIVOD2_SOUND_TRACE=$TRACE} '$program' $* calls.ped,3"
  waitFor "Press enter to start"
  keys Enter
  waitFor "INSERISCI"
  keys $(echo "$cpm" | sed 's/./& /g') Enter
  waitFor "Press enter to start"
  keys Enter
}

# Prints "TASK SWITCHES CPU-NANOSECONDS NAME" for each thread of process $1.
perThread() {
  local task run
  for task in /proc/"$1"/task/*; do
    read -r run _ <"$task/schedstat"
    echo "$(basename "$task") $(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status") $run $(cat "$task/comm")"
  done
}

# Prints "CPU-PERCENT WAKE-UPS-PER-SECOND" of process $1 over the stretch.
measure() {
  local cpu0 sw0 cpu1 sw1
  read -r cpu0 sw0 < <(thread_usage "$1")
  sleep "$seconds"
  read -r cpu1 sw1 < <(thread_usage "$1")
  awk -v c="$((cpu1 - cpu0))" -v w="$((sw1 - sw0))" -v s="$seconds" \
    'BEGIN { printf "%.4f %.1f\n", c / 1e9 / s * 100, w / s }'
}

# The floor's Morse: the trainer's recording of the same callsign at the same speed.
if [ ${#players[@]} -gt 0 ]; then
  startSending "$bin" --no-sound --record "$work/morse.wav"
  # An answer commits the recording.
  sleep "$(awk -v c="$cpm" 'BEGIN { print 1 + 1000 / c }')"
  keys X Enter
  waitFor "Press enter"
  tmux_stop
  [ -s "$work/morse.wav" ] || { echo "the trainer recorded nothing" >&2; exit 1; }
fi

: >"$work/results"
for round in $(seq "$rounds"); do
  for b in "${!bins[@]}"; do
    startSending "${bins[$b]}" "${options[@]}"
    sleep 1.5 # the pause and the first half second of Morse
    pid=$(pane_pid)
    perThread "$pid" >"$work/threads0"
    echo "trainer$b $(measure "$pid")" >>"$work/results"
    perThread "$pid" >"$work/threads1"
    # Each thread's share, on stderr.
    join "$work/threads0" "$work/threads1" | awk -v s="$seconds" -v b="$b" '{
      printf "  trainer%s thread %s (%s): CPU %.3f %%, %.1f wake-ups/s\n", b, $1, $4,
             ($6 - $3) / 1e9 / s * 100, ($5 - $2) / s }' >&2
    tmux_stop
  done
  for p in "${!players[@]}"; do
    env "${environment[@]}" ${players[$p]} "$work/morse.wav" &
    player=$!
    sleep 0.5
    echo "player$p $(measure "$player")" >>"$work/results"
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
  done
  echo "round $round of $rounds, load $(cut -d' ' -f1 /proc/loadavg)" >&2
done

names=()
for b in "${!bins[@]}"; do names+=("trainer$b=dovivod2 ${bins[$b]}"); done
for p in "${!players[@]}"; do names+=("player$p=${players[$p]}"); done
echo "sending at $cpm CPM on $path, $rounds rounds of $seconds s, medians (CPU % of a core, wake-ups per second):"
for entry in "${names[@]}"; do
  key=${entry%%=*}
  awk -v k="$key" -v n="${entry#*=}" '$1 == k { cpu[++i] = $2; wake[i] = $3 }
    function median(a, m,   s, j, t) { for (s = 1; s <= m; s++) for (j = s + 1; j <= m; j++)
        if (a[j] < a[s]) { t = a[s]; a[s] = a[j]; a[j] = t }
      return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2 }
    END { printf "  %-50s  CPU %.3f %%  %.1f wake-ups/s   (sorted: ", n, median(cpu, i), median(wake, i)
      for (j = 1; j <= i; j++) printf "%s%.3f/%.0f", (j > 1 ? " " : ""), cpu[j], wake[j]; print ")" }' \
    "$work/results"
done
