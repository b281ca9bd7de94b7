#include "engine/worker_library.h"

#include <SDL.h>

#include <chrono>
#include <system_error>

namespace eng {

WorkerLibrary::WorkerLibrary(std::string file, Bind bind, StartUp startUp)
    : file_(std::move(file)), bind_(std::move(bind)), startUp_(std::move(startUp)) {}

WorkerLibrary::~WorkerLibrary() {
  settle();
  // The handle stays open: a library's own exit handlers (OpenSSL's) run at
  // the process's end and must find their code still mapped.
}

void WorkerLibrary::start() { startedLoad(); }

std::shared_future<void> WorkerLibrary::startedLoad() {
  std::lock_guard lock(mutex_);
  if (done_.valid()) return done_;
  try {
    done_ = std::async(std::launch::async, [this] {
              open();
              SDL_TLSCleanup();  // SDL keeps an error buffer per thread; this one ends here
            }).share();
  } catch (const std::system_error&) {
    open();  // no thread to spare: here
    std::promise<void> now;
    now.set_value();
    done_ = now.get_future().share();
  }
  return done_;
}

std::shared_future<void> WorkerLibrary::load() {
  std::lock_guard lock(mutex_);
  return done_;
}

bool WorkerLibrary::finished() {
  std::shared_future<void> done = load();
  return done.valid() && done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void WorkerLibrary::settle() {
  std::shared_future<void> done = load();
  if (done.valid()) done.wait();
}

bool WorkerLibrary::ready() {
  startedLoad().wait();
  return problem_.empty();
}

std::string WorkerLibrary::problem() { return finished() ? problem_ : std::string(); }

bool WorkerLibrary::firstToReport() { return !ready() && !reported_.exchange(true); }

void WorkerLibrary::open() {
  // SDL opens it with the platform's loader, its symbols kept to itself.
  handle_ = SDL_LoadObject(file_.c_str());
  if (!handle_) {
    const char* why = SDL_GetError();
    problem_ = why && *why ? why : file_ + ": cannot be opened";
    return;
  }
  bind_(*this);
  if (problem_.empty() && startUp_) problem_ = startUp_();
}

void* WorkerLibrary::find(const char* name) {
  void* address = handle_ ? SDL_LoadFunction(handle_, name) : nullptr;
  if (!address && problem_.empty()) problem_ = file_ + " has no symbol " + name;
  return address;
}

}  // namespace eng
