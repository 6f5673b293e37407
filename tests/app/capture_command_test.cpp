// render's pictures, videos and recordings, read back: videos through
// libavformat and libavcodec, PNGs through libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../pure/glyphs/psf_fixture.h"
#include "app/render_command.h"
#include "composer/ogg_vorbis_encoder.h"
#include "console/console_picture.h"
#include "eventually.h"
#include "headless/output_sinks.h"
#include "headless/render_progress.h"
#include "scratch_folder.h"
#include "video_probe.h"

namespace vexmorine {
namespace {

namespace fs = std::filesystem;

// Puts "render" first, where the command name goes, and builds argv from pointers into the strings
// of `arguments`. The vector is this function's own copy, so those pointers stay valid through the
// call.
int render(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "render");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return run_render_command(static_cast<int>(argv.size()), argv.data());
}

// Every output of these tests goes under a "capture" subfolder of the scratch folder, created on
// first use. Only the path is returned; no file is made.
fs::path scratch(const std::string& name) {
  const fs::path folder = testing::scratch_folder() / "capture";
  fs::create_directories(folder);
  return folder / name;
}

// Reads the whole file. A file that cannot be opened gives an empty vector, because the stream
// iterator starts at its end.
std::vector<unsigned char> read_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The spectra of the golden script "early", at times of our choosing.
fs::path write_script(const std::string& name, const std::vector<double>& times) {
  std::ifstream golden(fs::path(VEXMORINE_GOLDEN_DIR) / "early.txt");
  std::vector<std::string> spectra;
  for (std::string line; std::getline(golden, line);) {
    if (line.empty() || line[0] == '#') continue;
    // find(' ') points at the space after the golden line's own time. Keeping that space lets a
    // new time be written straight in front of the spectrum.
    spectra.push_back(line.substr(line.find(' ')));
  }
  const fs::path path = scratch(name);
  std::ofstream script(path);
  // Spectra are taken from the eleventh line on and wrap round, so script frame 0 carries
  // spectra[10] and any count of times gets a spectrum.
  for (std::size_t i = 0; i < times.size(); ++i) script << times[i] << spectra[(i + 10) % spectra.size()] << "\n";
  return path;
}

// One frame of the cells file: 80 columns by 50 rows, with cell index row * 80 + column.
struct Frame {
  std::vector<std::uint8_t> chars, attrs;  // 4000 each; attrs low bytes
};

std::vector<Frame> read_cells(const fs::path& path) {
  const std::vector<unsigned char> bytes = read_bytes(path);
  std::vector<Frame> frames;
  // Each frame record is 12000 bytes: 4000 glyph bytes, then 4000 two-byte attributes. A trailing
  // partial record is dropped.
  for (std::size_t at = 0; at + 12000 <= bytes.size(); at += 12000) {
    Frame frame;
    frame.chars.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 4000));
    // Keeps only the first byte of each attribute pair. For example, cell 5 of frame 1 reads byte
    // 12000 + 4000 + 10.
    for (int cell = 0; cell < 4000; ++cell) frame.attrs.push_back(bytes[at + 4000 + 2 * cell]);
    frames.push_back(frame);
  }
  return frames;
}

