// Tracks played back to back and over again: across a joint the spectrum is
// that of the same samples in one file, the list starts again after its
// end, and a track that cannot play is skipped with a note.
#include "decoding/music_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/spectrum_analyser.h"
#include "decoding/music_analyser.h"
#include "encoded_fixtures.h"

namespace vexmorine {
namespace {

using testing::TemporaryDirectory;

// A chirp, so that no two windows look alike, cut losslessly (16-bit WAV)
// into pieces: frames [first, first + count) of the whole.
float chirp(int channel, long frame) {
  const double t = static_cast<double>(frame) / 44100;
  return static_cast<float>((channel == 0 ? 0.5 : 0.4) * std::sin(2.0 * M_PI * (150.0 + 200.0 * t) * t));
}

std::string write_piece(const TemporaryDirectory& directory, const std::string& name, long first, long count) {
  const std::string path = directory.file(name);
  EXPECT_TRUE(
      testing::write_encoded_fixture(path, "pcm_s16le", 44100, 2, static_cast<double>(count) / 44100,
                                     [first](int channel, long frame) { return chirp(channel, first + frame); }));
  return path;
}

double time_of_sample(long sample) { return (static_cast<double>(sample) + 0.5) / analysis_rate; }

class Joint : public ::testing::Test {
 protected:
  static constexpr long first_length = 30000;
  static constexpr long second_length = 22000;
  TemporaryDirectory directory_;
  std::string first_ = write_piece(directory_, "1.wav", 0, first_length);
  std::string second_ = write_piece(directory_, "2.wav", first_length, second_length);
  std::string whole_ = write_piece(directory_, "whole.wav", 0, first_length + second_length);
};

TEST_F(Joint, SpectrumAcrossTheJointIsThatOfOneFile) {
  MusicAnalyser pieces, whole;
  std::string reason;
  ASSERT_TRUE(pieces.open(std::vector<std::string>{first_, second_}, reason)) << reason;
  ASSERT_TRUE(whole.open(whole_, reason)) << reason;
  for (const long end : {first_length - 500, first_length, first_length + 1, first_length + 700, first_length + 1023}) {
    const Spectrum a = pieces.spectrum_at(time_of_sample(end));
    const Spectrum& b = whole.spectrum_at(time_of_sample(end));
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0) << "window ending at " << end;
  }
}

TEST_F(Joint, ListStartsAgainAfterItsEnd) {
  MusicSequence sequence;
  std::string reason;
  ASSERT_TRUE(sequence.open({first_, second_}, reason)) << reason;
  const long total = first_length + second_length;
  // Three rounds and a bit, read in odd blocks.
  std::vector<float> played(2 * static_cast<std::size_t>(3 * total + 100));
  long frames = 0;
  while (frames < 3 * total + 100) {
    const int got =
        sequence.read(played.data() + 2 * frames, static_cast<int>(std::min(777L, 3 * total + 100 - frames)));
    ASSERT_GT(got, 0);
    frames += got;
  }
  for (long i = 0; i < 2 * total + 200; ++i) {
    ASSERT_EQ(played[static_cast<std::size_t>(i)], played[static_cast<std::size_t>(i + 2 * total)]) << "sample " << i;
  }
  EXPECT_TRUE(sequence.notes().empty());
}

// A seek lands on the sample of the list it names, in whichever track holds
// it: across the joint both ways, and past the end into the next round.
TEST_F(Joint, SeekLandsOnTheSampleOfTheList) {
  MusicSequence whole;
  std::string reason;
  ASSERT_TRUE(whole.open({whole_}, reason)) << reason;
  const long total = first_length + second_length;
  std::vector<float> expected(2 * static_cast<std::size_t>(total));
  ASSERT_EQ(whole.read(expected.data(), static_cast<int>(total)), total);

  MusicSequence sequence;
  ASSERT_TRUE(sequence.open({first_, second_}, reason)) << reason;
  struct Case {
    const char* name;
    long sample;  // where the seek goes, counted over rounds of the list
    long heard;   // the sample of one round heard there
  };
  const Case cases[] = {
      {"into_the_second_track", first_length + 5000, first_length + 5000},
      {"back_into_the_first", 1234, 1234},
      {"just_before_the_joint", first_length - 300, first_length - 300},
      {"next_round", total + 4410, 4410},
  };
  std::vector<float> played(2 * 2000);
  for (const Case& c : cases) {
    ASSERT_TRUE(sequence.seek(static_cast<double>(c.sample) / 44100)) << c.name;
    ASSERT_EQ(sequence.read(played.data(), 2000), 2000) << c.name;
    for (std::size_t i = 0; i < played.size(); ++i) {
      const std::size_t j = 2 * static_cast<std::size_t>(c.heard) + i;
      ASSERT_EQ(played[i], expected[j % expected.size()]) << c.name << " sample " << i;
    }
  }
}

TEST_F(Joint, TracksThatCannotPlayAreSkippedWithANote) {
  const std::string text = directory_.file("notes.mp3");
  testing::write_bytes(text, "not music at all\n");
  MusicAnalyser with_bad, without;
  std::string reason;
  ASSERT_TRUE(with_bad.open(std::vector<std::string>{directory_.file("missing.ogg"), first_, text, second_}, reason))
      << reason;
  ASSERT_TRUE(without.open(std::vector<std::string>{first_, second_}, reason)) << reason;
  const long total = first_length + second_length;
  for (const long end : {2000L, first_length + 100, total + 5000, 2 * total + first_length + 10}) {
    const Spectrum a = with_bad.spectrum_at(time_of_sample(end));
    const Spectrum& b = without.spectrum_at(time_of_sample(end));
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0) << "window ending at " << end;
  }
  // Each bad track is noted once, however many rounds.
  ASSERT_EQ(with_bad.skipped_tracks().size(), 2u);
  EXPECT_NE(with_bad.skipped_tracks()[0].find("missing.ogg"), std::string::npos);
  EXPECT_NE(with_bad.skipped_tracks()[1].find("notes.mp3"), std::string::npos);
}

