#!/usr/bin/env bash
# Listening against `render --music`, and its cost, through a private
# PulseAudio server started here (a null sink; the same settings as the
# tests' server):
#
#   lit  TRACK played into the null sink with paplay while `render --listen`
#        records 40 s of the show at 10 frames a second, against
#        `render --music TRACK` over the same 40 s; the mean share of lit
#        cells (a cell is lit when its background is not black, or its
#        glyph has ink in a colour other than black) over 10 to 40 s, once
#        the level has settled.
#   cpu  `vexmorine --listen --max-fps 60` in a tmux terminal for 30 s while
#        TRACK plays: its processor time over that time, in % of one core.
#
#   bash bench/platform/listen_figures.sh [--build DIR] TRACK.ogg
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build"
if [ "${1:-}" = --build ]; then build=$2; shift 2; fi
track=${1:?usage: $0 [--build DIR] TRACK.ogg}
program="$build/src/app/vexmorine"

work=$(mktemp -d /tmp/vexmorine-listen-bench-XXXXXX)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  tmux -L "vexmorine-listen-bench" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/runtime" "$work/state"
echo "autospawn = no" >"$work/client.conf"
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" PULSE_RUNTIME_PATH="$work/runtime/pulse" \
  PULSE_STATE_PATH="$work/state" PULSE_CLIENTCONFIG="$work/client.conf" \
  pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --use-pid-file=no --realtime=no \
  --high-priority=no --disable-shm=yes -n --log-target=file:"$work/log" \
  --load="module-null-sink sink_name=silent" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/socket" >/dev/null 2>&1 &
server_pid=$!
export SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$work/socket" PULSE_CLIENTCONFIG="$work/client.conf"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

mean_lit() {
  python3 - "$1" "$2" "$3" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], 'rb').read()
first, last = int(sys.argv[2]), int(sys.argv[3])
frame = 12000
shares = []
for k in range(first, min(last, len(data) // frame)):
    chars = data[k * frame:k * frame + 4000]
    attrs = struct.unpack('<4000H', data[k * frame + 4000:(k + 1) * frame])
    lit = sum(1 for c, a in zip(chars, attrs) if (a >> 4) & 15 or (c not in (0, 32, 255) and a & 15))
    shares.append(lit / 4000)
print('%.1f' % (100 * sum(shares) / len(shares)))
PYTHON
}

"$program" render --music "$track" --fps 10 --to 40 --cells "$work/music.cells" 2>/dev/null
"$program" render --listen --to 40 --fps 10 --cells "$work/listen.cells" 2>/dev/null &
render_pid=$!
while [ ! -s "$work/listen.cells.partial" ]; do sleep 0.01; done
paplay "$track" &
player_pid=$!
wait "$render_pid"
kill "$player_pid" 2>/dev/null || true
wait "$player_pid" 2>/dev/null || true
echo "lit over 10 to 40 s: render --music $(mean_lit "$work/music.cells" 100 400) %, render --listen $(mean_lit "$work/listen.cells" 100 400) %"

tmux -L vexmorine-listen-bench new-session -d -x 80 -y 50 \
  "env SDL_AUDIODRIVER=$SDL_AUDIODRIVER PULSE_SERVER=$PULSE_SERVER PULSE_CLIENTCONFIG=$PULSE_CLIENTCONFIG $program --listen --max-fps 60; sleep 60"
paplay "$track" &
player_pid=$!
sleep 3
show_pid=$(pgrep -n -f "^$program --listen --max-fps 60")
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$show_pid/stat"; }
before=$(cpu_ticks)
sleep 30
after=$(cpu_ticks)
kill "$player_pid" 2>/dev/null || true
wait "$player_pid" 2>/dev/null || true
echo "vexmorine --listen --max-fps 60: $(python3 -c "print('%.1f' % (100 * ($after - $before) / $ticks_per_second / 30))") % of a core over 30 s"
