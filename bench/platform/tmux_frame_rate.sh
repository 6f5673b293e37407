#!/usr/bin/env bash
# Frames per second of the live show in a tmux pane of 80 x 50, against the
# rate at which the same tmux server takes a `cat` of frames recorded from the
# show (the same frames, the same terminal).
#
#   bash bench/platform/tmux_frame_rate.sh VEXMORINE MUSIC [16|truecolor] [SECONDS]
#
# 1. The show runs with its output recorded (tmux pipe-pane) for SECONDS.
# 2. The show runs again, unrecorded; its frame rate over SECONDS is the count
#    of its write calls (one per frame that changed anything, from
#    /proc/PID/io) and of its read calls (one keyboard poll per frame).
# 3. The recording is written into a new pane with cat; frames (synchronized
#    updates) divided by the time cat takes is the rate tmux can take.
set -euo pipefail
binary=$(realpath "$1")
music=$(realpath "$2")
colours=${3:-16}
seconds=${4:-20}
work=$(mktemp -d)
socket="$work/tmux.socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

now() { date +%s.%N; }
io_count() { awk -v key="$2" '$1 == key ":" {print $2}' "/proc/$1/io"; }
start_show() {  # session, pid file
  tmux -S "$socket" new-session -d -s "$1" -x 80 -y 50 \
    "sleep 0.5; sh -c 'echo \$\$ > $2; exec env LANG=C.UTF-8 \"$binary\" --music \"$music\" --colors $colours'"
}

# One server for all three runs, kept alive by a session of its own.
tmux -S "$socket" -f /dev/null new-session -d -s keep "sleep 100000"
start_show recorded "$work/recorded.pid"
tmux -S "$socket" pipe-pane -t recorded -o "cat > $work/frames"
sleep $((seconds + 3))
tmux -S "$socket" send-keys -t recorded Escape
sleep 1
frames=$(grep -a -o $'\e\[?2026h' "$work/frames" | wc -l)
bytes=$(stat -c %s "$work/frames")
echo "recorded: $frames frames, $bytes bytes ($((bytes / frames)) bytes per frame)"

start_show live "$work/live.pid"
sleep 4
pid=$(cat "$work/live.pid")
writes0=$(io_count "$pid" syscw); reads0=$(io_count "$pid" syscr); t0=$(now)
sleep "$seconds"
writes1=$(io_count "$pid" syscw); reads1=$(io_count "$pid" syscr); t1=$(now)
tmux -S "$socket" send-keys -t live Escape
awk -v w=$((writes1 - writes0)) -v r=$((reads1 - reads0)) -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "show in tmux: %.0f frames per second (%.0f with output)\n", r / (t1 - t0), w / (t1 - t0) }'

tmux -S "$socket" new-session -d -s cat -x 80 -y 50 \
  "sleep 0.5; s=\$(date +%s.%N); cat $work/frames; e=\$(date +%s.%N); echo \"\$s \$e\" > $work/cat.part; mv $work/cat.part $work/cat.time; sleep 60"
while [ ! -s "$work/cat.time" ]; do sleep 0.2; done
read -r s e < "$work/cat.time"
awk -v f="$frames" -v s="$s" -v e="$e" \
  'BEGIN { printf "cat of the recording in tmux: %.0f frames per second (%.2f s)\n", f / (e - s), e - s }'
