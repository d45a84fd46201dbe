# The trainer in a real terminal: a private tmux server with one 80x25 pane, for the shell
# scripts that drive the real program. Source it, then:
#   tmux_start COMMAND     starts COMMAND in the pane of a new server (killed on exit)
#   tmux_stop              kills the server
#   screen                 the pane as shown
#   row N                  row N (from 1), trailing blanks removed
#   keys KEY...            tmux send-keys
#   waitFor TEXT           waits up to 15 s for TEXT on the screen; fails with the screen
#   waitForCursor ROW COL  waits up to 15 s for the cursor there (from 1)
#   fail MESSAGE           prints the message and the screen and exits 1
#   sessionKeepingTheBests CPM N
#                          a trainer session whose options keep the stored bests: see below
# The caller may set `on_exit` to a command run after the server is gone.

tmux_server=
tmux_servers=0
on_exit=:

# Each start has a server of its own: one just killed may still be going away, and a new
# session on its socket then fails with "server exited unexpectedly".
tmux_start() {
  tmux_servers=$((tmux_servers + 1))
  tmux_server="dovivod2-$$-$tmux_servers"
  trap 'tmux -L "$tmux_server" kill-server 2>/dev/null || true; eval "$on_exit"' EXIT
  tmux -L "$tmux_server" -f /dev/null new-session -d -x 80 -y 25 "$1"
}
# Kills the pane's server (and the program in it).
tmux_stop() { tmux -L "$tmux_server" kill-server 2>/dev/null || true; }
screen() { tmux -L "$tmux_server" capture-pane -p -t "=0:"; }
row() { screen | sed -n "${1}p" | sed 's/ *$//'; }
keys() { tmux -L "$tmux_server" send-keys -t "=0:" "$@"; }
fail() {
  echo "FAIL: $*" >&2
  screen >&2
  exit 1
}
waitFor() {
  for _ in $(seq 300); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "never saw: $1"
}
# The process id of the program in the pane.
pane_pid() { tmux -L "$tmux_server" display -p -t "=0:" '#{pane_pid}'; }
# Waits up to 15 s for the cursor at row $1, column $2 (from 1); fails with the screen.
waitForCursor() {
  for _ in $(seq 300); do
    [ "$(tmux -L "$tmux_server" display -p -t "=0:" '#{cursor_y} #{cursor_x}')" = "$(($1 - 1)) $(($2 - 1))" ] &&
      return 0
    sleep 0.05
  done
  fail "the cursor never came to row $1, column $2"
}

# A session of the trainer started with options that keep the stored bests as they are (a
# band, a fist): the introduction, CPM as the speed, the notice of the bests before the first
# callsign, N callsigns each answered with nothing, then n. The trainer must write its exit
# status to ./status (`...; echo $? > status`), and it must be 0.
sessionKeepingTheBests() {
  waitFor "Programma per trasmettere nominativi casuali tratti da PED versione 4,"
  keys Enter
  waitFor "INSERISCI LA VELOCITA' ALLA QUALE VUOI INIZIARE L'ESERCIZIO:"
  keys $(echo "$1" | sed 's/./& /g') Enter
  waitFor "Press enter to start"
  # Said before the first callsign, on a row of its own.
  [ "$(row 9)" = "Con le opzioni scelte i migliori risultati salvati restano come sono" ] ||
    fail "no notice that the bests stay: [$(row 9)]"
  local n
  for n in $(seq "$2"); do
    keys Enter
    waitForCursor 11 15
    keys Enter
    waitFor "Tentativi=  $n "
  done
  keys n
  for _ in $(seq 100); do [ -s status ] && break; sleep 0.05; done
  [ "$(cat status)" = 0 ] || fail "exit status $(cat status)"
}
