// How render treats the paths it writes: what it replaces, what it writes
// directly, what it refuses. Every case runs in its own temporary directory;
// devices are made there with mknod, never taken from /dev.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/render_command.h"
#include "eventually.h"

// The renames of this program's renders go through here. Armed with N, the
// Nth one sends SIGTERM to the process just before it is made, as a user's
// kill at that moment would.
std::atomic<int> renames_until_signal{0};

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept {
  if (renames_until_signal.load() > 0 && renames_until_signal.fetch_sub(1) == 1) ::kill(::getpid(), SIGTERM);
  return static_cast<int>(::syscall(SYS_renameat2, from_folder, from, to_folder, to, 0));
}

extern "C" int rename(const char* from, const char* to) noexcept { return renameat(AT_FDCWD, from, AT_FDCWD, to); }

namespace vexmorine {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t frame_bytes = 12000;
constexpr const char* three_frames =
    "0 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n"
    "1 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n"
    "2 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n";

int render(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "render");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return run_render_command(static_cast<int>(argv.size()), argv.data());
}

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A fresh directory with the script "ok.txt" in it, removed afterwards.
class RenderOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vexmorine_outputs_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    std::ofstream(dir / "ok.txt") << three_frames;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string at(const char* name) const { return (dir / name).string(); }

  // Every entry of the directory: its kind and its content or link target.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      const fs::file_status status = fs::symlink_status(entry.path());
      std::string description = std::to_string(static_cast<int>(status.type())) + ":";
      if (fs::is_symlink(status)) {
        description += fs::read_symlink(entry.path()).string();
      } else if (fs::is_regular_file(status)) {
        description += read_text(entry.path());
      }
      entries[entry.path().filename().string()] = description;
    }
    return entries;
  }

  fs::path dir;
};

