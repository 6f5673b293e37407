#!/usr/bin/env bash
# Ctrl-Z, 2 s stopped, fg, in a tmux pane running an interactive shell: where
# the music goes on after the stop, and how soon the picture is back.
#
#   bash bench/platform/suspend_resume.sh VEXMORINE
#
# The show plays 40 s of white noise (made and decoded for reference with the
# ffmpeg command) into SDL's disk driver, which writes what the device
# receives in real time. numpy finds, by cross-correlation with the
# reference, the music's position just before and just after the silence of
# the stop: "skipped" is the music lost (positive) or repeated (negative)
# across it. Needs the ffmpeg and python3-numpy packages besides tmux (not
# installed by scripts/setup.sh).
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'tmux -S "$work/tmux" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
ffmpeg -loglevel error -f lavfi -i "anoisesrc=d=40:c=white:r=44100:a=0.3:seed=7" -ac 2 -c:a libvorbis -q:a 6 "$work/noise.ogg"
ffmpeg -loglevel error -i "$work/noise.ogg" -f f32le -ac 2 -ar 44100 "$work/reference.raw"
T="tmux -S $work/tmux"
$T -f /dev/null new-session -d -s m -x 80 -y 50 \
  "env HISTFILE= PS1='$ ' LANG=C.UTF-8 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/heard.raw bash --norc --noprofile -i"
sleep 0.5
$T send-keys -t m -l "sh -c 'echo \$\$ > $work/pid; exec $bin --music $work/noise.ogg'"
$T send-keys -t m Enter
until $T display -p -t m '#{pane_title}' | grep -q FPS; do sleep 0.05; done
sleep 4
stop_sent=$(date +%s.%N)
$T send-keys -t m C-z
pid=$(cat "$work/pid")
until [ "$(awk '{print $3}' /proc/$pid/stat)" = T ]; do sleep 0.01; done
stopped=$(date +%s.%N)
sleep 2
$T send-keys -t m -l fg
cont_sent=$(date +%s.%N)
$T send-keys -t m Enter
until [ "$($T display -p -t m '#{alternate_on}')" = 1 ]; do sleep 0.005; done
picture_back=$(date +%s.%N)
sleep 3
$T send-keys -t m Escape
sleep 1
/usr/bin/python3 - "$work" "$stop_sent" "$stopped" "$cont_sent" "$picture_back" <<'PY'
import sys, numpy as np
work, stop_sent, stopped, cont_sent, picture_back = sys.argv[1], *map(float, sys.argv[2:])
rate = 44100
heard = np.fromfile(work + "/heard.raw", dtype="<f4")[0::2]
reference = np.fromfile(work + "/reference.raw", dtype="<f4")[0::2]
loud = np.abs(heard) > 1e-4
# The longest quiet run after the music started is the stop.
edges = np.flatnonzero(np.diff(loud.astype(np.int8)))
runs = [(edges[i] + 1, edges[i + 1] + 1) for i in range(len(edges) - 1) if not loud[edges[i] + 1]]
gap_start, gap_end = max(runs, key=lambda r: r[1] - r[0])
def locate(piece):
    n = len(reference) + len(piece)
    size = 1 << int(np.ceil(np.log2(n)))
    corr = np.fft.irfft(np.fft.rfft(reference, size) * np.conj(np.fft.rfft(piece, size)), size)
    return int(np.argmax(corr[: len(reference)]))
window = 8192
# The analysis itself: two windows of continuous music, one after the other.
check = gap_start // 2
print("analysis check, two windows in a row (8192):", locate(heard[check:check + window]) - locate(heard[check - window:check]))
before = locate(heard[gap_start - window:gap_start]) + window  # reference index after the last sample heard
after = locate(heard[gap_end:gap_end + window])                # reference index of the first sample after
print(f"silence received across the stop: {(gap_end - gap_start) / rate * 1000:.0f} ms (stopped for {cont_sent - stopped:.2f} s)")
print(f"music skipped across the stop: {after - before} samples = {(after - before) / rate * 1000:.2f} ms")
print(f"stopped {(stopped - stop_sent) * 1000:.0f} ms after Ctrl-Z was sent (/proc poll)")
print(f"alternate screen back {(picture_back - cont_sent) * 1000:.0f} ms after fg was typed (tmux poll)")
PY
