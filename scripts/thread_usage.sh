# What a process has cost so far, for the measuring scripts. Source it, then:
#   thread_usage PID    prints "CPU-NANOSECONDS CONTEXT-SWITCHES", summed over its threads
thread_usage() {
  local cpu=0 switches=0 task run v n
  for task in /proc/"$1"/task/*; do
    read -r run _ <"$task/schedstat"
    cpu=$((cpu + run))
    v=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")
    n=$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$task/status")
    switches=$((switches + v + n))
  done
  echo "$cpu $switches"
}
