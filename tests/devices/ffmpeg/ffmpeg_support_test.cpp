/*
 * Tests the FFmpeg helpers: error codes turned into FFmpeg's own text, an AVIOContext built from
 * caller callbacks, and FfmpegPointer owning the contexts. MemoryFile is a byte vector with a
 * position, and its static read, write and seek callbacks reach it through the opaque pointer. The
 * first I/O test writes 10000 bytes through a 4096-byte buffer into it, then reads the tail back
 * after a seek. The second opens a generated silent WAV through the same callbacks, so the
 * sanitizer's leak check covers the teardown order.
 */
#include "ffmpeg/ffmpeg_support.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vexmorine {
namespace {

TEST(FfmpegErrorText, IsFfmpegsWholeMessage) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {AVERROR_EOF, "End of file"},
      {AVERROR(ENOENT), "No such file or directory"},
      {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
      {-123456, "Error number -123456 occurred"},  // a code FFmpeg does not know
  };
  for (const auto& c : cases) EXPECT_EQ(ffmpeg_error_text(c.code), c.text) << "code " << c.code;
}

// A file in memory, reached through FFmpeg's callbacks.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;

  // Copies at most what is left after the position; at the end it returns AVERROR_EOF rather than
  // 0, so the end is reported as end of file.
  static int read(void* opaque, std::uint8_t* buffer, int size) {
    auto& file = *static_cast<MemoryFile*>(opaque);
    const std::size_t count = std::min(static_cast<std::size_t>(size), file.bytes.size() - file.position);
    if (count == 0) return AVERROR_EOF;
    std::memcpy(buffer, file.bytes.data() + file.position, count);
    file.position += count;
    return static_cast<int>(count);
  }

  // Grows the vector only when the write runs past its end, so a write after a seek back
  // overwrites in place; the position ends just after the bytes written.
  static int write(void* opaque, std::uint8_t* data, int size) {
    auto& file = *static_cast<MemoryFile*>(opaque);
    const std::size_t end = file.position + static_cast<std::size_t>(size);
    if (file.bytes.size() < end) file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, data, static_cast<std::size_t>(size));
    file.position = end;
    return size;
  }

  // AVSEEK_SIZE asks for the size without moving. AVSEEK_FORCE is masked off before whence is
  // compared, and any other whence counts from 0. A target below 0 gives EINVAL and keeps the
  // position: from 3000, SEEK_CUR with -1000 lands on 2000.
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto& file = *static_cast<MemoryFile*>(opaque);
    const auto size = static_cast<std::int64_t>(file.bytes.size());
    if ((whence & AVSEEK_SIZE) != 0) return size;
    const std::int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR   ? static_cast<std::int64_t>(file.position)
                              : (whence & ~AVSEEK_FORCE) == SEEK_END ? size
                                                                     : 0;
    if (base + offset < 0) return AVERROR(EINVAL);
    file.position = static_cast<std::size_t>(base + offset);
    return base + offset;
  }
};

TEST(CustomIo, WritesThroughTheCallerAndReadsBackAcrossItsBuffer) {
  constexpr int buffer_bytes = 4096;
  std::vector<std::uint8_t> data(10000);
  // Adding i / 256 shifts each 256-byte block, so the pattern does not repeat every 256 bytes and
  // a misplaced block would show (i = 0 gives 0, i = 256 gives 1793, stored as 1).
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  MemoryFile file;
  {
    FfmpegPointer<AVIOContext> out = make_custom_io(buffer_bytes, &file, nullptr, MemoryFile::write, nullptr);
    ASSERT_NE(out, nullptr);
    avio_write(out.get(), data.data(), static_cast<int>(data.size()));
    // 10000 bytes are two full 4096-byte buffers plus 1808; the flush hands those last 1808 bytes
    // to the write callback.
    avio_flush(out.get());
    EXPECT_EQ(out->error, 0);
  }
  EXPECT_EQ(file.bytes, data);

  // The writes left the position at 10000.
  file.position = 0;
  FfmpegPointer<AVIOContext> in = make_custom_io(buffer_bytes, &file, MemoryFile::read, nullptr, MemoryFile::seek);
  ASSERT_NE(in, nullptr);
  // The size comes through the seek callback with AVSEEK_SIZE.
  EXPECT_EQ(avio_size(in.get()), 10000);
  ASSERT_EQ(avio_seek(in.get(), 3000, SEEK_SET), 3000);
  std::vector<std::uint8_t> tail(7000);
  // 7000 bytes is more than the 4096-byte buffer holds, so the read has to refill it partway
  // through.
  ASSERT_EQ(avio_read(in.get(), tail.data(), static_cast<int>(tail.size())), 7000);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), data.begin() + 3000));
}

// A WAV file of `frames` silent 16-bit mono samples at `rate`.
std::vector<std::uint8_t> silent_wav(std::uint32_t rate, std::uint32_t frames) {
  // A 44-byte header and 2 bytes per frame, zero-filled, so every sample is silence.
  std::vector<std::uint8_t> bytes(44 + 2 * static_cast<std::size_t>(frames), 0);
  std::size_t at = 0;
  const auto text = [&](const char* four) {
    std::memcpy(bytes.data() + at, four, 4);
    at += 4;
  };
  // Little-endian: the low byte is written first.
  const auto number = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at++] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  text("RIFF");
  // The RIFF size excludes the 8 bytes of "RIFF" and this field: 44 - 8 + 2 * frames.
  number(36 + 2 * frames, 4);
  text("WAVE");
  text("fmt ");
  number(16, 4);
  number(1, 2);  // PCM
  number(1, 2);  // mono
  number(rate, 4);
  // Byte rate is rate × 1 channel × 2 bytes; then block align 2 and 16 bits per sample.
  number(2 * rate, 4);
  number(2, 2);
  number(16, 2);
  text("data");
  number(2 * frames, 4);
  return bytes;
}

// The sanitizer build's leak check is what catches a context or buffer that
// is not freed here.
TEST(CustomIo, AnInputOpenedThroughItIsClosedBeforeIt) {
  // 800 frames at 8000 Hz is a tenth of a second.
  MemoryFile file{silent_wav(8000, 800)};
  // The I/O context is declared before the format context, so the format context is destroyed
  // first and never outlives the pb it points to.
  FfmpegPointer<AVIOContext> io = make_custom_io(4096, &file, MemoryFile::read, nullptr, MemoryFile::seek);
  FfmpegPointer<AVFormatContext> format(avformat_alloc_context());
  ASSERT_NE(io, nullptr);
  ASSERT_NE(format, nullptr);
  format->pb = io.get();
  // With AVFMT_FLAG_CUSTOM_IO set, avformat does not close pb itself; io frees it.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // avformat_open_input frees the context when it fails, so ownership is released for the call and
  // taken back only after it succeeds.
  AVFormatContext* opened = format.release();
  ASSERT_EQ(avformat_open_input(&opened, nullptr, nullptr, nullptr), 0);
  format.reset(opened);
  ASSERT_EQ(format->nb_streams, 1u);
  EXPECT_EQ(format->streams[0]->codecpar->sample_rate, 8000);

  AVFormatContext* output = nullptr;
  // The output context is only allocated, and is held by FfmpegPointer so the leak check covers it
  // as well.
  ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, "matroska", nullptr), 0);
  const FfmpegPointer<AVFormatContext> owned_output(output);
  EXPECT_NE(owned_output->oformat, nullptr);
}

}  // namespace
}  // namespace vexmorine