// Faults 1 and 2: outputs that must be refused before anything is written.
TEST_F(RenderOutputs, RefusedOutputsLeaveEverythingAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> outputs;  // names in the directory
  };
  const Case cases[] = {
      {"a directory", [](const fs::path& d) { fs::create_directory(d / "out"); }, {"--cells", "out"}},
      {"the same new path twice", [](const fs::path&) {}, {"--cells", "same.out", "--ansi", "same.out"}},
      {"the same path spelt twice", [](const fs::path&) {}, {"--cells", "same.out", "--ansi", "./same.out"}},
      {"the same existing file twice",
       [](const fs::path& d) { std::ofstream(d / "same.out") << "keep"; },
       {"--cells", "same.out", "--ansi", "same.out"}},
      {"a hard link of the other output",
       [](const fs::path& d) {
         std::ofstream(d / "a.out") << "keep";
         fs::create_hard_link(d / "a.out", d / "b.out");
       },
       {"--cells", "a.out", "--ansi", "b.out"}},
      {"the input", [](const fs::path&) {}, {"--cells", "ok.txt"}},
      {"a symlink to the input",
       [](const fs::path& d) { fs::create_symlink("ok.txt", d / "link"); },
       {"--ansi", "link"}},
      {"a dangling symlink", [](const fs::path& d) { fs::create_symlink("nowhere", d / "link"); }, {"--cells", "link"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.prepare(dir);
    const std::map<std::string, std::string> before = snapshot();
    std::vector<std::string> arguments = {"--script", at("ok.txt")};
    for (std::size_t i = 0; i < c.outputs.size(); i += 2) {
      arguments.push_back(c.outputs[i]);
      arguments.push_back(c.outputs[i + 1][0] == '.' ? c.outputs[i + 1] : at(c.outputs[i + 1].c_str()));
    }
    // "./same.out" is relative to the working directory: run from `dir`.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    EXPECT_EQ(render(arguments), 1);
    fs::current_path(previous);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(RenderOutputs, ARegularFileIsReplacedWhole) {
  std::ofstream(dir / "out.bin") << "old";
  ASSERT_EQ(render({"--script", at("ok.txt"), "--cells", at("out.bin")}), 0);
  EXPECT_EQ(fs::file_size(dir / "out.bin"), 3 * frame_bytes);
  EXPECT_FALSE(fs::exists(dir / "out.bin.partial"));
}

// Fault 1: a symlink planted where the temporary file goes is not followed.
TEST_F(RenderOutputs, APlantedTemporaryNameIsNotFollowed) {
  std::ofstream(dir / "victim.txt") << "victim";
  fs::create_symlink("victim.txt", dir / "out.bin.partial");
  ASSERT_EQ(render({"--script", at("ok.txt"), "--cells", at("out.bin")}), 0);
  EXPECT_EQ(read_text(dir / "victim.txt"), "victim");
  EXPECT_TRUE(fs::is_symlink(dir / "out.bin.partial"));
  EXPECT_EQ(fs::file_size(dir / "out.bin"), 3 * frame_bytes);
  EXPECT_FALSE(fs::exists(dir / "out.bin.partial.1"));
}

// A temporary file that no run holds (its run was killed) is named in a
// note; one that is a link is left alone and not named.
TEST_F(RenderOutputs, StaleTemporaryFileIsNamed) {
  std::ofstream(dir / "out.bin.partial") << "left over";
  fs::create_symlink("ok.txt", dir / "out.bin.partial.1");
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(render({"--script", at("ok.txt"), "--cells", at("out.bin")}), 0);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find(at("out.bin.partial") + " is left over from a run that was stopped"), std::string::npos)
      << message;
  EXPECT_EQ(message.find("partial.1"), std::string::npos) << message;
  EXPECT_EQ(read_text(dir / "out.bin.partial"), "left over");
}

// A symlink to a file: the file is replaced, the link stays.
TEST_F(RenderOutputs, ASymlinkToAFileKeepsTheLink) {
  std::ofstream(dir / "target.bin") << "old";
  fs::create_symlink("target.bin", dir / "link.bin");
  ASSERT_EQ(render({"--script", at("ok.txt"), "--cells", at("link.bin")}), 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
  EXPECT_EQ(fs::file_size(dir / "target.bin"), 3 * frame_bytes);
}

// Fault 1: a character device stays a device. A null device made here with
// mknod (root only) stands for /dev/null; a full device makes writes fail.
TEST_F(RenderOutputs, ACharacterDeviceIsWrittenNotReplaced) {
  if (::mknod(at("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      ::mknod(at("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "mknod needs root";
  }
  ASSERT_EQ(render({"--script", at("ok.txt"), "--cells", at("null"), "--ansi", at("null")}), 0);
  EXPECT_TRUE(fs::is_character_file(dir / "null"));
  EXPECT_FALSE(fs::exists(dir / "null.partial"));

  // A failed write names the file (fault 10) and exits 1.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(render({"--script", at("ok.txt"), "--cells", at("full")}), 1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find(at("full") + ": cannot write: No space left on device"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_character_file(dir / "full"));
}

// Fault 1: a FIFO is streamed in order and stays a FIFO.
TEST_F(RenderOutputs, AFifoIsStreamed) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_text(dir / "fifo"); });
  const int status = render({"--script", at("ok.txt"), "--cells", at("fifo")});
  reader.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(received.size(), 3 * frame_bytes);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

// Fault 1: "-" and /dev/stdout are standard output, whatever it is.
TEST_F(RenderOutputs, StandardOutputStreams) {
  for (const char* name : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(name);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    std::string received;
    std::thread reader([&] {
      char buffer[65536];
      for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, count);
    });
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[1]);
    const int status = render({"--script", at("ok.txt"), "--cells", name});
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    reader.join();
    ::close(pipe_ends[0]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received.size(), 3 * frame_bytes);
  }
}

// Ctrl-C during a render removes the temporary file and ends the process by
// the signal. The script is a FIFO held open, so the render waits mid-way.
TEST_F(RenderOutputs, InterruptRemovesTheTemporaryFile) {
  ASSERT_EQ(::mkfifo(at("script").c_str(), 0600), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string script = at("script"), cells = at("out.bin");
    ::execl(VEXMORINE_BINARY, "vexmorine", "render", "--script", script.c_str(), "--cells", cells.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  {
    std::ofstream script(dir / "script");
    script << three_frames << std::flush;
    // The first frames are written to the temporary file.
    EXPECT_TRUE(testing::eventually([&] {
      std::error_code error;
      return fs::file_size(dir / "out.bin.partial", error) >= 2 * frame_bytes && !error;
    }));
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  }
  EXPECT_FALSE(fs::exists(dir / "out.bin.partial"));
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

// Entries planted in a --png folder: nothing behind them is touched, the
// folder stays as it was, and the message names the entry.
TEST_F(RenderOutputs, PlantedFrameEntriesAreRefusedAndNotFollowed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> extra;  // more arguments, "@" standing for the directory
    std::string named;               // the entry the message names, "@" as above
  };
  const Case cases[] = {
      {"a link to another user's file",
       [](const fs::path& d) { fs::create_symlink(d / "victim", d / "pd" / "frame_000001.png"); },
       {},
       "frame_000001.png"},
      {"a dangling link",
       [](const fs::path& d) { fs::create_symlink("gone", d / "pd" / "frame_000000.png"); },
       {},
       "frame_000000.png"},
      {"a folder",
       [](const fs::path& d) { fs::create_directory(d / "pd" / "frame_000002.png"); },
       {},
       "frame_000002.png"},
      {"a FIFO",
       [](const fs::path& d) { ::mkfifo((d / "pd" / "frame_000000.png").c_str(), 0666); },
       {},
       "frame_000000.png"},
      {"a read-only frame",
       [](const fs::path& d) {
         std::ofstream(d / "pd" / "frame_000000.png") << "old";
         fs::permissions(d / "pd" / "frame_000000.png", fs::perms::owner_read | fs::perms::others_read);
       },
       {},
       "frame_000000.png"},
      {"another output named as a frame",
       [](const fs::path&) {},
       {"--cells", "@/pd/frame_000000.png"},
       "frame_000000.png"},
      {"the script named as a frame",
       [](const fs::path& d) { fs::copy_file(d / "ok.txt", d / "pd" / "frame_000001.png"); },
       {"--script", "@/pd/frame_000001.png"},
       "frame_000001.png"},
      // The message names the script, not the output before it in the
      // list that does not exist yet.
      {"the script linked as a frame, behind a new output",
       [](const fs::path& d) { fs::create_hard_link(d / "ok.txt", d / "pd" / "frame_000000.png"); },
       {"--cells", "@/new.bin"},
       "frame_000000.png: is the same file as @/ok.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    fs::create_directory(dir / "pd");
    std::ofstream(dir / "victim") << "secret";
    fs::permissions(dir / "victim", fs::perms::owner_read | fs::perms::owner_write);
    // As root, the victim belongs to another user, as in a shared folder.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown((dir / "victim").c_str(), 65534, 65534), 0);
    }
    c.prepare(dir);
    const std::map<std::string, std::string> before = snapshot();
    const auto entries_before = std::distance(fs::directory_iterator(dir / "pd"), fs::directory_iterator());
    const auto expand = [&](const std::string& text) {
      return text.find('@') == std::string::npos
                 ? text
                 : text.substr(0, text.find('@')) + dir.string() + text.substr(text.find('@') + 1);
    };
    std::vector<std::string> arguments = {"--script", at("ok.txt"), "--png", at("pd")};
    for (const std::string& argument : c.extra) arguments.push_back(expand(argument));
    if (c.extra.size() == 2 && c.extra[0] == "--script") arguments.erase(arguments.begin(), arguments.begin() + 2);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(render(arguments), 1);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(expand(c.named)), std::string::npos) << message;
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "pd"), fs::directory_iterator()), entries_before);
    const fs::perms victim_mode = fs::status(dir / "victim").permissions();
    EXPECT_EQ(victim_mode, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_text(dir / "victim"), "secret");
  }
}

