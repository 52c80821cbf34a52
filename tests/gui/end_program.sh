# Sourced by the virtual-screen tests: end_program NAME PID [SECONDS] sends the program
# SIGTERM, as the session does, and waits for its end. It must end within SECONDS
# (default 10) with status 0; otherwise says why, prefixed by NAME, and answers 1.
end_program() {
  local name=$1 pid=$2 limit=${3:-10} ended=0 code=0
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 $((limit * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
    sleep 0.1
  done
  if (( ! ended )); then
    echo "$name: still running $limit s after SIGTERM" >&2
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  wait "$pid" 2>/dev/null || code=$?
  if (( code != 0 )); then
    echo "$name: ended with status $code after SIGTERM" >&2
    return 1
  fi
}
