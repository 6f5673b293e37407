#!/usr/bin/env python3
"""The figures of `render --fit`: calibration medleys and the plans of a folder of tracks.

    python3 bench/form/fit_figures.py build/src/app/vexmorine MUSIC_FOLDER [WORK_FOLDER]

(build the targets vexmorine and vexmorine_segment_ends first).

Makes two medleys with FFmpeg's command-line tool from excerpts of eight
different tracks of MUSIC_FOLDER (the first eight in name order): one with
hard joins, one with 3 s crossfades (acrossfade). For each it prints every
join with the nearest cut of `--fit --plan`, how far the last segment ends
from the medley's end, and the shortest segment. Then, for every track of
the folder, the time `--plan` takes (user and wall seconds, /usr/bin/time)
and how far each cut moved from where it would fall if the show were only
stretched to the track (the designed ends, which
tools/timeline/vexmorine_segment_ends prints from the program's timeline,
times length / the show's length).

Needs ffmpeg and ffprobe on the PATH. Writes only into WORK_FOLDER (default:
a new temporary folder).
"""
import os
import subprocess
import sys
import tempfile

# Excerpt lengths (s), uneven so that no join falls on a regular grid, and
# where each excerpt starts in its track.
EXCERPTS = [32, 27, 41, 30, 36, 24, 38, 29]
EXCERPT_START = 45.0
CROSSFADE = 3.0


def designed_ends(program):
    """The segments' designed ends, from the build beside `program` (build/src/app/vexmorine)."""
    build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(program))))
    tool = os.path.join(build, "tools", "timeline", "vexmorine_segment_ends")
    out = subprocess.run([tool], check=True, capture_output=True, text=True).stdout
    return [float(line) for line in out.split()]


def duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout
    return float(out.strip())


def plan(program, path):
    """The cuts of the plan (0, the segment starts, the end), with the user and wall seconds it took."""
    timing = subprocess.run(["/usr/bin/time", "-f", "%U %e", program, "render", "--music", path, "--fit", "--plan"],
                            check=True, capture_output=True, text=True)
    user, wall = (float(x) for x in timing.stderr.strip().splitlines()[-1].split())
    cuts = []
    for line in timing.stdout.splitlines():
        fields = line.split()
        if fields[0] == "track":
            continue
        start, end = float(fields[1]), float(fields[2])
        if not cuts:
            cuts.append(start)
        cuts.append(end)
    return cuts, user, wall


def make_medley(tracks, out, crossfade):
    command = ["ffmpeg", "-v", "error", "-y"]
    for track, length in zip(tracks, EXCERPTS):
        command += ["-ss", str(EXCERPT_START), "-t", str(length), "-i", track]
    n = len(tracks)
    if crossfade:
        chain, last = [], "[0:a]"
        for i in range(1, n):
            label = f"[x{i}]"
            chain.append(f"{last}[{i}:a]acrossfade=d={CROSSFADE}:c1=tri:c2=tri{label}")
            last = label
        graph = ";".join(chain)
        command += ["-filter_complex", graph, "-map", last]
    else:
        inputs = "".join(f"[{i}:a]" for i in range(n))
        command += ["-filter_complex", f"{inputs}concat=n={n}:v=0:a=1[out]", "-map", "[out]"]
    command += ["-ar", "44100", "-ac", "2", out]
    subprocess.run(command, check=True)
    joins, at = [], 0.0
    for i, length in enumerate(EXCERPTS[:-1]):
        at += length - (CROSSFADE if crossfade and i > 0 else 0)
        joins.append(at - CROSSFADE / 2 if crossfade else at)
    return joins


def report_medley(program, path, joins, within):
    cuts, user, wall = plan(program, path)
    length = duration(path)
    print(f"\n{os.path.basename(path)}: {length:.3f} s, plan in {user:.2f} s user, {wall:.2f} s wall")
    hits = 0
    for number, join in enumerate(joins, 1):
        nearest = min(cuts[1:-1], key=lambda cut: abs(cut - join))
        hits += abs(nearest - join) <= within
        print(f"  join {number} at {join:8.3f}: nearest cut {nearest:8.3f} ({nearest - join:+.3f} s)")
    shortest = min(b - a for a, b in zip(cuts, cuts[1:]))
    print(f"  {hits} of {len(joins)} joins have a cut within {within:g} s; last segment ends "
          f"{cuts[-1] - length:+.3f} s from the end; shortest segment {shortest:.3f} s")


def main():
    program, folder = sys.argv[1], sys.argv[2]
    work = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="fit_figures.")
    os.makedirs(work, exist_ok=True)
    tracks = sorted(os.path.join(folder, name) for name in os.listdir(folder)
                    if os.path.isfile(os.path.join(folder, name)) and name.endswith((".ogg", ".mp3", ".flac", ".wav")))
    hard = os.path.join(work, "medley_hard.flac")
    faded = os.path.join(work, "medley_crossfaded.flac")
    report_medley(program, hard, make_medley(tracks[:len(EXCERPTS)], hard, False), 1.0)
    report_medley(program, faded, make_medley(tracks[:len(EXCERPTS)], faded, True), 3.0)

    ends = designed_ends(program)
    print("\nEach track: cut number: scaled time -> cut (moved by)")
    for track in tracks:
        cuts, user, wall = plan(program, track)
        length = cuts[-1]
        scaled = [0.0] + [end * length / ends[-1] for end in ends]
        shortest = min(b - a for a, b in zip(cuts, cuts[1:]))
        moves = [cut - s for cut, s in zip(cuts[1:-1], scaled[1:-1])]
        print(f"\n{os.path.basename(track)}: {length:.3f} s; plan in {user:.2f} s user, {wall:.2f} s wall; "
              f"shortest segment {shortest:.2f} s; mean |move| {sum(abs(m) for m in moves) / len(moves):.2f} s")
        print("  " + "  ".join(f"{i}: {s:.1f}->{c:.1f} ({c - s:+.1f})"
                               for i, (s, c) in enumerate(zip(scaled[1:-1], cuts[1:-1]), 2)))


if __name__ == "__main__":
    main()