// A file put back in place keeps its permission bits; a read-only one is
// replaced only with --force, and stays read-only.
TEST_F(RenderOutputs, ReplacedFilesKeepTheirMode) {
  const auto mode_of = [](const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
  };
  fs::create_directory(dir / "pd");
  for (const char* name : {"out.bin", "pd/frame_000000.png"}) std::ofstream(dir / name) << "old";
  ::chmod(at("out.bin").c_str(), 0600);
  ::chmod(at("pd/frame_000000.png").c_str(), 0640);
  ASSERT_EQ(render({"--script", at("ok.txt"), "--cells", at("out.bin"), "--png", at("pd")}), 0);
  EXPECT_EQ(mode_of(dir / "out.bin"), 0600U);
  EXPECT_EQ(mode_of(dir / "pd/frame_000000.png"), 0640U);
  EXPECT_EQ(
      mode_of(dir / "pd/frame_000001.png"), 0666U & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
      }());
  EXPECT_NE(read_text(dir / "pd/frame_000000.png"), "old");

  std::ofstream(dir / "locked.bin") << "keep";
  ::chmod(at("locked.bin").c_str(), 0444);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(render({"--script", at("ok.txt"), "--cells", at("locked.bin")}), 1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("locked.bin: is read-only; give --force"), std::string::npos) << message;
  EXPECT_EQ(read_text(dir / "locked.bin"), "keep");
  ASSERT_EQ(render({"--script", at("ok.txt"), "--cells", at("locked.bin"), "--force"}), 0);
  EXPECT_EQ(fs::file_size(dir / "locked.bin"), 3 * frame_bytes);
  EXPECT_EQ(mode_of(dir / "locked.bin"), 0444U);
}

