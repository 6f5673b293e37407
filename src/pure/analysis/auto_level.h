#pragma once
// The automatic level: the gains that the spectrum's bins are multiplied by
// (spectrum_analyser.h) before the clamp to 0..1, following the music so
// that quiet passages light the picture as well as loud ones, and any mix
// gives the picture the balance between its bins that it was designed for.
// Pure: samples in, gains out; no clock, no device.
//
// It is fed the mono samples at 44100 Hz that the spectrum is taken from, in
// order, in pieces of any size, and works on blocks of `level_block` (1024)
// samples counted from the first sample: the gains change only when a block
// is complete, so the gains for a spectrum whose window ends at sample
// position P are a function of samples 0 .. P - 1 alone, whatever pieces
// they came in. The live player, the capture, the offline analyser and the
// web page feed it the same samples and so give the same gains, to the bit.
//
// Every block:
//   - silence: the block's RMS is below silence_floor_dbfs (-60 dBFS). Every
//     gain is 0, so the picture is black, and the followers hold: the music
//     that comes next starts from the level before the silence;
//   - otherwise the spectrum of the block at gain 1 (Hann window, as the
//     show takes it) goes to one of two balances (LevelBalance).
//
// The designed balance, the default: each bin the show reads, 3 to 10, has
// its own gain, which brings it to its designed level (designed_level_db).
// Two parts: how loud the music is, which is followed quickly, and how its
// bins stand apart, which is followed slowly, so that a change in one band
// shows.
//   - a loudness per bin E_k follows the bin, smoothed over the beats:
//     E_k += (s_k - E_k) x (1 - exp(-block / loudness_seconds));
//   - r_k = 20 log10 E_k - designed_level_db[k]: how far bin k stands from
//     its designed level at gain 1;
//   - the music's loudness h is the mean over the bins of r_k - B_k, each
//     taken within balance_swing_db of the level C, so that one band far
//     from the rest moves it by an eighth of that at most;
//   - the level C, in dB, comes within level_swing_db of h at once (time
//     constant attack_seconds towards a louder h, release_seconds towards a
//     quieter one), and moves towards h itself over balance_seconds;
//   - the balance B_k, in dB, moves towards r_k - h over balance_seconds,
//     is centred on 0 dB (so C holds how loud the bins are, B how they
//     stand apart), kept within balance_swing_db of r_k - h (a band that
//     falls silent or bursts in is taken up at once to that step) and within
//     +-balance_limit_db;
//   - gain_k = 10^((knob + lift - C - B_k) / 20) for bins 3 to
//     last_lighting_bin, which light the colours, and 10^((-lift - C - B_k)
//     / 20) for the bins above, whose (1 - S) factors darken them, clamped
//     to lowest_auto_gain_db .. highest_auto_gain_db. knob is the offset of
//     the knob (knob_offset_db): each step of the knob gives a picture at
//     least as bright. The lift, 0 unless the picture keeps going out while
//     the music sounds, brings it out of the dark (dark_tint, below). The
//     bins the show does not read take the mean of the darkening bins
//     (spectrum/tint_bins.h) without the lift, in dB.
// A block with nothing in the bins the show reads (each under band_floor)
// but sound elsewhere holds the followers, as silence does, and keeps the
// gains. A band that rises by 6 dB moves h by an eighth of that, inside
// level_swing_db, so C and B_k both take it up over balance_seconds: it
// shows above half its rise for about 0.69 x balance_seconds.
//
// The music's own balance: one gain for every bin, so the colours follow
// the music's timbre.
//   - its band level b (track_level.h): the mean of the darkening bins;
//   - a loudness E follows b, smoothed over the beats (loudness_seconds);
//   - the level L, in dB, follows 20 log10 E (attack_seconds, then
//     release_seconds);
//   - gain = 10^((level_target_db(knob) - L) / 20), clamped.
// How fast each timing follows a step of loudness is held by
// tests/pure/analysis/auto_level_test.cpp.
//
// The start: C (or L) is the level at which the track's own gain
// (track_level.h, a ReplayGain tag or a scan) brings its band level to
// band_level_target (the band's bins to their designed levels), and E that
// same loudness: the first blocks of a track at its usual loudness change
// little. The designed balance starts from the balance the picture was
// designed for (B_k = 0). Without a track level (listening to a live
// source) the start is replaygain_reference_gain_db, the typical gain of
// mastered music. In the designed balance the first start_sound_seconds of
// sound are followed with start_level_timing, so that the level finds the
// music and its balance at once (tests/pure/analysis/designed_balance_test.cpp).
//
// The figures these constants were chosen from (corpus measurements, the
// tools that take them) are in the README, "How loud the picture takes the
// music".
#include <array>
#include <cstdint>
#include <span>

