// The beat trackers and the segmenter of two Debian libraries, timed on one
// decoded track, for the comparison behind --fit's own analysis (README,
// "The show fitted to the music"). Not part of the build: neither library is
// a dependency. To rerun it:
//
//   apt-get install libaubio-dev libqm-dsp-dev ffmpeg
//   g++ -O2 -std=c++17 -I/usr/include/qm-dsp bench/form/onset_libraries.cpp -o onset_libraries -laubio -lqm-dsp
//   ffmpeg -i TRACK -ac 1 -ar 44100 -f f32le track.raw
//   ./onset_libraries track.raw [segment]
//
// Prints, for aubio's tempo tracker ("default", 1024 / 512), qm-dsp's
// complex-domain detection function with TempoTrackV2, and (with a second
// argument) qm-dsp's ClusterMeltSegmenter (constant-Q, 10 clusters, 8
// segment types), the processor seconds each took and what it found.
#include <aubio/aubio.h>
#include <dsp/onsets/DetectionFunction.h>
#include <dsp/segmentation/ClusterMeltSegmenter.h>
#include <dsp/tempotracking/TempoTrackV2.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double processor_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

constexpr int rate = 44100;

void aubio_beats(const std::vector<float>& samples) {
  const double started = processor_seconds();
  const uint_t hop = 512, window = 1024;
  aubio_tempo_t* tempo = new_aubio_tempo("default", window, hop, rate);
  fvec_t* in = new_fvec(hop);
  fvec_t* out = new_fvec(2);
  std::vector<double> beats;
  for (std::size_t i = 0; i + hop <= samples.size(); i += hop) {
    for (uint_t k = 0; k < hop; ++k) in->data[k] = samples[i + k];
    aubio_tempo_do(tempo, in, out);
    if (out->data[0] != 0) beats.push_back(aubio_tempo_get_last_s(tempo));
  }
  std::printf("aubio tempo: %.2f s, %zu beats at %.1f a minute; the first at", processor_seconds() - started,
              beats.size(), aubio_tempo_get_bpm(tempo));
  for (std::size_t i = 0; i < 4 && i < beats.size(); ++i) std::printf(" %.3f", beats[i]);
  std::printf(" s\n");
  del_aubio_tempo(tempo);
  del_fvec(in);
  del_fvec(out);
}

void qm_beats(const std::vector<float>& samples) {
  const double started = processor_seconds();
  DFConfig config{};
  config.stepSize = 512;
  config.frameLength = 1024;
  config.DFType = DF_COMPLEXSD;
  config.dbRise = 3;
  config.adaptiveWhitening = false;
  config.whiteningRelaxCoeff = -1;
  config.whiteningFloor = -1;
  DetectionFunction detection(config);
  std::vector<double> function, frame(1024);
  for (std::size_t i = 0; i + 1024 <= samples.size(); i += 512) {
    for (int k = 0; k < 1024; ++k) frame[k] = samples[i + k];
    function.push_back(detection.processTimeDomain(frame.data()));
  }
  TempoTrackV2 tracker(rate, 512);
  std::vector<double> periods(function.size()), tempi, beats;
  tracker.calculateBeatPeriod(function, periods, tempi, 120.0, false);
  tracker.calculateBeats(function, periods, beats);
  std::printf("qm-dsp tempo: %.2f s, %zu beats; the first at", processor_seconds() - started, beats.size());
  for (std::size_t i = 0; i < 4 && i < beats.size(); ++i) std::printf(" %.3f", beats[i] * 512 / rate);
  std::printf(" s\n");
}

void qm_segments(const std::vector<float>& samples) {
  const double started = processor_seconds();
  ClusterMeltSegmenterParams parameters;
  parameters.featureType = FEATURE_TYPE_CONSTQ;
  parameters.nHMMStates = 40;
  parameters.nclusters = 10;
  parameters.neighbourhoodLimit = 4;
  ClusterMeltSegmenter segmenter(parameters);
  segmenter.initialise(rate);
  const int window = segmenter.getWindowsize(), hop = segmenter.getHopsize();
  std::vector<double> buffer(static_cast<std::size_t>(window));
  for (std::size_t i = 0; i + window <= samples.size(); i += hop) {
    for (int k = 0; k < window; ++k) buffer[k] = samples[i + k];
    segmenter.extractFeatures(buffer.data(), window);
  }
  segmenter.segment(8);
  const Segmentation found = segmenter.getSegmentation();
  std::printf("qm-dsp segmenter: %.2f s, %zu segments, starting at", processor_seconds() - started,
              found.segments.size());
  for (const Segment& segment : found.segments) std::printf(" %.1f", segment.start / static_cast<double>(rate));
  std::printf(" s\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) return 1;
  std::vector<float> samples;
  float block[4096];
  std::size_t count = 0;
  while ((count = std::fread(block, sizeof(float), 4096, file)) > 0)
    samples.insert(samples.end(), block, block + count);
  std::fclose(file);
  std::printf("%.1f s of audio\n", samples.size() / static_cast<double>(rate));
  aubio_beats(samples);
  qm_beats(samples);
  if (argc > 2) qm_segments(samples);
  return 0;
}
