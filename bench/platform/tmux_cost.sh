#!/usr/bin/env bash
# What the live show costs in a tmux pane: the share of one processor core it
# takes (user + system time of the show process, encoder included; not the
# terminal's own work) and the bytes per second it sends the terminal, measured
# over SECONDS once the show runs.
#
#   bash bench/platform/tmux_cost.sh VEXMORINE MUSIC [SECONDS] [COLUMNS ROWS] [16|truecolor]
#
# Runs the show uncapped (--max-fps 0) and with its default cap, one after the
# other, in a pane
# of COLUMNS x ROWS (default 80 x 50), with 16 colours unless told otherwise
# and the automatic cell width.
set -euo pipefail
binary=$(realpath "$1")
music=$(realpath "$2")
seconds=${3:-20}
columns=${4:-80}
rows=${5:-50}
colours=${6:-16}
work=$(mktemp -d)
socket="$work/tmux.socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
written() { awk '$1 == "wchar:" {print $2}' "/proc/$1/io"; }
now() { date +%s.%N; }

tmux -S "$socket" -f /dev/null new-session -d -s keep "sleep 100000"
run=0
for options in "--max-fps 0" ""; do
  run=$((run + 1))
  tmux -S "$socket" new-session -d -s "show$run" -x "$columns" -y "$rows" \
    "sh -c 'echo \$\$ > $work/pid$run; exec env LANG=C.UTF-8 SDL_AUDIODRIVER=dummy \"$binary\" --music \"$music\" --colors $colours $options'"
  sleep 4
  pid=$(cat "$work/pid$run")
  c0=$(cpu_ticks "$pid"); b0=$(written "$pid"); t0=$(now)
  sleep "$seconds"
  c1=$(cpu_ticks "$pid"); b1=$(written "$pid"); t1=$(now)
  title=$(tmux -S "$socket" display-message -p -t "show$run" '#{pane_title}')
  tmux -S "$socket" send-keys -t "show$run" Escape
  awk -v c=$((c1 - c0)) -v b=$((b1 - b0)) -v t0="$t0" -v t1="$t1" -v hz="$ticks" -v o="${options:-uncapped}" \
    -v title="$title" -v size="${columns}x${rows} $colours" \
    'BEGIN { printf "%-13s %s: %5.1f%% of one core, %8.0f bytes/s (%s)\n", o, size, 100 * c / hz / (t1 - t0), b / (t1 - t0), title }'
  sleep 1
done