#include "analysis/spectrum_analyser.h"
#include "analysis/track_level.h"

namespace vexmorine {

// Samples per level block: 23.2 ms at 44100 Hz.
inline constexpr int level_block = 1024;
// Blocks below this RMS (re a full-scale square wave) are silence.
inline constexpr double silence_floor_dbfs = -60.0;
// A bin that reads under this at gain 1 holds nothing: 20 dB under what a
// sine at about the silence floor gives its bin (0.001). A block above the
// silence floor may hold its sound mostly above the bins the show reads, as
// a fade-in that starts high does, with every bin under 0.001: it is still
// followed, and lights the picture. Sound above the bins (a 3 kHz tone at
// -14 dBFS, hiss above 2 kHz) leaves them 115 dB or more under full scale,
// far under this, and holds the level.
inline constexpr double band_floor = 0.0001;

// The bins the show reads, each with a gain of its own in the designed
// balance; bins 3 to last_lighting_bin light the colours (the tint's
// lighting bins, spectrum/tint_bins.h; the cube's red is S[3]), the bins
// above hold the tint's darkening bins.
inline constexpr int first_level_bin = 3;
inline constexpr int last_level_bin = 10;
inline constexpr int level_bin_count = last_level_bin - first_level_bin + 1;
inline constexpr int last_lighting_bin = 6;

// The designed level of bins 3 to 10, in dB of the loudness E_k once the
// gain is applied: the stand-in soundtrack's, composed for the picture, to
// the half dB (the README says how it is measured). The lighting bins stand
// above full scale, so they multiply the colours by about 1 most of the
// time and their dips show; the bins above stand near -10 dB, where
// (1 - S[darkening]) keeps about two thirds of each colour and a band that
// rises by 6 dB takes half of that away.
inline constexpr std::array<double, level_bin_count> designed_level_db{9.5, 5.0, 4.0, 1.5, -7.5, -12.0, -12.0, -10.5};
// How far the balance moves one bin from the rest: a band that the mix
// leaves empty is not lifted into noise.
inline constexpr double balance_limit_db = 30.0;
// How far one band may stand from its designed level before the balance
// takes it up at once: a band that falls silent, or bursts in, shows as a
// step of this size, which then fades over balance_seconds.
inline constexpr double balance_swing_db = 12.0;
// How far the music's loudness may stand from the level C before it follows
// with the attack or release time constant; within it, C follows over
// balance_seconds, so that a change in one band, which moves the loudness
// by little, shows as long in its bin.
inline constexpr double level_swing_db = 3.0;

// Time constants of the followers, in seconds.
struct LevelTiming {
  double loudness_seconds;
  double attack_seconds;
  double release_seconds;
  // The balance between the bins (designed balance only).
  double balance_seconds;
};
// For music files: a change of loudness is followed quickly to within
// level_swing_db, then unhurried, so a quiet passage stays a little darker
// for a moment; a change of one band shows for a few seconds.
inline constexpr LevelTiming track_level_timing{0.3, 0.1, 0.4, 6.0};
// For a live source, where a quiet player, a new stream or a volume change
// must light the picture at once: within 3 s after a step of -30 dB.
inline constexpr LevelTiming live_level_timing{0.3, 0.1, 0.3, 6.0};
// The same with the music's own balance.
inline constexpr LevelTiming music_balance_track_timing{0.3, 0.3, 0.8, 0.0};
inline constexpr LevelTiming music_balance_live_timing{0.3, 0.3, 0.45, 0.0};
// Out of the dark (designed balance only). The tint multiplies each colour
// by S[lighting] x (1 - S[darkening]), and a picture under about a tenth of
// its light shows nothing on the console. Music that rests in the lighting
// bins while the others sound, or dips in them and strikes the darkening
// bins beat after beat, puts out every colour at once
// though its bins stand at their designed levels on average: the followers
// read the loudness, the picture each moment. So each block of sound is
// read at the gains it was shown with: when it gives every colour of the
// tint less than dark_tint (times the knob's offset, so that a lower knob
// stays as calm as it aims), the lift moves towards highest_lift_db with
// time constant lift_seconds, otherwise back towards 0 over unlift_seconds.
// It holds during the first start_sound_seconds of sound (after the start
// or a pause), while the level finds the music's balance at once itself.
// The lift raises the gains of the bins that light the colours (3 to
// last_lighting_bin) and lowers those of the bins above, within the gain's
// bounds. A change in one band leaves the other colours lit, so it is not
// lifted.
inline constexpr double dark_tint = 0.15;
// A hit held (compute_levelled_spectrum): how far under the clamp its
// least darkening bin reads, once it stands hit_ramp_db over it; and how far
// below the gains its spectrum is read again, unclamped (a bin up to that
// far over the clamp). The ramp is gentle enough that a lossy encoding of
// the music reads as the lossless one does.
inline constexpr double hit_margin_db = 6.0;
inline constexpr double hit_ramp_db = 12.0;
inline constexpr double hit_headroom_db = 100.0;
inline constexpr double highest_lift_db = 18.0;
inline constexpr double lift_seconds = 0.3;
inline constexpr double unlift_seconds = 4.0;
// For the first start_sound_seconds of sound after the start (designed
// balance only).
inline constexpr LevelTiming start_level_timing{0.15, 0.1, 0.1, 0.25};
inline constexpr double start_sound_seconds = 1.5;
// After a pause this long (silence, or nothing in the bins the show reads)
// the music is followed again as at the start: a track that comes back
// loud after a fade-out and a gap is brought down within a few frames.
inline constexpr double pause_seconds = 1.0;
// Music outside the bins the show reads (designed balance only). Music
// whose body lies above them (a pad from 430 Hz up, with only a kick
// beneath) leaves bins 3 to 10 near nothing between the kicks: no gain can
// light them steadily, and the kick alone, clamping every bin, would strobe
// the picture. So the show's bins also read the music where it is: bands
// that follow the music's own spectrum, octave for octave. Bin k (centre
// k x 43 Hz) borrows, for each octave shift n from first_borrow_octave to
// last_borrow_octave, the band of bins (k - 1/2) 2^n to (k + 1/2) 2^n, the
// same part of an octave 2^n higher, its power summed (so a pink spectrum
// reads in it as in bin k); the borrowed reading is the root mean of the
// three bands' powers. Chosen over matching each bin's recent distribution
// to the designed one because it follows the sound that is there (a pad
// rising shows as it rises) instead of stretching what is left in the bins
// (leakage of a kick's tail) into a picture, and because music that has its
// body in the show's bins is left exactly as it was.
//   - how much of the music lies above: the quiet of the borrowed power
//     against the quiet of the power of the show's bins, in dB. Each is
//     followed as a logarithm, falling over body_fall_seconds and rising
//     over body_seconds, so that it reads the quiet between two kicks (a
//     mean of power would read the kicks): a kick alone in the bins under a
//     steady pad leaves them near nothing there;
//   - the share borrowed, w, grows from 0 at borrow_from_db to 1 at
//     borrow_from_db + borrow_ramp_db: the show's bins read (1 - w) x their
//     own + w x the borrowed reading, at gain 1, before the gains;
//   - the first block of sound after the start or a pause sets the
//     followers, so a pad alone above the bins lights the picture at once.
// The stand-in stands under borrow_from_db throughout (w = 0: it reads as
// before, to the bit), and so does music with its body in bins 3 to 10.
inline constexpr int first_borrow_octave = 2;
inline constexpr int last_borrow_octave = 4;
inline constexpr double borrow_from_db = 10.0;
inline constexpr double borrow_ramp_db = 10.0;
inline constexpr double body_seconds = 1.0;
inline constexpr double body_fall_seconds = 0.1;
// The power of an empty band, for its logarithm: -120 dB.
inline constexpr double least_band_power = 1e-12;

// Bounds of the automatic gain in dB: a passage just above the silence floor
// is lifted at most this far, and a band at full scale still comes down.
inline constexpr double lowest_auto_gain_db = -20.0;
inline constexpr double highest_auto_gain_db = 60.0;

// The knob, `--level N`: how much light the music gives the picture, from
// lowest_level_knob (calm) to highest_level_knob, the default. In the
// designed balance each step raises the levels of the bins that light the
// colours (3 to 6) by level_step_db, the top giving the designed levels;
// the bins above keep theirs, so every step up gives a picture at least as
// bright. In the music's own balance each step raises the band level aimed
// for by level_step_db, to highest_level_target_db at the top, where the
// picture is brightest or nearly so (higher, the darkening bins reach the
// clamp and put out the colours); below the top, every step up gives a
// picture at least as bright.
inline constexpr int lowest_level_knob = 1;
inline constexpr int highest_level_knob = 10;
inline constexpr int default_level_knob = 10;
inline constexpr double level_step_db = 2.0;
// The band level, in dB, that the knob's top step brings the music to in
// the music's own balance.
inline constexpr double highest_level_target_db = -8.0;

// How far below its top `knob` (clamped to the knob's range) aims, in dB:
// 0 at the top, -level_step_db a step lower.
double knob_offset_db(int knob);
// The band level in dB that `knob` aims for in the music's own balance.
double level_target_db(int knob);

// The knob as given on the command line: a whole number within
// lowest_level_knob..highest_level_knob, nothing else.
bool parse_level_knob(const char* text, int& knob);

// Which balance between the bins the level gives the picture.
enum class LevelBalance {
  designed,  // each bin at its designed level: the picture as designed
  music,     // one gain for all: the colours follow the music's timbre
};

// The balance as named on the command line (`--balance designed|music`):
// true when `text` is one of the names.
bool parse_level_balance(const char* text, LevelBalance& balance);

// Where the automatic level starts and what it aims for.
struct LevelStart {
  // The track's own gain (TrackLevel::gain_db) or, for a live source, the
  // typical gain of mastered music.
  double gain_db = replaygain_reference_gain_db;
  int knob = default_level_knob;
  LevelTiming timing = track_level_timing;
  LevelBalance balance = LevelBalance::designed;
};

// Where the level of a live source starts: the typical gain of mastered
// music, with the faster followers of live_level_timing.
LevelStart live_level_start(int knob, LevelBalance balance = LevelBalance::designed);

// Where the level starts for a track (find_track_level): its own gain, or
// the typical gain of mastered music when its level is unknown.
LevelStart level_start_for(const TrackLevel& track, int knob, LevelBalance balance = LevelBalance::designed);

// The gains for one spectrum: one for each bin the show reads, one for every
// other bin. All 0 in silence.
struct LevelGains {
  std::array<float, level_bin_count> bins{};  // bins first_level_bin .. last_level_bin
  float others = 0.0f;
  // Designed balance: a hit that the gains would put out at the clamp is
  // held (compute_levelled_spectrum).
  bool hold_hits = false;
  // Designed balance: the share of the reading of bins 3 to 10 borrowed
  // from the music above them, 0 to 1 (borrow_spectrum).
  float borrow = 0.0f;

