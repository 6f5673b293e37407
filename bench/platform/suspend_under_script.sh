#!/usr/bin/env bash
# Ctrl-Z then fg, N times, with the show under a wrapper script (sh -c
# without exec, as launchers run programs) in an interactive bash in tmux:
# how many times the show came back (alternate screen on, not stopped)
# within 5 s of fg.
#
#   bash bench/platform/suspend_under_script.sh VEXMORINE MUSIC [N]
set -uo pipefail
bin=$(realpath "$1"); music=$(realpath "$2"); n=${3:-20}
work=$(mktemp -d)
T="tmux -S $work/tmux"
trap '$T kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
$T -f /dev/null new-session -d -s m -x 170 -y 55 "env HISTFILE= PS1='$ ' SDL_AUDIODRIVER=dummy bash --norc --noprofile -i"
sleep 0.5
$T send-keys -t m -l "sh -c 'sh -c \"echo \\\$\\\$ > $work/pid; exec $bin --music $music --max-fps 30\"; true'"
$T send-keys -t m Enter
until [ -s "$work/pid" ] && $T display -p -t m '#{pane_title}' | grep -q FPS; do sleep 0.05; done
pid=$(cat "$work/pid")
state() { awk '{print $3}' "/proc/$pid/stat" 2>/dev/null; }
wait_until() { local end=$((SECONDS + $1)); shift; until "$@"; do [ $SECONDS -ge $end ] && return 1; sleep 0.02; done; }
stopped() { [ "$(state)" = T ] && [ "$($T display -p -t m '#{alternate_on}')" = 0 ]; }
back() { [ "$($T display -p -t m '#{alternate_on}')" = 1 ] && [ "$(state)" != T ]; }
ok=0
for i in $(seq 1 "$n"); do
  $T send-keys -t m C-z
  if ! wait_until 5 stopped; then
    echo "try $i: not stopped whole (state $(state), alternate screen $($T display -p -t m '#{alternate_on}'))"
    break
  fi
  $T send-keys -t m -l fg
  $T send-keys -t m Enter
  if wait_until 5 back && sleep 0.3 && back; then
    ok=$((ok + 1))
  else
    echo "try $i: left stopped (state $(state), alternate screen $($T display -p -t m '#{alternate_on}'))"
    break
  fi
done
echo "came back $ok of $n"
$T send-keys -t m Escape
sleep 0.5
