#!/usr/bin/env python3
"""Sums up the liveliness reports of measure_corpus.sh.

usage: summarise_corpus.py DIR [DIR_BEFORE]

DIR holds one report of vexmorine_liveliness per track (TRACK.txt),
standin.txt the stand-in's, and maybe one of vexmorine_band_change per
track (TRACK.band). Prints, as Markdown:
  - per segment, the stand-in's lit and solid shares, the median track's
    and the darkest track's, and the median's share of the stand-in's;
  - per track, lit and solid in each segment (lit/solid, in %), its black
    frames in rests of bins 4 to 6 and while they sound, and how long a
    change in one band shows (the median over bins and onsets).
With DIR_BEFORE, each track's row gives the earlier figures first
(before -> after).
"""
import os
import re
import statistics
import sys

ROW = re.compile(r'^\| (\d+) \| [0-9.]+-[0-9.]+ \| (\d+) \| (\d+) % \| (\d+) % \| (\d+) % \|')
BLACK = re.compile(r"^Black frames .*: (\d+): (\d+) in the music's silences, (\d+) in rests of bins 4 to 6, (\d+) "
                   r"\(([0-9.]+) %\)")
ALL = re.compile(r'^All (\d+) frames: lit (\d+) %, solid (\d+) %')
BAND = re.compile(r'^A change of .* shows for ([0-9.]+) s')


def read_band_change(path):
    if not os.path.exists(path):
        return None
    for line in open(path):
        if m := BAND.match(line):
            return float(m[1])
    return None


def read_report(path):
    segments, black, whole = {}, None, None
    band = read_band_change(path[:-len('.txt')] + '.band')
    for line in open(path):
        if m := ROW.match(line):
            segments[int(m[1])] = (int(m[3]), int(m[5]))
        elif m := BLACK.match(line):
            black = (int(m[1]), int(m[2]), int(m[3]), int(m[4]), float(m[5]))
        elif m := ALL.match(line):
            whole = (int(m[1]), int(m[2]), int(m[3]))
    return {'segments': segments, 'black': black, 'whole': whole, 'band': band}


def read_folder(folder):
    reports = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith('.txt'):
            reports[name[:-4]] = read_report(os.path.join(folder, name))
    return reports


def track_row(name, report, before):
    cells = []
    for s in range(1, 18):
        lit, solid = report['segments'].get(s, (0, 0))
        text = '%d/%d' % (lit, solid)
        if before:
            was = before['segments'].get(s, (0, 0))
            text = '%d/%d → %s' % (was[0], was[1], text)
        cells.append(text)
    black = report['black']
    black_text = '%d + %d (%.2f %%)' % (black[2], black[3], black[4]) if black else '?'
    if before and before['black']:
        black_text = '%d + %d → %s' % (before['black'][2], before['black'][3], black_text)
    band = report['band']
    band_text = '%.1f s' % band if band is not None else '?'
    if before and before['band'] is not None:
        band_text = '%.1f s → %s' % (before['band'], band_text)
    return '| %s | %s | %s | %s |' % (name, ' | '.join(cells), black_text, band_text)


def main():
    reports = read_folder(sys.argv[1])
    earlier = read_folder(sys.argv[2]) if len(sys.argv) > 2 else {}
    standin = reports.pop('standin', None)
    earlier.pop('standin', None)
    if standin is None or not reports:
        sys.exit('need standin.txt and at least one track in ' + sys.argv[1])

    print('| segment | stand-in lit | solid | median track lit | solid | darkest lit | least solid '
          '| median / stand-in: lit | solid |')
    print('|---|---|---|---|---|---|---|---|---|')
    for s in range(1, 18):
        lits = [r['segments'][s][0] for r in reports.values()]
        solids = [r['segments'][s][1] for r in reports.values()]
        s_lit, s_solid = standin['segments'][s]
        m_lit, m_solid = statistics.median(lits), statistics.median(solids)
        print('| %d | %d %% | %d %% | %.0f %% | %.0f %% | %d %% | %d %% | %.0f %% | %.0f %% |' %
              (s, s_lit, s_solid, m_lit, m_solid, min(lits), min(solids), 100.0 * m_lit / max(s_lit, 1),
               100.0 * m_solid / max(s_solid, 1)))
    blacks = [r['black'][4] for r in reports.values() if r['black']]
    print('\nBlack frames while bins 4 to 6 sound: at most %.2f %% of a track\'s frames (median %.2f %%).' %
          (max(blacks), statistics.median(blacks)))
    print('Stand-in: lowest segment lit %d %%, lowest solid %d %%; whole show lit %d %%, solid %d %%.\n' %
          (min(v[0] for v in standin['segments'].values()), min(v[1] for v in standin['segments'].values()),
           standin['whole'][1], standin['whole'][2]))

    print('| track | ' + ' | '.join('s%d lit/solid' % s for s in range(1, 18)) +
          ' | black frames: in rests of bins 4 to 6 + while they sound | a band\'s change shows |')
    print('|---|' + '---|' * 19)
    for name, report in reports.items():
        print(track_row(name, report, earlier.get(name)))


if __name__ == '__main__':
    main()
