#pragma once
// Frame time and game time. Game time is scaled by timeScale; unscaled time
// follows the real (or, headless, the fixed 1/60 s) frame clock.
namespace eng {

struct Time {
  float deltaTime = 0;          ///< this frame's game time in seconds (reads the fixed step inside fixed steps and contacts)
  float unscaledDeltaTime = 0;  ///< this frame's real time in seconds
  float timeScale = 1;          ///< 0 holds game time, tweens, fixed steps and game-time waits
  double time = 0;              ///< game time since start
  double unscaledTime = 0;      ///< real time since start
  long frameCount = 0;
  int targetFrameRate = 60;
  static constexpr float kFixedDelta = 0.02f;
};

/// Held by the engine around the fixed steps of a frame: fixed hooks and
/// contact handlers read the fixed step as deltaTime, and the frame's own
/// comes back when it ends, however the step was left.
class FixedStepTime {
 public:
  explicit FixedStepTime(Time& time) : time_(time), frameDelta_(time.deltaTime) { time.deltaTime = Time::kFixedDelta; }
  ~FixedStepTime() { time_.deltaTime = frameDelta_; }
  FixedStepTime(const FixedStepTime&) = delete;
  FixedStepTime& operator=(const FixedStepTime&) = delete;

 private:
  Time& time_;
  float frameDelta_;
};

}  // namespace eng