std::vector<std::uint8_t> read_png(const fs::path& path, int& width, int& height) {
  png_image image;
  // libpng's simplified API needs the struct zeroed and its version set before reading begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // On failure the result is empty, and width and height keep what the caller passed in.
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  // Asking for RGB gives 3 bytes per pixel. A row stride of 0 in the finish call means the rows
  // are packed with no padding.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

// The largest difference of any channel, in the middle 4 x 4 pixels of every
// cell whose glyph is a blank or a full block, from the colour the attribute
// gives it (background for a blank, foreground for a full block). Counts the
// cells checked.
int worst_flat_cell_error(const std::vector<std::uint8_t>& rgb, int width, int cell_width, int cell_height,
                          const Frame& frame, int& cells_checked) {
  int worst = 0;
  cells_checked = 0;
  for (int cell = 0; cell < 4000; ++cell) {
    const std::uint8_t c = frame.chars[cell];
    // 0x00, 0x20 and 0xFF count as blank glyphs and 0xDB as a full block. Every other glyph has
    // mixed pixels and is skipped.
    const bool blank = c == 0x00 || c == 0x20 || c == 0xFF;
    if (!blank && c != 0xDB) continue;
    ++cells_checked;
    // The high nibble of the attribute byte is the background colour, and the low nibble is the
    // foreground.
    const ColourRgb expected = console_colour_rgb(blank ? frame.attrs[cell] >> 4 : frame.attrs[cell] & 0x0F);
    // The 4 x 4 sample sits at the cell's centre, away from its edges. With 16 x 16 cells, cell 81
    // (column 1, row 1) gives left = top = 16 + 8 - 2 = 22, so pixels 22 to 25 are read.
    const int left = cell % 80 * cell_width + cell_width / 2 - 2, top = cell / 80 * cell_height + cell_height / 2 - 2;
    for (int y = top; y < top + 4; ++y) {
      for (int x = left; x < left + 4; ++x) {
        // Rows are `width` pixels of 3 bytes each, packed with no padding.
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        worst =
            std::max({worst, std::abs(p[0] - expected.r), std::abs(p[1] - expected.g), std::abs(p[2] - expected.b)});
      }
    }
  }
  return worst;
}

TEST(CaptureCommand, ScriptedVideoAndPngsMatchTheCells) {
  // Even times at the video's rate: video frame k is script frame k.
  const fs::path script = write_script("even.txt", {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5});
  const fs::path cells = scratch("even.bin"), video = scratch("even.mp4"), pngs = scratch("even_png");
  // Emptying the folder first makes the count of PNGs at the end count only this run's files.
  fs::remove_all(pngs);
  ASSERT_EQ(render({"--script", script.string(), "--fps", "2", "--cells", cells.string(), "--video", video.string(),
                    "--quality", "0", "--png", pngs.string()}),
            0);
  const std::vector<Frame> frames = read_cells(cells);
  // The cells file holds one frame per script time.
  ASSERT_EQ(frames.size(), 8u);

  testing::VideoProbe probe;
  ASSERT_TRUE(testing::probe_video(video.string(), probe));
  EXPECT_EQ(probe.video_streams, 1);
  EXPECT_EQ(probe.audio_streams, 0);
  // With --video the default scale is 2, for the video and the pictures.
  EXPECT_EQ(probe.width, 1280);
  EXPECT_EQ(probe.height, 800);
  EXPECT_EQ(probe.frames, 8);
  // 8 frames at 2 frames per second last 4 s.
  EXPECT_NEAR(probe.video_end - probe.video_start, 4.0, 0.002);

  for (int k : {0, 3, 7}) {
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(testing::decode_video_frame(video.string(), k, rgb, width, height));
    int checked = 0;
    // yuv420p: 8-bit limited-range luma and chroma, one chroma pair per 2 x 2.
    EXPECT_LE(worst_flat_cell_error(rgb, width, 16, 16, frames[k], checked), 3) << "video frame " << k;
    // At least 100 flat cells must have been checked, so the bound above cannot be met by checking
    // almost nothing.
    EXPECT_GT(checked, 100) << "video frame " << k;

    char name[32];
    // Pictures are named by frame index with six digits, for example frame_000003.png for k = 3.
    std::snprintf(name, sizeof name, "frame_%06d.png", k);
    const std::vector<std::uint8_t> png = read_png(pngs / name, width, height);
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 800);
    // PNG is lossless, so its flat cells must match the attributes exactly rather than within the
    // video's limit of 3.
    EXPECT_EQ(worst_flat_cell_error(png, width, 16, 16, frames[k], checked), 0) << name;
  }
  // The folder must hold exactly one picture per script frame: 8.
  EXPECT_EQ(std::distance(fs::directory_iterator(pngs), fs::directory_iterator()), 8);
}

