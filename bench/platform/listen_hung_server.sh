#!/usr/bin/env bash
# How `render --listen` ends when its sound server hangs: a private
# PulseAudio server (null sink), a recording of up to 30 s at 5 frames a
# second, the server stopped (SIGSTOP) after 3 s. Prints the exit status, the
# time from the stop to the end, and the last line the program said.
#
#   bash bench/platform/listen_hung_server.sh VEXMORINE
set -euo pipefail
bin=$(realpath "$1")
dir=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill -CONT "$server" 2>/dev/null || true
    kill "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
  "--load=module-null-sink sink_name=silent" \
  "--load=module-native-protocol-unix auth-anonymous=1 socket=$dir/socket" >"$dir/log" 2>&1 &
server=$!
for _ in $(seq 100); do
  [ -S "$dir/socket" ] && break
  sleep 0.1
done
export PULSE_SERVER=unix:$dir/socket SDL_AUDIODRIVER=pulseaudio XDG_CONFIG_HOME=$dir
"$bin" render --listen --to 30 --fps 5 --cells "$dir/out.cells" 2>"$dir/err" &
recording=$!
sleep 3
kill -STOP "$server"
stopped=$(date +%s.%N)
status=0
wait "$recording" || status=$?
ended=$(date +%s.%N)
echo "exit $status, $(echo "$ended - $stopped" | bc) s after the server stopped: $(tail -1 "$dir/err")"
