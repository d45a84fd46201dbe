#!/usr/bin/env bash
# Measures what the trainer costs while it waits between attempts: CPU time of all its
# threads and their wake-ups (context switches) per second, over a quiet stretch.
# Then the same for the floor: a program that only redraws one ncurses cell a second, built
# here with the system's C compiler and ncursesw, in the same kind of terminal.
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

# Prints what the program of the pane costs over `seconds`, after LABEL.
measure() {
  local pid cpu0 sw0 cpu1 sw1 threads
  pid=$(pane_pid)
  read -r cpu0 sw0 < <(thread_usage "$pid")
  threads=$(ls /proc/"$pid"/task | wc -l)
  sleep "$seconds"
  read -r cpu1 sw1 < <(thread_usage "$pid")
  awk -v l="$1" -v c="$((cpu1 - cpu0))" -v w="$((sw1 - sw0))" -v s="$seconds" -v t="$threads" 'BEGIN {
    printf "%s for %d s, %d threads: CPU %.4f %% of a core, %.2f wake-ups per second\n",
           l, s, t, c / 1e9 / s * 100, w / s
  }'
}

measure "waiting between attempts"
keys n
sleep 0.5

cat > "$work/one_cell.c" <<'C'
#include <curses.h>
#include <poll.h>
#include <time.h>

/* The seconds digit at row 23, column 67, redrawn once a second; q ends. */
int main(void) {
  initscr();
  cbreak();
  noecho();
  nodelay(stdscr, TRUE);
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct pollfd in = {0, POLLIN, 0};
    if (poll(&in, 1, (int)(1000 - now.tv_nsec / 1000000)) > 0 && getch() == 'q') break;
    clock_gettime(CLOCK_REALTIME, &now);
    mvaddch(22, 66, '0' + now.tv_sec % 10);
    refresh();
  }
  endwin();
  return 0;
}
C
cc -O2 -o "$work/one_cell" "$work/one_cell.c" -lncursesw
tmux_start "exec '$work/one_cell'"
sleep 1
measure "one ncurses cell a second (the floor)"
keys q