TEST(CaptureCommand, UnevenScriptTimesShowTheFrameCurrentAtEachVideoFrame) {
  // At 10 frames per second: 0 -> frame 0; 0.1 -> frame 2 (frame 1 falls
  // between); 0.2 -> frame 2 again; frame 3 (0.25) falls between; the last
  // frame (0.26) is shown once, at 0.3.
  const fs::path script = write_script("uneven.txt", {0, 0.05, 0.1, 0.25, 0.26});
  const fs::path video = scratch("uneven.mkv"), pngs = scratch("uneven_png");
  fs::remove_all(pngs);
  ASSERT_EQ(render({"--script", script.string(), "--fps", "10", "--video", video.string(), "--quality", "0", "--png",
                    pngs.string()}),
            0);
  testing::VideoProbe probe;
  ASSERT_TRUE(testing::probe_video(video.string(), probe));
  // The video frames fall at 0, 0.1, 0.2 and 0.3 s. The last script time, 0.26, is covered by the
  // frame at 0.3, and no frame follows it.
  ASSERT_EQ(probe.frames, 4);
  EXPECT_NEAR(probe.video_end - probe.video_start, 0.4, 0.002);
  std::vector<std::vector<std::uint8_t>> pictures;
  // One PNG per script frame, 0 to 4, serves as a reference for the decoded video frames.
  for (int i = 0; i < 5; ++i) {
    int width = 0, height = 0;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", i);
    pictures.push_back(read_png(pngs / name, width, height));
  }
  const int expected[] = {0, 2, 2, 4};
  for (int k = 0; k < 4; ++k) {
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(testing::decode_video_frame(video.string(), k, rgb, width, height));
    std::vector<long> distance;
    for (const auto& picture : pictures) {
      long sum = 0;
      // The distance is the sum of absolute byte differences over every channel of every pixel.
      for (std::size_t i = 0; i < rgb.size(); ++i) sum += std::abs(rgb[i] - picture[i]);
      distance.push_back(sum);
    }
    for (int i = 0; i < 5; ++i) {
      // The expected script frame must be at least as close as each of the five; ties pass.
      EXPECT_LE(distance[expected[k]], distance[i]) << "video frame " << k << " against script frame " << i;
    }
  }
}

TEST(CaptureCommand, MusicVideoCarriesTheMusicOfTheSameRange) {
  const fs::path music = scratch("tone.ogg");
  // Two seconds of interleaved stereo at 44100 Hz: 2 * 2 * 44100 floats.
  std::vector<float> samples(2 * 2 * 44100);
  for (std::size_t i = 0; i < samples.size() / 2; ++i) {
    // A 220 Hz sine at amplitude 0.3, the same in both channels.
    samples[2 * i] = samples[2 * i + 1] =
        static_cast<float>(0.3 * std::sin(2 * 3.14159265 * 220 * static_cast<double>(i) / 44100));
  }
  std::string reason;
  ASSERT_TRUE(composer::write_ogg_vorbis_file(music.string(), 44100, 2, samples, reason)) << reason;
  // Both containers are checked with the same render arguments.
  for (const char* extension : {".mp4", ".mkv"}) {
    const fs::path video = scratch(std::string("music") + extension);
    ASSERT_EQ(render({"--music", music.string(), "--fps", "10", "--from", "0.5", "--to", "1.5", "--video",
                      video.string(), "--font", "8x16", "--scale", "2"}),
              0);
    testing::VideoProbe probe;
    ASSERT_TRUE(testing::probe_video(video.string(), probe));
    EXPECT_EQ(probe.video_streams, 1);
    EXPECT_EQ(probe.audio_streams, 1);
    EXPECT_EQ(probe.width, 1280);
    // The 8x16 font at scale 2 gives 80 * 8 * 2 = 1280 pixels wide and 50 * 16 * 2 = 1600 high.
    EXPECT_EQ(probe.height, 1600);
    EXPECT_EQ(probe.frames, 11);  // 0.5 to 1.5 s
    // Eleven frames of 0.1 s each last 1.1 s, and the audio must cover the same range.
    EXPECT_NEAR(probe.video_end - probe.video_start, 1.1, 0.002) << extension;
    // The audio may differ by two blocks of 1024 samples, about 46 ms at 44100 Hz.
    EXPECT_NEAR(probe.audio_end - probe.audio_start, 1.1, 2 * 1024 / 44100.0) << extension;
    EXPECT_NEAR(probe.duration_seconds, 1.1, 0.05) << extension;
  }
}