struct ShortTrackCase {
  const char* name;
  std::vector<long> lengths;  // frames of each track of the list
  bool kept;                  // whether the list plays on once its files are gone
};

void PrintTo(const ShortTrackCase& short_case, std::ostream* out) { *out << short_case.name; }

class ShortTracks : public ::testing::TestWithParam<ShortTrackCase> {};

// A track shorter than one analysis block plays from memory after its first
// round: the list goes on, sample for sample, once the files are removed.
// A longer one is read from its file every round.
TEST_P(ShortTracks, PlayFromMemoryAfterTheirFirstRound) {
  TemporaryDirectory directory;
  std::vector<std::string> tracks;
  long round = 0;
  for (const long length : GetParam().lengths) {
    tracks.push_back(write_piece(directory, std::to_string(tracks.size()) + ".wav", round, length));
    round += length;
  }
  MusicSequence sequence;
  std::string reason;
  ASSERT_TRUE(sequence.open(tracks, reason)) << reason;
  std::vector<float> first(2 * static_cast<std::size_t>(round));
  ASSERT_EQ(sequence.read(first.data(), static_cast<int>(round)), round);
  for (const std::string& track : tracks) std::filesystem::remove(track);
  // Ten rounds and a bit, in blocks that end anywhere.
  const long wanted = 10 * round + 3;
  std::vector<float> later(2 * static_cast<std::size_t>(wanted));
  long got = 0;
  for (int block = 0; got < wanted; ++block) {
    const int read = sequence.read(later.data() + 2 * got, static_cast<int>(std::min(wanted - got, 100L + block)));
    if (read == 0) break;
    got += read;
  }
  if (!GetParam().kept) {
    EXPECT_LT(got, wanted);
    return;
  }
  ASSERT_EQ(got, wanted);
  for (std::size_t i = 0; i < later.size(); ++i) ASSERT_EQ(later[i], first[i % first.size()]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortTracks,
                         ::testing::Values(ShortTrackCase{"six_samples", {6}, true},
                                           ShortTrackCase{"one_less_than_a_block", {1023}, true},
                                           ShortTrackCase{"two_short_tracks", {6, 500}, true},
                                           ShortTrackCase{"a_whole_block", {1024}, false}),
                         [](const ::testing::TestParamInfo<ShortTrackCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Silence, then noise: a variable bit rate far from the first frames' own.
float quiet_then_loud(int, long frame) {
  if (frame < 3 * 44100) return 0.0f;
  const auto hash = static_cast<std::uint32_t>(frame) * 2654435761u;
  return static_cast<float>(hash >> 8) / 16777216.0f - 0.5f;
}

struct LengthCase {
  const char* name;
  const char* file;
  const char* codec;
  const char* codec_options;
  const char* container_options;
  bool stated;  // whether the container's length counts the samples
};

void PrintTo(const LengthCase& length_case, std::ostream* out) { *out << length_case.name; }

class TrackLength : public ::testing::TestWithParam<LengthCase> {
 protected:
  // The seconds of the track's decoded samples, and of 10 s of music.
  static double decoded_seconds(const std::string& path) {
    MusicStream stream;
    std::string reason;
    EXPECT_TRUE(stream.open(path, reason)) << reason;
    std::vector<float> stereo(2 * 4096);
    long frames = 0;
    while (const int got = stream.read(stereo.data(), 4096)) frames += got;
    return static_cast<double>(frames) / analysis_rate;
  }
};

// A jump through a list counts a track by its samples where its container
// does not: the tenth round of the track lands where the first does, as
// playing on would come there (a variable-bit-rate MP3 without its
// frame-counting header says 20 s for these 10 s).
TEST_P(TrackLength, IsTheLengthOfItsSamples) {
  const LengthCase& c = GetParam();
  TemporaryDirectory directory;
  const std::string path = directory.file(c.file);
  ASSERT_TRUE(testing::write_encoded_fixture(path, c.codec, 44100, 2, 10.0, quiet_then_loud, {}, c.codec_options,
                                             c.container_options));
  const double decoded = decoded_seconds(path);
  MusicStream stream;
  std::string reason;
  ASSERT_TRUE(stream.open(path, reason)) << reason;
  EXPECT_EQ(stream.duration_counts_samples(), c.stated) << "the container says " << stream.duration_seconds();
  EXPECT_NEAR(track_length_seconds(path), decoded, 0.5 / analysis_rate);

  MusicSequence first_round, tenth_round;
  ASSERT_TRUE(first_round.open({path}, reason)) << reason;
  ASSERT_TRUE(tenth_round.open({path}, reason)) << reason;
  ASSERT_TRUE(first_round.seek(5.0));
  ASSERT_TRUE(tenth_round.seek(9 * decoded + 5.0));
  std::vector<float> expected(2 * 4096), played(2 * 4096);
  ASSERT_EQ(first_round.read(expected.data(), 4096), 4096);
  ASSERT_EQ(tenth_round.read(played.data(), 4096), 4096);
  EXPECT_EQ(played, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, TrackLength,
                         ::testing::Values(LengthCase{"wav", "a.wav", "pcm_s16le", "", "", true},
                                           LengthCase{"flac", "a.flac", "flac", "", "", true},
                                           LengthCase{"ogg_vorbis", "a.ogg", "libvorbis", "", "", true},
                                           LengthCase{"m4a", "a.m4a", "aac", "", "", false},
                                           LengthCase{"mp3_vbr_with_header", "a.mp3", "libmp3lame",
                                                      "flags=+qscale:global_quality=590", "", false},
                                           LengthCase{"mp3_vbr_without_header", "a.mp3", "libmp3lame",
                                                      "flags=+qscale:global_quality=590", "write_xing=0", false}),
                         [](const ::testing::TestParamInfo<LengthCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(MusicSequence, NothingPlayableIsRefusedWithTheFirstReason) {
  TemporaryDirectory directory;
  MusicSequence sequence;
  std::string reason;
  EXPECT_FALSE(sequence.open({directory.file("a.ogg"), directory.file("b.ogg")}, reason));
  EXPECT_NE(reason.find("a.ogg"), std::string::npos) << reason;
}

}  // namespace
}  // namespace vexmorine