// Standard output by any of its names, redirected to a log with >>: the
// frames go after what the log held, never over it.
TEST_F(RenderOutputs, StandardOutputByAnyNameAppendsToTheCallersFile) {
  for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    std::ofstream(dir / "log") << "LOG\n";
    const int log = ::open(at("log").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(log, 0);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(log, STDOUT_FILENO);
    ::close(log);
    const int status = render({"--script", at("ok.txt"), "--cells", name});
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_EQ(status, 0);
    const std::string written = read_text(dir / "log");
    EXPECT_EQ(written.size(), 4 + 3 * frame_bytes);
    EXPECT_EQ(written.substr(0, 4), "LOG\n");
    EXPECT_FALSE(fs::exists(dir / "log.partial"));
  }
}

// A failed run leaves no frame: a folder it made goes, an existing one keeps
// only what it held before.
TEST_F(RenderOutputs, FailedRunRemovesItsFrames) {
  std::ofstream(dir / "bad.txt") << three_frames << "3 not a number\n";
  EXPECT_EQ(render({"--script", at("bad.txt"), "--png", at("new")}), 1);
  EXPECT_FALSE(fs::exists(dir / "new"));

  fs::create_directory(dir / "old");
  std::ofstream(dir / "old" / "frame_000000.png") << "earlier";
  std::ofstream(dir / "old" / "notes.txt") << "mine";
  EXPECT_EQ(render({"--script", at("bad.txt"), "--png", at("old")}), 1);
  std::map<std::string, std::string> inside;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / "old")) {
    inside[entry.path().filename().string()] = read_text(entry.path());
  }
  EXPECT_EQ(inside, (std::map<std::string, std::string>{{"frame_000000.png", "earlier"}, {"notes.txt", "mine"}}));
}