TEST(CaptureCommand, StillAtATimeIsTheLastFrameAtOrBeforeIt) {
  const fs::path script = write_script("still.txt", {0, 0.5, 1, 1.5, 2});
  const fs::path pngs = scratch("still_png"), still = scratch("still.png");
  fs::remove_all(pngs);
  ASSERT_EQ(render({"--script", script.string(), "--png", pngs.string()}), 0);
  // Of the script times 0, 0.5, 1, 1.5 and 2, the last at or before 1.2 is 1, the third frame. So
  // the still must equal frame_000002.png byte for byte.
  ASSERT_EQ(render({"--script", script.string(), "--png", still.string(), "--at", "1.2"}), 0);
  EXPECT_EQ(read_bytes(still), read_bytes(pngs / "frame_000002.png"));
}

TEST(CaptureCommand, AsciicastHasTheHeaderAndEachFrameAtItsTime) {
  const std::vector<double> times = {0.25, 0.5, 1.125, 2, 2.0625};
  const fs::path script = write_script("cast.txt", times), cast = scratch("show.cast");
  ASSERT_EQ(render({"--script", script.string(), "--asciicast", cast.string()}), 0);
  std::ifstream file(cast);
  std::string line;
  ASSERT_TRUE(std::getline(file, line));
  // The header gives 80 columns and 50 rows.
  EXPECT_EQ(line, "{\"version\": 2, \"width\": 80, \"height\": 50, \"env\": {\"TERM\": \"xterm-256color\"}}");
  std::vector<double> event_times;
  while (std::getline(file, line)) {
    ASSERT_EQ(line.front(), '[');
    ASSERT_NE(line.find(", \"o\", \""), std::string::npos);
    // Each event starts with "[" and its time, which stod reads up to the comma.
    event_times.push_back(std::stod(line.substr(1)));
  }
  // One event per frame, then the closing bytes at the last frame's time.
  ASSERT_EQ(event_times.size(), times.size() + 1);
  // Times count from the first frame: 1.125 - 0.25 = 0.875 for the third. Every given time is a
  // sum of powers of two, so each difference is exact.
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_DOUBLE_EQ(event_times[i], times[i] - times[0]);
  // The extra closing event repeats the last frame's time: 2.0625 - 0.25 = 1.8125.
  EXPECT_DOUBLE_EQ(event_times.back(), times.back() - times[0]);
}

// A recording of a show that starts again (render --listen past its end)
// keeps counting: the new lap's frames follow the last of the one before.
TEST(CaptureCommand, AsciicastTimesGoOnWhenTheShowStartsAgain) {
  const fs::path cast = scratch("laps.cast");
  RenderOptions options;
  options.asciicast = cast.string();
  // At 4 frames per second the frames below are 0.25 s apart.
  options.fps = 4;
  OutputSinks outputs;
  std::string error;
  ASSERT_TRUE(outputs.open(options, OutputContext{}, error)) << error;
  // The cells are all zero, since only the times matter here.
  const std::uint8_t chars[screen_cells] = {};
  const std::uint16_t attrs[screen_cells] = {};
  // The first member drops from 471 back to 0 as the show starts again, while the second keeps
  // rising by 0.25. The events follow the second member, counted from 470.5.
  for (const FrameTime time : {FrameTime{470.5f, 470.5}, FrameTime{470.75f, 470.75}, FrameTime{471.0f, 471.0},
                               FrameTime{0.0f, 471.25}, FrameTime{0.25f, 471.5}}) {
    ASSERT_TRUE(outputs.write_frame(time, chars, attrs));
  }
  ASSERT_TRUE(outputs.complete(error)) << error;
  std::ifstream file(cast);
  std::string line;
  std::getline(file, line);
  std::vector<double> event_times;
  while (std::getline(file, line)) event_times.push_back(std::stod(line.substr(1)));
  // The last frame is at 471.5 - 470.5 = 1.0, and the closing event follows at the same time.
  EXPECT_EQ(event_times, (std::vector<double>{0, 0.25, 0.5, 0.75, 1.0, 1.0}));
}