  // The gain of spectrum bin `bin` (0 to spectrum_bins - 1).
  float of_bin(int bin) const {
    return bin >= first_level_bin && bin <= last_level_bin ? bins[static_cast<std::size_t>(bin - first_level_bin)]
                                                           : others;
  }
  friend bool operator==(const LevelGains&, const LevelGains&) = default;
};

// The spectrum of `samples` (as SpectrumAnalyser::compute) with each bin at
// its gain: the analyser computes at the lowest of the gains, and the bins
// with a higher one are scaled up from there and clamped again (a bin at the
// clamp at the lowest gain is there at any higher one). With one gain for all
// bins this is the analyser's own result, to the bit. Leaves the analyser's
// gain at the lowest.
//
// With `hold_hits`: the gains come from the blocks before, so a hit far
// louder than they were reads at the clamp in the darkening bins, whose
// (1 - S) factors then put out every colour of the tint at the loudest
// moment. When those all stand over the clamp, the
// least of them by D dB, every bin comes down by D + hit_margin_db x
// min(D / hit_ramp_db, 1): from D = hit_ramp_db on, the least of them
// reads hit_margin_db under the clamp and lets its colour show. The drop
// grows from 0 with D, so music that differs a little (a lossy encoding of
// it) reads a little differently, never a whole picture apart. Any spectrum
// with one of the three under the clamp, which may still light a colour, is
// left as it is.
// Bins first_level_bin to last_level_bin of `spectrum` (at gain 1,
// unclamped) as (1 - borrow) x their own + borrow x the borrowed reading of
// the music above them (first_borrow_octave, above); no change at 0.
void borrow_spectrum(Spectrum& spectrum, float borrow);

void compute_levelled_spectrum(SpectrumAnalyser& analyser, std::span<const float> samples, const LevelGains& gains,
                               Spectrum& spectrum);

// The designed balance's loudness per bin, E_k for bins first_level_bin to
// last_level_bin, after one level block whose spectrum at gain 1 is
// `spectrum`: E_k += (s_k - E_k) x (1 - exp(-block / seconds)). AutoLevel
// follows it so; the measuring tools call it to read the bins as it does.
void follow_bin_loudness(std::array<double, level_bin_count>& loudness, const Spectrum& spectrum, double seconds);

class AutoLevel {
 public:
  explicit AutoLevel(const LevelStart& start = {});
  AutoLevel(const AutoLevel&) = delete;
  AutoLevel& operator=(const AutoLevel&) = delete;

