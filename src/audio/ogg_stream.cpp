#include "audio/ogg_stream.h"

// vorbisfile.h otherwise defines unused static callback tables.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "audio/channel_mix.h"
#include "audio/resampler.h"
#include "audio/spectrum_analyser.h"

namespace vexmorine {
namespace {

// Largest block asked of vorbisfile at once; a Vorbis packet holds at most
// 4096 frames per channel, so this is rarely cut.
constexpr int decode_block = 4096;
// Rates outside this range are refused rather than resampled.
constexpr long lowest_rate = 1000;
constexpr long highest_rate = 768000;

// The path as it can be shown on one line.
std::string printable(const std::string& path) {
  std::string shown = path;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return "'" + shown + "'";
}

std::size_t read_file(void* destination, std::size_t size, std::size_t count, void* file) {
  return std::fread(destination, size, count, static_cast<std::FILE*>(file));
}

int seek_file(void* file, ogg_int64_t offset, int origin) {
  return std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), origin);
}

long tell_file(void* file) { return std::ftell(static_cast<std::FILE*>(file)); }

// Why vorbisfile refused the file, told from its error and its first bytes
// (the capture pattern of the first Ogg page, and the identification header
// of a Vorbis stream at offset 28 of that page).
std::string vorbis_failure(int code, const std::string& shown, std::FILE* file) {
  char start[35] = {};
  std::rewind(file);
  const std::size_t length = std::fread(start, 1, sizeof start, file);
  const bool is_ogg = length >= 4 && std::memcmp(start, "OggS", 4) == 0;
  constexpr char vorbis_identification[] = "\x01vorbis";
  const std::size_t compared = length > 28 ? std::min<std::size_t>(length - 28, 7) : 0;
  const bool is_vorbis = is_ogg && std::memcmp(start + 28, vorbis_identification, compared) == 0;
  switch (code) {
    case OV_ENOTVORBIS:
    case OV_EBADHEADER:
      if (is_vorbis) return shown + " has damaged or incomplete Vorbis headers (cut short?)";
      if (is_ogg) return shown + " is an Ogg stream but not Vorbis";
      return shown + " is not an Ogg Vorbis stream";
    case OV_EVERSION: return shown + " uses an unsupported Vorbis version";
    case OV_EREAD: return shown + " could not be read";
    default: return shown + " could not be opened as Ogg Vorbis (error " + std::to_string(code) + ")";
  }
}

}  // namespace

struct OggStream::State {
  std::FILE* file = nullptr;
  OggVorbis_File vorbis{};
  int file_rate = 0;
  int file_channels = 0;
  // The first link's comments, NAME=value, as stored.
  std::vector<std::string> comments;

  // One decoded block folded to stereo, not yet passed on.
  std::vector<float> pending = std::vector<float>(2 * decode_block);
  int pending_frames = 0;
  int pending_offset = 0;
  int pending_rate = 0;
  bool decoder_ended = false;

  // Present while a link at another rate than 44100 Hz is being converted.
  std::optional<Resampler> resampler;
  bool resampler_finished = false;

  ~State() {
    ov_clear(&vorbis);
    if (file != nullptr) std::fclose(file);
  }

  void decode_next();
};

void OggStream::State::decode_next() {
  float** planes = nullptr;
  int link = 0;
  const long frames = ov_read_float(&vorbis, &planes, decode_block, &link);
  // A hole is a gap in the data; decoding carries on after it.
  if (frames == OV_HOLE) return;
  if (frames <= 0) {
    decoder_ended = true;
    return;
  }
  const vorbis_info* info = ov_info(&vorbis, link);
  if (info == nullptr || info->rate < lowest_rate || info->rate > highest_rate) {
    decoder_ended = true;
    return;
  }
  mix_to_stereo(planes, info->channels, static_cast<int>(frames), pending.data());
  pending_frames = static_cast<int>(frames);
  pending_offset = 0;
  pending_rate = static_cast<int>(info->rate);
}

OggStream::OggStream() = default;
OggStream::~OggStream() = default;

bool OggStream::is_open() const { return state_ != nullptr; }
void OggStream::close() { state_.reset(); }
int OggStream::file_rate() const { return state_ ? state_->file_rate : 0; }
int OggStream::file_channels() const { return state_ ? state_->file_channels : 0; }