// A picture larger than 8192 x 8192 (a 32 x 64 font at scale 8 would give
// 20480 x 25600) is refused before it is drawn.
TEST(CaptureCommand, OversizedPictureIsRefused) {
  const fs::path font_path = scratch("huge.psf");
  // A PSF2 font of 32 x 64 glyphs that holds only a blank space.
  const std::vector<std::string> blank_rows(64, std::string(32, '.'));
  const std::vector<std::uint8_t> font = testing::psf2_font(32, 64, {{blank_rows, {U' '}}});
  std::ofstream(font_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  const fs::path script = write_script("huge.txt", {0});
  const fs::path still = scratch("huge.png");
  // The still is removed first, so its absence after the refusal shows that nothing was written.
  fs::remove(still);
  ::testing::internal::CaptureStderr();
  // At scale 8 the picture is 80 * 32 * 8 = 20480 by 50 * 64 * 8 = 25600 pixels, both over 8192,
  // and the exit code is 1.
  EXPECT_EQ(render({"--script", script.string(), "--font", font_path.string(), "--scale", "8", "--png", still.string(),
                    "--at", "0"}),
            1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("20480 x 25600 pixels; at most 8192 x 8192"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(still));
  // The same font at scale 2 makes 5120 x 6400, within the limit, so the refusal above came from
  // the size alone.
  EXPECT_EQ(render({"--script", script.string(), "--font", font_path.string(), "--scale", "2", "--png", still.string(),
                    "--at", "0"}),
            0);
}

// The JSON string of an asciicast event, decoded: the escapes the writer
// makes (\" \\ \r \n \b and \u00XX) back to bytes.
std::string event_bytes(const std::string& line) {
  // The string begins just after the 8 characters of `, "o", "`.
  const std::size_t start = line.find(", \"o\", \"") + 8;
  std::string bytes;
  // Stopping at i + 2 < size leaves out the closing quote and bracket of the event.
  for (std::size_t i = start; i + 2 < line.size(); ++i) {
    if (line[i] != '\\') {
      bytes += line[i];
    } else if (line[i + 1] == 'u') {
      bytes += static_cast<char>(std::stoi(line.substr(i + 2, 4), nullptr, 16));
      i += 5;
    } else {
      const char escaped = line[++i];
      bytes += escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped == 'b' ? '\b' : escaped;
    }
  }
  return bytes;
}

// With --cell-width 2 a recording is 160 columns wide and its events carry
// exactly the bytes --ansi writes at that width.
TEST(CaptureCommand, AsciicastAtCellWidthTwoCarriesTheAnsiText) {
  // --cell-width 2 doubles the columns, so the header gives 160.
  const fs::path script = write_script("wide.txt", {0, 0.5, 1}), cast = scratch("wide.cast"),
                 ansi = scratch("wide.ans");
  ASSERT_EQ(render({"--script", script.string(), "--asciicast", cast.string(), "--ansi", ansi.string(), "--cell-width",
                    "2", "--colors", "16"}),
            0);
  std::ifstream file(cast);
  std::string line, replayed;
  ASSERT_TRUE(std::getline(file, line));
  EXPECT_EQ(line, "{\"version\": 2, \"width\": 160, \"height\": 50, \"env\": {\"TERM\": \"xterm-256color\"}}");
  while (std::getline(file, line)) replayed += event_bytes(line);
  std::ifstream text(ansi, std::ios::binary);
  EXPECT_EQ(replayed, std::string(std::istreambuf_iterator<char>(text), {}));
}

TEST(CaptureCommand, BadInputLeavesNoFile) {
  const fs::path script = write_script("bad.txt", {0, 0.5});
  // A fresh, empty folder. The "missing" subfolder inside it is never created, so outputs named
  // there cannot be opened.
  const fs::path folder = scratch("bad_outputs");
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string out = (folder / "out").string();
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
  } cases[] = {
      {"unwritable video", {"--video", (folder / "missing" / "v.mp4").string()}, 1},
      {"unknown extension", {"--video", out + ".avi"}, 2},
      {"missing font", {"--video", out + ".mp4", "--font", (folder / "no.psf").string()}, 1},
      {"font is a folder", {"--png", out + ".png", "--at", "0", "--font", folder.string()}, 1},
      {"at the end of the show", {"--png", out + ".png", "--at", "471"}, 2},
      {"at before the show", {"--png", out + ".png", "--at", "-1"}, 2},
      {"at without png", {"--video", out + ".mp4", "--at", "1"}, 2},
      {"png file without at", {"--png", (fs::path(VEXMORINE_GOLDEN_DIR) / "early.txt").string()}, 1},
      {"scale out of range", {"--video", out + ".mp4", "--scale", "9"}, 2},
      {"quality without video", {"--png", out, "--quality", "20"}, 2},
      {"unwritable cast", {"--asciicast", (folder / "missing" / "c.cast").string()}, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--script", script.string()};
    // Each case's arguments follow the shared --script.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(render(arguments), c.exit_code) << c.name;
    // gtest evaluates the streamed message only on failure, so the iterator is dereferenced only
    // when the folder holds a file.
    EXPECT_TRUE(fs::is_empty(folder)) << c.name << ": " << fs::directory_iterator(folder)->path();
  }
}

TEST(CaptureCommand, InterruptLeavesNeitherTheVideoNorATemporaryFile) {
  const fs::path folder = scratch("interrupted");
  fs::remove_all(folder);
  fs::create_directories(folder);
  // A script of a whole show at 100 frames per second: far longer than the wait.
  std::vector<double> times;
  // 47000 frames 0.01 s apart reach 469.99 s.
  for (int k = 0; k < 47000; ++k) times.push_back(k / 100.0);
  const fs::path script = write_script("long.txt", times);
  const std::string video = (folder / "show.mp4").string(), cast = (folder / "show.cast").string();
  // The render runs as a separate process so that it can be interrupted and its exit status read.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child runs the built program. _exit(127) is reached only if execl returns.
  if (child == 0) {
    ::execl(VEXMORINE_BINARY, VEXMORINE_BINARY, "render", "--script", script.c_str(), "--video", video.c_str(),
            "--asciicast", cast.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait until both temporary files exist and the video has grown.
  const bool started = testing::eventually([&] {
    std::error_code error;
    // file_size with an error_code reports a missing file through `error` instead of throwing. The
    // video must have grown past zero bytes so that the render is mid-write when it is
    // interrupted.
    return fs::exists(cast + ".partial") && fs::file_size(video + ".partial", error) > 0 && !error;
  });
  ::kill(child, SIGINT);
  int status = 0;
  // Reaps the child and collects how it ended.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(started);
  // The render must end by SIGINT itself, not by a normal exit.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  // Neither the finished names nor their .partial files may remain. The script lies outside this
  // folder.
  EXPECT_TRUE(fs::is_empty(folder)) << fs::directory_iterator(folder)->path();
}

TEST(RenderProgress, LineSaysFramesTimeRateAndTimeLeft) {
  // 1200 frames in 10 s is 120 frames/s. At 4x real time, the remaining 431 s of show take 107.75
  // s, shown as 1:48.
  EXPECT_EQ(progress_text(1200, 40, 471, 10, 4),
            "vexmorine render: 1200 frames, 40.0 of 471.0 s, 120.0 frames/s, 4.0x real time, 1:48 left");
  // A speed of 0 shows "-" for the time left.
  EXPECT_EQ(progress_text(0, 0, 471, 1.5, 0),
            "vexmorine render: 0 frames, 0.0 of 471.0 s, 0.0 frames/s, 0.0x real time, - left");
  // 30 frames in 2 s is 15 frames/s, and at the end of the show nothing is left.
  EXPECT_EQ(progress_text(30, 471, 471, 2, 235.5),
            "vexmorine render: 30 frames, 471.0 of 471.0 s, 15.0 frames/s, 235.5x real time, 0:00 left");
}

// A render that raced through the frames before --from at 60x and then
// writes at 2x: after the window, the speed is the writing speed.
TEST(RenderProgress, SpeedIsThatOfTheLastSeconds) {
  RecentSpeed recent;
  // With no samples the speed is 0.
  EXPECT_EQ(recent.speed(), 0);
  double show = 0;
  // Show time grows by 15 s per 0.25 s of elapsed time, which is 60x.
  for (double elapsed = 0; elapsed <= 1.0; elapsed += 0.25, show += 15) recent.add(elapsed, show);
  EXPECT_DOUBLE_EQ(recent.speed(), 60);
  // The loop's increment ran once more after the last add. This takes it back, so the next phase
  // starts from the last recorded show time.
  show -= 15;
  for (double elapsed = 1.25; elapsed <= 8.0; elapsed += 0.25) recent.add(elapsed, show += 0.5);
  // By 8 s of elapsed time the 60x samples no longer count, and the rate of 0.5 per 0.25 s, which
  // is 2x, remains.
  EXPECT_DOUBLE_EQ(recent.speed(), 2);
}

}  // namespace
}  // namespace vexmorine
