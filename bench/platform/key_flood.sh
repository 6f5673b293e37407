#!/usr/bin/env bash
# Right and Left keys as fast as tmux sends them for SECONDS, then q: the
# keys sent per second, and the seconds from q to the program's end.
#
#   bash bench/platform/key_flood.sh VEXMORINE MUSIC SECONDS
set -uo pipefail
bin=$(realpath "$1"); music=$(realpath "$2"); seconds=$3
work=$(mktemp -d)
T="tmux -S $work/tmux"
trap '$T kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
$T -f /dev/null new-session -d -s m -x 170 -y 55 \
  "env SDL_AUDIODRIVER=dummy sh -c 'echo \$\$ > $work/pid; exec $bin --music $music'; sleep 600"
until [ -s "$work/pid" ] && $T display -p -t m '#{pane_title}' | grep -q FPS; do sleep 0.05; done
pid=$(cat "$work/pid")
keys=$(printf 'Right Left %.0s' $(seq 1 50))
sent=0; end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ]; do $T send-keys -t m $keys; sent=$((sent + 100)); done
echo "keys sent: $sent in $seconds s ($((sent / seconds)) a second)"
start=$(date +%s.%N); $T send-keys -t m q
limit=$((SECONDS + 300))
while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $limit ]; do sleep 0.01; done
kill -0 "$pid" 2>/dev/null && { echo "still running 300 s after q"; kill -KILL "$pid"; exit; }
echo "q to the end: $(echo "$(date +%s.%N) - $start" | bc) s"