  // Back to the start, for a new stream.
  void restart(const LevelStart& start);

  // Aims at the levels of another knob (the live show's Up and Down); the
  // gains follow from the next complete block on, the followers going on as
  // they were.
  void set_knob(int knob);

  // Feeds the next samples. When `gains` is not empty (it must then be as
  // long as `samples`), gains[i] receives gains() as they stand once
  // samples[i] is fed: the gains for a window that ends with that sample.
  void add(std::span<const float> samples, std::span<LevelGains> gains = {});

  // Feeds `count` samples of silence (zeros), in time independent of count.
  void add_silence(std::int64_t count);

  // The gains for a spectrum whose window ends with the last sample fed.
  const LevelGains& gains() const { return gains_; }
  // The level in dB: L (the band level at gain 1) in the music's own
  // balance, C (how far the music stands from the designed levels at gain
  // 1) in the designed one.
  double level_db() const { return level_db_; }
  // How far the music above the show's bins stands over them, in dB, as
  // followed; and the share of their reading borrowed from it, 0 to 1.
  double body_above_db() const { return above_db_ - show_db_; }
  float borrow() const { return gains_.borrow; }

 private:
  void finish_block();
  void follow_band_level(const Spectrum& spectrum);
  void follow_bins(const Spectrum& spectrum);
  const LevelTiming& timing() const;
  void hear_nothing(std::int64_t blocks);
  // Designed balance: follows the lift by what the block's spectrum, at the
  // gains it was shown with, gives the tint.
  void follow_picture(const Spectrum& spectrum);
  // Designed balance: follows how much of the music lies above the show's
  // bins, and borrows that share into `spectrum`.
  void follow_body(Spectrum& spectrum);
  // The gain of bin first_level_bin + k in dB, lift and clamp included.
  double bin_gain_db(std::size_t k) const;
  void set_gains(double level_db);

  SpectrumAnalyser analyser_;
  std::array<float, level_block> block_{};
  int filled_ = 0;
  LevelBalance balance_ = LevelBalance::designed;
  double knob_db_ = 0.0;
  LevelTiming timing_ = track_level_timing;
  // Blocks of sound heard since the start (or the last pause), up to the
  // end of the start, and blocks without sound since the last, up to
  // pause_blocks.
  int sound_blocks_ = 0;
  int quiet_blocks_ = 0;
  // The music's own balance: E.
  double loudness_ = 0.0;
  // The designed balance: E_k and B_k.
  std::array<double, level_bin_count> bin_loudness_{};
  std::array<double, level_bin_count> balance_db_{};
  // The lift, in dB.
  double lift_db_ = 0.0;
  // The power of the show's bins and of the music above them, in dB, as
  // followed (follow_body).
  double show_db_ = 0.0;
  double above_db_ = 0.0;
  double level_db_ = 0.0;
  LevelGains gains_{};
};

}  // namespace vexmorine
