#pragma once
// On a machine without a sound card ALSA prints a screenful of its own
// errors to stderr while SDL looks for a device ("Unknown PCM default").
// Made once SDL's audio is up: while it lives, ALSA's messages are kept here
// instead, so the game's own log line can say what ALSA said, once.
#include <mutex>
#include <string>

namespace eng {

class AlsaMessages {
 public:
  /// Does nothing when SDL's audio driver is not ALSA.
  AlsaMessages();
  ~AlsaMessages();  ///< ALSA prints its errors itself again
  AlsaMessages(const AlsaMessages&) = delete;
  AlsaMessages& operator=(const AlsaMessages&) = delete;

  /// ALSA's last message while this lived ("" when it said nothing).
  std::string last() const;
  /// Stands in for ALSA's error handler; public so a test can call it as ALSA would.
  static void record(const char* file, int line, const char* function, int err, const char* fmt, ...);

 private:
  void* library_ = nullptr;
  using SetHandler = int (*)(void*);
  SetHandler setHandler_ = nullptr;
  static std::mutex mutex_;
  static std::string last_;
};

}  // namespace eng
