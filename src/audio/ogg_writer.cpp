/*
 * Encodes interleaved float samples into an Ogg Vorbis file with libvorbis and libogg. Encoder
 * owns the codec and stream state and tears down only what its ready flags say was set up.
 * write_ogg_vorbis configures VBR encoding, writes the three header packets on pages of their own,
 * then feeds the samples in blocks of 1024 frames and writes each page the stream produces. Write
 * failures are collected rather than stopping the encode, and are reported once at the end.
 */
#include "audio/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vexmorine {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libvorbis and libogg state, released in reverse order of creation.
struct Encoder {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state ogg{};
  bool info_ready = false;
  bool dsp_ready = false;
  bool ogg_ready = false;

  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  // Teardown runs in reverse of setup; block and DSP state are cleared together because dsp_ready
  // is set only after both vorbis_analysis_init and vorbis_block_init have run.
  ~Encoder() {
    if (ogg_ready) ogg_stream_clear(&ogg);
    if (dsp_ready) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

// True only when both the page header and body were written in full.
bool write_page(std::FILE* file, const ogg_page& page) {
  return std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file) ==
             static_cast<std::size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file) ==
             static_cast<std::size_t>(page.body_len);
}

}  // namespace

bool write_ogg_vorbis(const std::string& path, int rate, int channels, std::span<const float> interleaved,
                      std::string& reason, float quality, std::span<const std::string> comments) {
  Encoder encoder;
  for (const std::string& entry : comments) vorbis_comment_add(&encoder.comment, entry.c_str());
  // The encoder is configured before the file is opened, so a refused format leaves no file
  // behind.
  if (channels < 1 || vorbis_encode_init_vbr(&encoder.info, channels, rate, quality) != 0) {
    reason = "the encoder refuses " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz";
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    reason = "cannot create '" + path + "'";
    return false;
  }
  vorbis_analysis_init(&encoder.dsp, &encoder.info);
  vorbis_block_init(&encoder.dsp, &encoder.block);
  encoder.dsp_ready = true;
  // A fixed serial number keeps the file the same from run to run.
  ogg_stream_init(&encoder.ogg, 0x766d);
  encoder.ogg_ready = true;

  bool written = true;
  ogg_packet identification{};
  ogg_packet comment_header{};
  ogg_packet codebooks{};
  vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comment_header, &codebooks);
  ogg_stream_packetin(&encoder.ogg, &identification);
  ogg_stream_packetin(&encoder.ogg, &comment_header);
  ogg_stream_packetin(&encoder.ogg, &codebooks);
  // The flush that follows forces the three headers out onto their own pages before any audio
  // packet goes in.
  ogg_page page{};
  while (ogg_stream_flush(&encoder.ogg, &page) != 0) written = written && write_page(file.get(), page);

  // Integer division drops any trailing samples that do not make up a whole frame.
  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
  constexpr std::size_t block_frames = 1024;
  std::size_t done = 0;
  bool ended = false;
  while (!ended) {
    // frames - done cannot underflow: done grows only by count, which is at most what remains.
    const std::size_t count = std::min(block_frames, frames - done);
    if (count == 0) {
      // Zero frames submitted mark the end of the stream.
      vorbis_analysis_wrote(&encoder.dsp, 0);
      ended = true;
    } else {
      float** planes = vorbis_analysis_buffer(&encoder.dsp, static_cast<int>(count));
      for (std::size_t i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
          // Deinterleaves: sample c of frame done + i moves to plane c, row i.
          planes[c][i] = interleaved[(done + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
        }
      }
      vorbis_analysis_wrote(&encoder.dsp, static_cast<int>(count));
      done += count;
    }
    // Each ready block is analysed and passed through bitrate management, and its packets go into
    // the stream; pageout emits only full pages, leaving the remainder for the final flush.
    while (vorbis_analysis_blockout(&encoder.dsp, &encoder.block) == 1) {
      vorbis_analysis(&encoder.block, nullptr);
      vorbis_bitrate_addblock(&encoder.block);
      ogg_packet packet{};
      while (vorbis_bitrate_flushpacket(&encoder.dsp, &packet) != 0) {
        ogg_stream_packetin(&encoder.ogg, &packet);
        while (ogg_stream_pageout(&encoder.ogg, &page) != 0) written = written && write_page(file.get(), page);
      }
    }
  }
  while (ogg_stream_flush(&encoder.ogg, &page) != 0) written = written && write_page(file.get(), page);
  // Once a short write sets written to false it stays false, and the && also skips writing any
  // later pages.
  if (!written || std::fflush(file.get()) != 0) {
    reason = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace vexmorine
