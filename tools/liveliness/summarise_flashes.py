#!/usr/bin/env python3
"""Sums up the reports of measure_flashes.sh.

usage: summarise_flashes.py DIR [FPS] [BEFORE_DIR]

DIR holds NAME.MODE.FPS.flash (vexmorine_flash_check) and NAME.MODE.FPS.txt
(vexmorine_liveliness) per track, MODE designed or calm; standin is the
stand-in. Prints, as Markdown:
  - per segment, the stand-in's seconds over the flash threshold (luminance
    + red) as designed and calm;
  - per track, the seconds over and the extended failures?, designed and
    calm; the lowest share, over the segments, of the calm show's lit share
    to the designed show's; the frames dark while the music plays, the
    longest such run and the strobe runs, designed (BEFORE_DIR's first:
    its designed reports, from an earlier program, as before -> after);
  - per segment, lit and solid of the stand-in, the median track and the
    lowest track, designed.
"""
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from summarise_corpus import read_report  # noqa: E402

WHOLE = re.compile(r'^(luminance|red): (\d+) s over the threshold, (\d+) extended failures?')
SEGMENT = re.compile(r'^\| (\d+) \| \d+:\d+ \| (\d+) \| (\d+) \| (\d+) \|')
DARK = re.compile(r'^Dark while the music plays .*: (\d+) of (\d+) frames \(([0-9.]+) %\), the longest run (\d+) '
                  r'frames \(([0-9.]+) s\)')
STROBE = re.compile(r'^Strobe runs .*: (\d+); the longest ([0-9.]+) s; the most swings in one second (\d+)')


def read_flash(path):
    if not os.path.exists(path):
        return None
    result = {'over': 0, 'extended': 0, 'segments': {}}
    for line in open(path):
        if m := WHOLE.match(line):
            result['over'] += int(m[2])
            result['extended'] += int(m[3])
            result[m[1]] = int(m[2])
        elif m := SEGMENT.match(line):
            result['segments'][int(m[1])] = int(m[3]) + int(m[4])
    return result


def read_look(path):
    if not os.path.exists(path):
        return None
    report = read_report(path)
    for line in open(path):
        if m := DARK.match(line):
            report['dark'] = (int(m[1]), float(m[3]), float(m[5]))
        elif m := STROBE.match(line):
            report['strobe'] = (int(m[1]), float(m[2]), int(m[3]))
    return report


def names(folder, fps):
    suffix = '.designed.%s.flash' % fps
    return sorted(n[:-len(suffix)] for n in os.listdir(folder) if n.endswith(suffix))


def dark_text(look):
    if not look or 'dark' not in look:
        return '?', '?', '?'
    dark, strobe = look['dark'], look['strobe']
    return ('%d (%.2f %%)' % (dark[0], dark[1]), '%.2f s' % dark[2], '%d (%.1f s, %d swings)' % strobe)


def track_row(folder, fps, name, before):
    designed = read_flash(os.path.join(folder, '%s.designed.%s.flash' % (name, fps)))
    calm = read_flash(os.path.join(folder, '%s.calm.%s.flash' % (name, fps)))
    look = read_look(os.path.join(folder, '%s.designed.%s.txt' % (name, fps)))
    calm_look = read_look(os.path.join(folder, '%s.calm.%s.txt' % (name, fps)))
    ratio = '?'
    if look and calm_look:
        ratio = '%.0f %%' % min(100.0 * calm_look['segments'][s][0] / max(look['segments'][s][0], 1)
                                for s in range(1, 18))
    flashes = lambda f: '%d + %d, %d ext.' % (f['luminance'], f['red'], f['extended']) if f else '?'
    after = dark_text(look)
    if before:
        was = dark_text(read_look(os.path.join(before, '%s.designed.%s.txt' % (name, fps))))
        after = tuple('%s → %s' % pair for pair in zip(was, after))
    return '| %s | %s | %s | %s | %s | %s | %s |' % ((name, flashes(designed), flashes(calm), ratio) + after)


def segment_table(folder, fps):
    standin = read_look(os.path.join(folder, 'standin.designed.%s.txt' % fps))
    tracks = [read_look(os.path.join(folder, '%s.designed.%s.txt' % (n, fps))) for n in names(folder, fps)
              if n != 'standin']
    tracks = [t for t in tracks if t]
    if not standin or not tracks:
        return
    print('\n| segment | stand-in lit / solid | median track lit / solid | lowest track lit / solid '
          '| median / stand-in: lit, solid |')
    print('|---|---|---|---|---|')
    for s in range(1, 18):
        lits = [t['segments'][s][0] for t in tracks]
        solids = [t['segments'][s][1] for t in tracks]
        s_lit, s_solid = standin['segments'][s]
        m_lit, m_solid = statistics.median(lits), statistics.median(solids)
        print('| %d | %d / %d %% | %.0f / %.0f %% | %d / %d %% | %.0f %%, %.0f %% |' %
              (s, s_lit, s_solid, m_lit, m_solid, min(lits), min(solids), 100.0 * m_lit / max(s_lit, 1),
               100.0 * m_solid / max(s_solid, 1)))


def main():
    folder = sys.argv[1]
    fps = sys.argv[2] if len(sys.argv) > 2 else '30'
    before = sys.argv[3] if len(sys.argv) > 3 else None
    designed = read_flash(os.path.join(folder, 'standin.designed.%s.flash' % fps))
    calm = read_flash(os.path.join(folder, 'standin.calm.%s.flash' % fps))
    if designed and calm:
        print('| stand-in, %s fps | ' % fps + ' | '.join(str(s) for s in range(1, 18)) + ' |')
        print('|---|' + '---|' * 17)
        for label, result in (('designed', designed), ('--calm', calm)):
            print('| %s | ' % label + ' | '.join(str(result['segments'].get(s, 0)) for s in range(1, 18)) + ' |')
        print()
    print('| track | seconds over (luminance + red), designed | with --calm | calm lit / designed lit, '
          'lowest segment | frames dark while the music plays | longest dark run | strobe runs |')
    print('|---|---|---|---|---|---|---|')
    for name in names(folder, fps):
        print(track_row(folder, fps, name, before))
    segment_table(folder, fps)


if __name__ == '__main__':
    main()
