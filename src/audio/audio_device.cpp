#include "audio/audio_device.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "audio/spectrum_analyser.h"

namespace vexmorine {
namespace {

void discard_log(void*, int, SDL_LogPriority, const char*) {}

// The threads given up on that are still inside the audio library. Its
// audio state is process-wide and not safe to enter from a second thread
// while one of them may be in it, so this count is process-wide too.
std::atomic<int> threads_left_in_library{0};

// What a thread of run_within() does, and how it tells the caller.
struct Task {
  struct Handoff {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool given_up = false;
  };
  std::shared_ptr<Handoff> handoff = std::make_shared<Handoff>();
  std::function<void()> work;
  std::function<void()> late;
};

int run_task(void* data) {
  const std::unique_ptr<Task> task(static_cast<Task*>(data));
  const std::shared_ptr<Task::Handoff> handoff = task->handoff;
  task->work();
  std::unique_lock lock(handoff->mutex);
  handoff->done = true;
  if (handoff->given_up) {
    lock.unlock();
    if (task->late) task->late();
    threads_left_in_library.fetch_sub(1);
    return 0;
  }
  handoff->finished.notify_one();
  return 0;
}

// Runs `work` on a thread of its own and waits at most `deadline` for it.
// true when it finished in time. Otherwise the thread runs on, detached, and
// when `work` does end, `late` runs on that thread. false also when no
// thread can be started (then neither runs). A thread given up on counts
// in threads_left_in_library until it ends. The threads are SDL's own, so
// that SDL frees what it keeps for each thread that calls it.
bool run_within(std::chrono::milliseconds deadline, std::function<void()> work, std::function<void()> late) {
  auto task = std::make_unique<Task>();
  task->work = std::move(work);
  task->late = std::move(late);
  const std::shared_ptr<Task::Handoff> handoff = task->handoff;
  SDL_Thread* thread = SDL_CreateThread(run_task, "vexmorine audio", task.get());
  if (thread == nullptr) return false;
  task.release();  // the thread's now
  std::unique_lock lock(handoff->mutex);
  if (!handoff->finished.wait_for(lock, deadline, [&] { return handoff->done; })) {
    handoff->given_up = true;
    threads_left_in_library.fetch_add(1);
    lock.unlock();
    SDL_DetachThread(thread);
    return false;
  }
  lock.unlock();
  SDL_WaitThread(thread, nullptr);
  return true;
}

}  // namespace

struct AudioDevice::Shared {
  Fill fill;
  // Taken by the audio thread around each fill and by close() when it gives
  // up, so that once close() returns no fill reaches the owner's data.
  std::mutex fill_mutex;
  bool fill_enabled = false;
  // Written by the opening thread before it reports, read after.
  SDL_AudioDeviceID device = 0;

  static void callback(void* userdata, Uint8* bytes, int length) {
    auto& shared = *static_cast<Shared*>(userdata);
    std::lock_guard lock(shared.fill_mutex);
    if (shared.fill_enabled) {
      shared.fill(reinterpret_cast<float*>(bytes), length / static_cast<int>(2 * sizeof(float)));
    } else {
      std::memset(bytes, 0, static_cast<std::size_t>(length));  // float silence
    }
  }
};

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::library_busy() { return threads_left_in_library.load() > 0; }

AudioDevice::OpenResult AudioDevice::open(Fill fill, int buffer_frames, std::chrono::milliseconds deadline) {
  close();
  if (library_busy()) return OpenResult::no_answer;
  auto shared = std::make_shared<Shared>();
  shared->fill = std::move(fill);
  const auto open_device = [shared, buffer_frames] {
    // SDL must not write to the terminal the show is drawn on, nor take
    // over the signals the front end handles.
    SDL_LogSetOutputFunction(discard_log, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = analysis_rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(buffer_frames);
    wanted.callback = Shared::callback;
    wanted.userdata = shared.get();
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to the hardware's format itself, so
    // fill always writes float stereo at the analysis rate.
    shared->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (shared->device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  };
  // A device that opens after the caller gave up is closed at once, unheard.
  const auto close_late_device = [shared] {
    if (shared->device == 0) return;
    SDL_CloseAudioDevice(shared->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  };
  if (!run_within(deadline, open_device, close_late_device)) return OpenResult::no_answer;
  if (shared->device == 0) return OpenResult::no_device;
  {
    std::lock_guard lock(shared->fill_mutex);
    shared->fill_enabled = true;
  }
  SDL_PauseAudioDevice(shared->device, 0);
  shared_ = std::move(shared);
  return OpenResult::playing;
}

void AudioDevice::set_paused(bool paused) {
  if (shared_ != nullptr) SDL_PauseAudioDevice(shared_->device, paused ? 1 : 0);
}

bool AudioDevice::close(std::chrono::milliseconds deadline) {
  if (shared_ == nullptr) return true;
  std::shared_ptr<Shared> shared = std::move(shared_);
  // The closing thread holds `shared`, the callback's data, until SDL has
  // stopped calling it.
  const auto close_device = [shared] {
    SDL_CloseAudioDevice(shared->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  };
  if (run_within(deadline, close_device, nullptr)) return true;
  std::lock_guard lock(shared->fill_mutex);
  shared->fill_enabled = false;
  return false;
}

}  // namespace vexmorine
