#!/usr/bin/env bash
# The cost of `vexmorine --listen` at rest: through a private PulseAudio
# server started here (a null sink; the same settings as the tests' server),
# the show runs in a tmux pane of 200 x 52; after 4 s (its start, and 2 s of
# silence), its processor time over 10 s in % of one core, per thread too,
# and the frame rate its title shows. With PLAY=FILE.wav, paplay plays that
# file into the sink meanwhile (the cost with sound).
#
#   bash bench/platform/listen_rest.sh PROGRAM [OPTION...]
set -euo pipefail

program=${1:?usage: $0 PROGRAM [OPTION...]}
shift
work=$(mktemp -d /tmp/vexmorine-listen-rest-XXXXXX)
server_pid=""
cleanup() {
  tmux -S "$work/tmux" kill-server 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/runtime" "$work/state"
echo "autospawn = no" >"$work/client.conf"
env HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_STATE_HOME="$work/state" PULSE_RUNTIME_PATH="$work/runtime/pulse" PULSE_STATE_PATH="$work/state" \
  PULSE_CLIENTCONFIG="$work/client.conf" DBUS_SESSION_BUS_ADDRESS= \
  pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --use-pid-file=no --realtime=no \
  --high-priority=no --disable-shm=yes -n --log-target=file:"$work/log" \
  --load="module-null-sink sink_name=silent" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/socket" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -S "$work/socket" ] && break; sleep 0.1; done

cat >"$work/show.sh" <<EOS
export SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:$work/socket PULSE_CLIENTCONFIG=$work/client.conf LANG=C.UTF-8
echo \$\$ > $work/pid
exec $program --listen --colors 16 $* 2>$work/err
EOS
tmux -S "$work/tmux" -f /dev/null new-session -d -s show -x 200 -y 52 "sh $work/show.sh"
for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.1; done
pid=$(cat "$work/pid")
if [ -n "${PLAY:-}" ]; then
  env PULSE_SERVER="unix:$work/socket" PULSE_CLIENTCONFIG="$work/client.conf" paplay "$PLAY" &
fi
sleep 4

threads() { for task in /proc/"$pid"/task/*; do echo "$(cat "$task/comm") $(awk '{print $14 + $15}' "$task/stat")"; done; }
ticks() { awk '{print $14 + $15}' /proc/"$pid"/stat; }
threads >"$work/threads.before"
before=$(ticks)
start=$(date +%s.%N)
sleep 10
after=$(ticks)
end=$(date +%s.%N)
threads >"$work/threads.after"
echo "title: $(tmux -S "$work/tmux" display-message -p -t show '#{pane_title}')"
paste "$work/threads.before" "$work/threads.after" | awk '{printf "thread %s: %d ticks\n", $1, $4 - $2}'
awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
  'BEGIN { printf "cpu over %.1f s: %.2f%% of a core\n", e - s, 100 * t / hz / (e - s) }'