// An output that fails takes every other output of the run with it, the
// frame folder the run made included: a malformed line after three frames,
// or a write to a full device at the first frame. The full device is made
// with mknod (root only); without it that case is left out.
TEST_F(RenderOutputs, AFailingOutputDiscardsEveryOther) {
  std::ofstream(dir / "bad.txt") << three_frames << "3 not a number\n";
  const bool have_full_device = ::mknod(at("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  const struct {
    const char* name;
    const char* script;
    const char* ansi;
  } cases[] = {
      {"a malformed line", "bad.txt", "out.ans"},
      {"a full device", "ok.txt", "full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.ansi) == "full" && !have_full_device) continue;
    const std::map<std::string, std::string> before = snapshot();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(render({"--script", at(c.script), "--cells", at("out.bin"), "--ansi", at(c.ansi), "--video",
                      at("out.mkv"), "--scale", "1", "--png", at("pd"), "--asciicast", at("out.cast")}),
              1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(snapshot(), before);
  }
}

// A signal during the renames that put the outputs in place waits for the
// last of them: every output is the new one, and the signal then ends the
// run (128 + 15), whichever rename it came at. The renames go: the
// recording, the three frames, the cells, the ANSI text.
class FinalRenames : public RenderOutputs, public ::testing::WithParamInterface<int> {};

TEST_P(FinalRenames, ASignalWaitsForTheLast) {
  for (const char* name : {"out.bin", "out.ans", "out.cast"}) std::ofstream(dir / name) << "old";
  fs::create_directory(dir / "pd");
  for (const char* name : {"frame_000000.png", "frame_000001.png", "frame_000002.png"}) {
    std::ofstream(dir / "pd" / name) << "old";
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    renames_until_signal = GetParam();
    ::_exit(render({"--script", at("ok.txt"), "--cells", at("out.bin"), "--ansi", at("out.ans"), "--asciicast",
                    at("out.cast"), "--png", at("pd")}));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(fs::file_size(dir / "out.bin"), 3 * frame_bytes);
  EXPECT_NE(read_text(dir / "out.ans"), "old");
  EXPECT_EQ(read_text(dir / "out.cast").substr(0, 1), "{");
  for (const char* name : {"frame_000000.png", "frame_000001.png", "frame_000002.png"}) {
    EXPECT_EQ(read_text(dir / "pd" / name).substr(0, 4), "\x89PNG") << name;
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(AtRename, FinalRenames, ::testing::Values(1, 3, 5, 6),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return "rename_" + std::to_string(param_info.param);
                         });

// A --png folder's staging folder that no run holds (its run was killed) is
// named in a note, as a stale temporary file is; one a running render holds
// (here, the test holds its lock) is not.
TEST_F(RenderOutputs, StaleStagingFolderIsNamed) {
  fs::create_directories(dir / "pd" / ".frames.partial.999999.0");
  std::ofstream(dir / "pd" / ".frames.partial.999999.0" / "frame_000000.png") << "left over";
  fs::create_directories(dir / "pd" / ".frames.partial.999999.1");
  const int held = ::open(at("pd/.frames.partial.999999.1").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(render({"--script", at("ok.txt"), "--png", at("pd")}), 0);
  const std::string message = ::testing::internal::GetCapturedStderr();
  ::close(held);
  EXPECT_NE(message.find(at("pd/.frames.partial.999999.0") + " is left over from a run that was stopped"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("999999.1"), std::string::npos) << message;
  EXPECT_TRUE(fs::exists(dir / "pd" / ".frames.partial.999999.0" / "frame_000000.png"));
}

// Ctrl-C mid-run removes a frame folder the run made, with its frames.
TEST_F(RenderOutputs, InterruptRemovesTheFrameFolderItMade) {
  ASSERT_EQ(::mkfifo(at("script").c_str(), 0600), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string script = at("script"), folder = at("pd");
    ::execl(VEXMORINE_BINARY, "vexmorine", "render", "--script", script.c_str(), "--png", folder.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::ofstream script(dir / "script");
  script << three_frames << std::flush;
  // Wait for the staged frames: the folder holds the staging folder only.
  const auto staged_frames = [&] {
    std::size_t count = 0;
    if (!fs::exists(dir / "pd")) return count;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir / "pd")) {
      count += entry.path().extension() == ".png" ? 1 : 0;
    }
    return count;
  };
  EXPECT_TRUE(testing::eventually([&] { return staged_frames() >= 3; }));
  EXPECT_EQ(staged_frames(), 3U);
  ::kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_FALSE(fs::exists(dir / "pd"));
}

// Every signal that ends a render ends it the same way: the temporary file
// and the frame folder the run made are gone, and the process ends by that
// signal (a shell shows 128 + N).
struct EndingSignal {
  std::string name;
  int number;
};

std::vector<EndingSignal> ending_signals() {
  std::vector<EndingSignal> signals;
  for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                     SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGPIPE}) {
    signals.push_back({::sigabbrev_np(number), number});
  }
  signals.push_back({"RTMIN", SIGRTMIN});
  signals.push_back({"RTMAX", SIGRTMAX});
  return signals;
}

class RenderEndingSignal : public RenderOutputs, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(RenderEndingSignal, InterruptLeavesNoTemporaryFile) {
  ASSERT_EQ(::mkfifo(at("script").c_str(), 0600), 0);
  const auto files_before = snapshot();
  const std::vector<EndingSignal> all_signals = ending_signals();
  const std::string script_path = at("script"), cells = at("out.bin"), folder = at("pd");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program as a shell would start it: every signal at its default,
    // none blocked, and no core file from the signals that dump one.
    for (const EndingSignal& ending : all_signals) ::signal(ending.number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::execl(VEXMORINE_BINARY, "vexmorine", "render", "--script", script_path.c_str(), "--cells", cells.c_str(), "--png",
            folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::ofstream script(dir / "script");
  script << three_frames << std::flush;
  // Mid-run: the frames are staged and the cells are in the temporary file.
  const auto staged_frames = [&] {
    std::size_t count = 0;
    if (!fs::exists(dir / "pd")) return count;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir / "pd")) {
      count += entry.path().extension() == ".png" ? 1 : 0;
    }
    return count;
  };
  EXPECT_TRUE(testing::eventually([&] { return staged_frames() == 3 && fs::exists(dir / "out.bin.partial"); }));
  EXPECT_EQ(staged_frames(), 3U);
  EXPECT_TRUE(fs::exists(dir / "out.bin.partial"));
  ::kill(child, GetParam().number);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().number) << status;
  // Nothing is left, inside the frame folder either (named when it is).
  std::string left_inside;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    left_inside += entry.path().string() + " ";
  }
  EXPECT_EQ(snapshot(), files_before) << left_inside;
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderEndingSignal, ::testing::ValuesIn(ending_signals()),
                         [](const ::testing::TestParamInfo<EndingSignal>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
}  // namespace vexmorine
