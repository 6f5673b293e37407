#pragma once
// One output of a render (a file of frames, the video, the PNGs, the
// recording), as the list of outputs (output_sinks.h) drives it:
//   open()    from the options and the context below: what it needs of the
//             plan, read by the sink itself; false with `error` naming the
//             path, whatever it opened is then left for discard();
//   write()   every frame at or after --from, in order;
//   finish()  completes the bytes, so that only the rename is left;
//   commit()  puts the file in place, after every output has finished;
//   discard() removes what this run wrote and did not put in place; safe to
//             call twice, and what the destructor does.
// Every false return comes with `error` naming the file; the list then
// discards every output.
//
// What most outputs are, one OutputFile written in order, is FileSink.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "headless/render_plan.h"

namespace vexmorine {

class AudioSource;

// What the outputs are given beside the options.
struct OutputContext {
  // Frames before this time from the run's start (FrameTime::elapsed) are
  // drawn but not written; frame times are floats, so --from 4.6 includes
  // 4.6f.
  float from = 0;
  // The inputs and the other outputs, which no frame of --png DIR may be.
  std::vector<std::string> other_files;
  // The video's sound: the tracks of the music, else `sound` (a source
  // listened to, giving sound from the first written frame on), else none.
  std::vector<std::string> music;
  AudioSource* sound = nullptr;
};

// One frame as the outputs take it.
struct RenderedFrame {
  float show_time = 0;
  // The frame's number in the render counting from 0, the frames before
  // --from included.
  std::uint64_t number = 0;
  // The frame's number among those written, from 0: the frames before
  // --from left out, so that a folder of pictures is numbered from 0.
  std::uint64_t written = 0;
  // The show time of the first frame written, at or after --from.
  double first_time = 0;
  const std::uint8_t* chars = nullptr;   // screen_cells code page 850 characters
  const std::uint16_t* attrs = nullptr;  // screen_cells console attributes
};

// Wall time the outputs spent on pictures, as `render --timings` prints it.
struct WorkSeconds {
  double drawing = 0;   // drawing the cells as pixels
  double encoding = 0;  // encoding the video's frames and the PNGs
  double flashes = 0;   // the flash check of the frames (flash_sink.h)
};

// Runs `work`, adding its wall time to `seconds` when it succeeds; returns
// what it returned.
template <class Work>
bool timed(double& seconds, Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  if (!work()) return false;
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual bool open(const RenderOptions& options, const OutputContext& context, std::string& error) = 0;
  virtual bool write(const RenderedFrame& frame, std::string& error) = 0;
  virtual bool finish(std::string& error) = 0;
  virtual bool commit(std::string& error) = 0;
  virtual void discard() = 0;
};

// An output that is one OutputFile: finished, committed and discarded with
// it.
class FileSink : public OutputSink {
 public:
  bool finish(std::string& error) override { return file_.finish(error); }
  bool commit(std::string& error) override { return file_.commit(error); }
  void discard() override { file_.discard(); }

 protected:
  // Writes all of the bytes; false with `error` naming the file.
  bool write_bytes(const void* data, std::size_t size, std::string& error) {
    if (file_.write(data, size)) return true;
    error = file_.error();
    return false;
  }

  OutputFile file_;
};

}  // namespace vexmorine
