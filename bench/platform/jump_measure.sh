#!/usr/bin/env bash
# The first Right in a list of tracks (a folder), in tmux: seconds from the
# key to its note beside the picture, and from a TERM sent just after a
# Right to the program's end. Includes tmux's own round trips (a list of one
# track gives the floor).
#
#   bash bench/platform/jump_measure.sh VEXMORINE FOLDER
set -euo pipefail
bin=$(realpath "$1"); folder=$(realpath "$2")
work=$(mktemp -d)
T="tmux -S $work/tmux"
trap '$T kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
run() {
  $T -f /dev/null new-session -d -s m -x 170 -y 55 \
    "env SDL_AUDIODRIVER=dummy sh -c 'echo \$\$ > $work/pid; exec $bin --music $folder --max-fps 60'; sleep 30"
  until $T display -p -t m '#{pane_title}' | grep -q FPS; do sleep 0.02; done
  sleep 0.5
}
now() { date +%s.%N; }
run
start=$(now); $T send-keys -t m Right
until $T capture-pane -p -t m | grep -q "segment 2 of 17"; do sleep 0.005; done
end=$(now)
echo "first Right to its note: $(echo "$end - $start" | bc) s"
$T send-keys -t m q; sleep 0.5; $T kill-server 2>/dev/null || true; sleep 0.3
run
pid=$(cat "$work/pid")
$T send-keys -t m Right; sleep 0.05
start=$(now); kill -TERM "$pid"
while kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
end=$(now)
echo "TERM during the first Right to the end: $(echo "$end - $start" | bc) s"
