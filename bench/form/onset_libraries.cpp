// Onsets/beats of a raw mono float file at 44100 Hz through aubio and qm-dsp; times and beat counts.
#include <aubio/aubio.h>
#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>
#include <dsp/tempotracking/DownBeat.h>
#include <dsp/segmentation/ClusterMeltSegmenter.h>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <vector>
static double cpu() { return double(std::clock()) / CLOCKS_PER_SEC; }
int main(int argc, char** argv) {
  FILE* f = fopen(argv[1], "rb");
  std::vector<float> s; float b[4096]; size_t n;
  while ((n = fread(b, 4, 4096, f)) > 0) s.insert(s.end(), b, b + n);
  const int rate = 44100; const double len = s.size() / double(rate);
  // aubio
  double t0 = cpu();
  uint_t hop = 512, win = 1024;
  aubio_tempo_t* tempo = new_aubio_tempo("default", win, hop, rate);
  fvec_t* in = new_fvec(hop); fvec_t* out = new_fvec(2);
  std::vector<double> abeats;
  for (size_t i = 0; i + hop <= s.size(); i += hop) {
    for (uint_t k = 0; k < hop; ++k) in->data[k] = s[i + k];
    aubio_tempo_do(tempo, in, out);
    if (out->data[0] != 0) abeats.push_back(aubio_tempo_get_last_s(tempo));
  }
  double t1 = cpu();
  fflush(stdout); printf("aubio: %.2f s for %.0f s, %zu beats, bpm %.1f; first beats", t1 - t0, len, abeats.size(), aubio_tempo_get_bpm(tempo));
  for (size_t i = 0; i < 6 && i < abeats.size(); ++i) printf(" %.3f", abeats[i]); printf("\n");
  fflush(stdout);
  t0 = cpu();
  DFConfig c; c.stepSize = 512; c.frameLength = 1024; c.DFType = DF_COMPLEXSD; c.dbRise = 3; c.adaptiveWhitening = false; c.whiteningRelaxCoeff = -1; c.whiteningFloor = -1; fprintf(stderr,"df\n");
  DetectionFunction df(c);
  std::vector<double> dfv, frame(1024);
  for (size_t i = 0; i + 1024 <= s.size(); i += 512) { for (int k = 0; k < 1024; ++k) frame[k] = s[i + k]; dfv.push_back(df.processTimeDomain(frame.data())); }
  TempoTrackV2 tt(rate, 512);
  std::vector<double> periods, beats, tempi; std::vector<double> dfc(dfv);
  periods.resize(dfc.size()); tt.calculateBeatPeriod(dfc, periods, tempi, 120.0, false);
  tt.calculateBeats(dfc, periods, beats);
  t1 = cpu();
  printf("qm-dsp tempo: %.2f s, %zu beats; first", t1 - t0, beats.size());
  for (size_t i = 0; i < 6 && i < beats.size(); ++i) printf(" %.3f", beats[i] * 512 / rate); printf("\n");
  if (argc > 2) {
    t0 = cpu();
    ClusterMeltSegmenterParams p; p.featureType = FEATURE_TYPE_CONSTQ; p.nHMMStates = 40; p.nclusters = 10; p.neighbourhoodLimit = 4;
    ClusterMeltSegmenter seg(p); seg.initialise(rate);
    int w = seg.getWindowsize(), h = seg.getHopsize();
    std::vector<double> buf(w);
    for (size_t i = 0; i + w <= s.size(); i += h) { for (int k = 0; k < w; ++k) buf[k] = s[i + k]; seg.extractFeatures(buf.data(), w); }
    seg.segment(8);
    Segmentation r = seg.getSegmentation();
    t1 = cpu();
    printf("qm-dsp segmenter: %.2f s, %zu segments:", t1 - t0, r.segments.size());
    for (auto& x : r.segments) printf(" %.1f", x.start / double(rate)); printf("\n");
  }
}