std::optional<std::string> OggStream::comment(std::string_view tag) const {
  if (!state_) return std::nullopt;
  const auto same_letter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  for (const std::string& entry : state_->comments) {
    if (entry.size() > tag.size() && entry[tag.size()] == '=' &&
        std::equal(tag.begin(), tag.end(), entry.begin(), same_letter)) {
      return entry.substr(tag.size() + 1);
    }
  }
  return std::nullopt;
}

bool OggStream::open(const std::string& path, std::string& reason) {
  close();
  const std::string shown = printable(path);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) {
    reason = shown + " is a directory, not a music file";
    return false;
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    reason = shown + " is not a regular file";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = "cannot open " + shown + ": " + std::strerror(errno);
    return false;
  }
  if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) <= 0) {
    std::fclose(file);
    reason = shown + " is empty";
    return false;
  }
  std::rewind(file);

  auto state = std::make_unique<State>();
  state->file = file;
  const ov_callbacks callbacks{read_file, seek_file, nullptr, tell_file};
  const int result = ov_open_callbacks(file, &state->vorbis, nullptr, 0, callbacks);
  if (result != 0) {
    // The handle was not taken over: ov_clear on a failed open is harmless,
    // and the state closes the file.
    reason = vorbis_failure(result, shown, file);
    return false;
  }
  const vorbis_info* info = ov_info(&state->vorbis, -1);
  if (info == nullptr || info->channels < 1) {
    reason = shown + " has no audio channel";
    return false;
  }
  if (info->rate < lowest_rate || info->rate > highest_rate) {
    reason = shown + " has an unsupported sample rate of " + std::to_string(info->rate) + " Hz";
    return false;
  }
  state->file_rate = static_cast<int>(info->rate);
  state->file_channels = info->channels;
  if (const vorbis_comment* comments = ov_comment(&state->vorbis, -1); comments != nullptr) {
    for (int i = 0; i < comments->comments; ++i) {
      if (comments->user_comments[i] == nullptr || comments->comment_lengths[i] < 0) continue;
      state->comments.emplace_back(comments->user_comments[i], static_cast<std::size_t>(comments->comment_lengths[i]));
    }
  }
  // Built here rather than on the audio thread, which should not allocate.
  if (state->file_rate != analysis_rate) state->resampler.emplace(state->file_rate);
  state_ = std::move(state);
  return true;
}

int OggStream::read_unconverted(float* stereo, int frames, int& rate) {
  if (!state_) return 0;
  State& s = *state_;
  while (s.pending_frames == 0 && !s.decoder_ended) s.decode_next();
  const int count = std::min(s.pending_frames, frames);
  std::copy_n(s.pending.data() + 2 * s.pending_offset, 2 * count, stereo);
  s.pending_offset += count;
  s.pending_frames -= count;
  rate = s.pending_rate;
  return count;
}

int OggStream::read(float* stereo, int frames) {
  if (!state_) return 0;
  State& s = *state_;
  int produced = 0;
  while (produced < frames) {
    if (s.resampler) {
      const int made = s.resampler->read_output(stereo + 2 * produced, frames - produced);
      produced += made;
      if (made > 0) continue;
    }
    if (s.pending_frames == 0) {
      if (!s.decoder_ended) {
        s.decode_next();
        continue;
      }
      if (s.resampler && !s.resampler_finished) {
        s.resampler->finish();
        s.resampler_finished = true;
        continue;
      }
      break;
    }
    // A link at another rate follows: let the converter of the previous one
    // give out its last frames first.
    if (s.resampler && s.resampler->input_rate() != s.pending_rate) {
      if (!s.resampler_finished) {
        s.resampler->finish();
        s.resampler_finished = true;
        continue;
      }
      s.resampler.reset();
    }
    if (s.pending_rate == analysis_rate) {
      const int count = std::min(s.pending_frames, frames - produced);
      std::copy_n(s.pending.data() + 2 * s.pending_offset, 2 * count, stereo + 2 * produced);
      s.pending_offset += count;
      s.pending_frames -= count;
      produced += count;
      continue;
    }
    if (!s.resampler) {
      s.resampler.emplace(s.pending_rate);
      s.resampler_finished = false;
    }
    const int taken = s.resampler->write_input(s.pending.data() + 2 * s.pending_offset, s.pending_frames);
    s.pending_offset += taken;
    s.pending_frames -= taken;
  }
  return produced;
}

}  // namespace vexmorine
