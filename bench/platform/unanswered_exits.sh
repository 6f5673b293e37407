#!/usr/bin/env bash
# How long the live show takes to end or start when something does not
# answer, in a tmux pane, with a private PulseAudio server:
#   a) SIGTERM during a start that never ends (the music a FIFO no one writes)
#   b) Esc with the sound server frozen (SIGSTOP) during the show
#   c) the start with the sound server frozen before it, then Esc
#
#   bash bench/platform/unanswered_exits.sh VEXMORINE MUSIC
#
# Times are taken by polling (/proc, tmux), a few ms coarse.
set -euo pipefail
bin=$(realpath "$1")
music=$(realpath "$2")
work=$(mktemp -d)
trap 'tmux -S "$work/tmux" kill-server 2>/dev/null || true; kill -CONT $pa 2>/dev/null; kill $pa 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime" "$work/state"
echo "autospawn = no" > "$work/client.conf"
HOME=$work/home XDG_RUNTIME_DIR=$work/runtime PULSE_RUNTIME_PATH=$work/runtime/pulse PULSE_STATE_PATH=$work/state \
  pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --use-pid-file=no --realtime=no --high-priority=no \
  --disable-shm=yes -n --log-target=file:"$work/pulse.log" \
  --load="module-null-sink sink_name=silent" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/socket" &
pa=$!
export PULSE_SERVER=unix:$work/socket PULSE_CLIENTCONFIG=$work/client.conf
until pactl info >/dev/null 2>&1; do sleep 0.1; done
mkfifo "$work/fifo.ogg"
T="tmux -S $work/tmux"
now() { date +%s.%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) * 1000 }'; }
gone() { ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' /proc/$1/stat 2>/dev/null)" = Z ]; }
start() {
  rm -f "$work/pid"
  $T kill-server 2>/dev/null || true
  $T -f /dev/null new-session -d -s m -x 80 -y 50 \
    "env LANG=C.UTF-8 SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=$PULSE_SERVER PULSE_CLIENTCONFIG=$PULSE_CLIENTCONFIG sh -c 'echo \$\$ > $work/pid; exec $bin --music $1; '; sleep 600"
  until [ -s "$work/pid" ]; do sleep 0.01; done
  pid=$(cat "$work/pid")
}
# (a)
start "$work/fifo.ogg"
until [ "$($T display -p -t m '#{alternate_on}')" = 1 ]; do sleep 0.01; done
sleep 1
t0=$(now); kill -TERM $pid; until gone $pid; do sleep 0.002; done; t1=$(now)
echo "a) SIGTERM during a start that never ends: process gone after $(ms $t0 $t1) ms"
# (b)
start "$music"
until $T display -p -t m '#{pane_title}' | grep -q FPS; do sleep 0.02; done
sleep 2; kill -STOP $pa
t0=$(now); $T send-keys -t m Escape; until gone $pid; do sleep 0.002; done; t1=$(now)
echo "b) Esc with the sound server frozen: process gone after $(ms $t0 $t1) ms"
$T capture-pane -p -t m | grep vexmorine: || true
kill -CONT $pa; sleep 1
# (c)
kill -STOP $pa
t0=$(now); start "$music"
until $T display -p -t m '#{pane_title}' | grep -q FPS; do sleep 0.02; done; t1=$(now)
echo "c) start with the sound server frozen: frame rate in the title after $(ms $t0 $t1) ms (1 s of it is the pause to read the music line)"
t0=$(now); $T send-keys -t m Escape; until gone $pid; do sleep 0.002; done; t1=$(now)
echo "c) then Esc: process gone after $(ms $t0 $t1) ms"
sleep 0.3; $T capture-pane -p -t m | grep vexmorine: || true
