#include "engine/worker_library.h"

#include <dlfcn.h>

#include <system_error>

namespace eng {

WorkerLibrary::WorkerLibrary(std::string file, Bind bind, StartUp startUp)
    : file_(std::move(file)), bind_(std::move(bind)), startUp_(std::move(startUp)) {}

WorkerLibrary::~WorkerLibrary() {
  if (done_.valid()) done_.wait();
  // The handle stays open: a library's own exit handlers (OpenSSL's) run at
  // the process's end and must find their code still mapped.
}

void WorkerLibrary::start() {
  std::call_once(started_, [this] {
    try {
      done_ = std::async(std::launch::async, [this] { load(); }).share();
    } catch (const std::system_error&) {
      load();  // no thread to spare: here
      std::promise<void> now;
      now.set_value();
      done_ = now.get_future().share();
    }
  });
}

bool WorkerLibrary::ready() {
  start();
  done_.wait();
  return problem_.empty();
}

std::string WorkerLibrary::problem() {
  if (!done_.valid() || done_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return {};
  return problem_;
}

bool WorkerLibrary::firstToReport() { return !ready() && !reported_.exchange(true); }

void WorkerLibrary::load() {
  // RTLD_LOCAL: nothing else in the process resolves against these symbols.
  handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    problem_ = why ? why : file_ + ": cannot be opened";
    return;
  }
  bind_(*this);
  if (problem_.empty() && startUp_) problem_ = startUp_();
}

void* WorkerLibrary::find(const char* name) {
  void* address = handle_ ? dlsym(handle_, name) : nullptr;
  if (!address && problem_.empty()) problem_ = file_ + " has no symbol " + name;
  return address;
}

}  // namespace eng
