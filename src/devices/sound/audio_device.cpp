#include "sound/audio_device.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "analysis/spectrum_analyser.h"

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

// What every use of the audio library starts with, on the thread that
// calls it.
bool init_audio_library(std::string* error, bool capture = false) {
  // SDL must not write to the terminal the show is drawn on, nor take
  // over the signals the front end handles.
  SDL_LogSetOutputFunction(discard_log, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The monitor of an output is a source like a microphone.
  SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
  // Monitors come from a sound server: capture asks for PulseAudio's
  // driver (PipeWire serves it too) rather than falling back to ALSA, whose
  // errors go to standard error. SDL_AUDIODRIVER still chooses.
  if (capture) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, AudioDevice::capture_driver().c_str(), SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  if (error != nullptr) *error = SDL_GetError();
  return false;
}

}  // namespace

struct AudioDevice::Shared {
  Fill fill;
  Take take;
  // Taken by the audio thread around each fill and by close() when it gives
  // up, so that once close() returns no fill reaches the owner's data.
  std::mutex fill_mutex;
  bool fill_enabled = false;
  // Written by the opening thread before it reports, read after.
  SDL_AudioDeviceID device = 0;

  static void callback(void* userdata, Uint8* bytes, int length) {
    auto& shared = *static_cast<Shared*>(userdata);
    std::lock_guard lock(shared.fill_mutex);
    if (shared.take) {
      if (shared.fill_enabled)
        shared.take(reinterpret_cast<const float*>(bytes), length / static_cast<int>(sizeof(float)));
    } else if (shared.fill_enabled) {
      shared.fill(reinterpret_cast<float*>(bytes), length / static_cast<int>(2 * sizeof(float)));
    } else {
      std::memset(bytes, 0, static_cast<std::size_t>(length));  // float silence
    }
  }
};

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::library_busy() { return threads_left_in_library.load() > 0; }

AudioDevice::OpenResult AudioDevice::open(Fill fill, int buffer_frames, std::chrono::milliseconds deadline,
                                          std::string* error) {
  auto shared = std::make_shared<Shared>();
  shared->fill = std::move(fill);
  return open_device(std::move(shared), nullptr, buffer_frames, error, deadline);
}

AudioDevice::OpenResult AudioDevice::open_capture(const std::string& source, Take take, int buffer_frames,
                                                  std::string& error, std::chrono::milliseconds deadline) {
  auto shared = std::make_shared<Shared>();
  shared->take = std::move(take);
  return open_device(std::move(shared), source.empty() ? nullptr : source.c_str(), buffer_frames, &error, deadline);
}

AudioDevice::OpenResult AudioDevice::open_device(std::shared_ptr<Shared> shared, const char* name, int buffer_frames,
                                                 std::string* error, std::chrono::milliseconds deadline) {
  close();
  if (library_busy()) return OpenResult::no_answer;
  const bool capture = static_cast<bool>(shared->take);
  // Copied: the opening thread may outlive this call.
  const std::string device_name = name != nullptr ? name : "";
  auto reason = std::make_shared<std::string>();
  const auto open_device = [shared, buffer_frames, capture, device_name, reason, named = name != nullptr] {
    if (!init_audio_library(reason.get(), capture)) return;
    SDL_AudioSpec wanted{};
    wanted.freq = analysis_rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = capture ? 1 : 2;
    wanted.samples = static_cast<Uint16>(buffer_frames);
    wanted.callback = Shared::callback;
    wanted.userdata = shared.get();
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to and from the hardware's format
    // itself, so fill and take always see floats at the analysis rate.
    shared->device = SDL_OpenAudioDevice(named ? device_name.c_str() : nullptr, capture ? 1 : 0, &wanted, &obtained, 0);
    if (shared->device == 0) {
      *reason = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  };
  // A device that opens after the caller gave up is closed at once, unheard.
  const auto close_late_device = [shared] {
    if (shared->device == 0) return;
    SDL_CloseAudioDevice(shared->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  };
  if (!run_within(deadline, open_device, close_late_device)) return OpenResult::no_answer;
  if (shared->device == 0) {
    if (error != nullptr) *error = *reason;
    return OpenResult::no_device;
  }
  {
    std::lock_guard lock(shared->fill_mutex);
    shared->fill_enabled = true;
  }
  SDL_PauseAudioDevice(shared->device, 0);
  shared_ = std::move(shared);
  return OpenResult::playing;
}

AudioDevice::OpenResult AudioDevice::list_sources(Sources& sources, std::string& error,
                                                  std::chrono::milliseconds deadline) {
  if (library_busy()) return OpenResult::no_answer;
  auto found = std::make_shared<Sources>();
  auto reason = std::make_shared<std::string>();
  auto answered = std::make_shared<bool>(false);
  const auto list = [found, reason, answered] {
    if (!init_audio_library(reason.get(), true)) return;
    *answered = true;
    if (const char* driver = SDL_GetCurrentAudioDriver(); driver != nullptr) found->driver = driver;
    const int count = SDL_GetNumAudioDevices(1);
    for (int index = 0; index < count; ++index) {
      if (const char* name = SDL_GetAudioDeviceName(index, 1); name != nullptr) found->names.emplace_back(name);
    }
    // PulseAudio names the monitor of an output "Monitor of " and the
    // output's own name.
    char* output = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&output, &spec, 0) == 0 && output != nullptr) {
      const std::string monitor = std::string("Monitor of ") + output;
      for (const std::string& name : found->names) {
        if (name == monitor) found->default_monitor = name;
      }
      SDL_free(output);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  };
  if (!run_within(deadline, list, nullptr)) return OpenResult::no_answer;
  if (!*answered) {
    error = *reason;
    return OpenResult::no_device;
  }
  sources = std::move(*found);
  return OpenResult::playing;
}

std::string AudioDevice::capture_driver() {
  const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
  return chosen != nullptr && *chosen != '\0' ? chosen : "pulseaudio";
}

bool AudioDevice::lost() const {
  return shared_ != nullptr && SDL_GetAudioDeviceStatus(shared_->device) == SDL_AUDIO_STOPPED;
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
