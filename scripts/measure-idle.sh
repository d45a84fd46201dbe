#!/usr/bin/env bash
# Measures what the trainer costs while it waits between attempts: CPU time of all its
# threads and their wake-ups (context switches) per second, over a quiet stretch.
# Usage: scripts/measure-idle.sh [BINARY] [SECONDS] [extra trainer options...]
set -euo pipefail
bin=$(realpath "${1:-build/dovivod2}")
seconds=${2:-10}
shift 2 2>/dev/null || shift $#
options=("$@")
[ ${#options[@]} -eq 0 ] && options=(--no-sound)

source "$(dirname "$0")/../tests/tmux_driver.sh"
source "$(dirname "$0")/thread_usage.sh"

work=$(mktemp -d)
on_exit='rm -rf "$work"'

# One record of five copies of one short callsign.
printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' EE EE EE EE EE > "$work/calls.ped"

tmux_start "cd '$work' && exec '$bin' ${options[*]} calls.ped,3"

waitFor "Press enter to start"
keys Enter
waitFor "INSERISCI"
keys 200 Enter
waitFor "Press enter to start"
keys Enter
sleep 3  # the pause and the callsign
keys E E Enter
waitFor "Press enter to repeat"
sleep 1

pid=$(pane_pid)
read -r cpu0 sw0 < <(thread_usage "$pid")
threads=$(ls /proc/"$pid"/task | wc -l)
sleep "$seconds"
read -r cpu1 sw1 < <(thread_usage "$pid")
keys n

awk -v c="$((cpu1 - cpu0))" -v w="$((sw1 - sw0))" -v s="$seconds" -v t="$threads" 'BEGIN {
  printf "waiting between attempts for %d s, %d threads: CPU %.4f %% of a core, %.2f wake-ups per second\n",
         s, t, c / 1e9 / s * 100, w / s
}'
