#include "engine/audio/web/autoplay_device.h"

#include <emscripten.h>

namespace eng {

AutoplayDevice::AutoplayDevice(std::unique_ptr<AudioDevice> mixer) : mixer_(std::move(mixer)) {
  // Emscripten's own helper tries once, at the first touchstart, where Chrome
  // does not count a touch as a gesture yet (it does at touchend): a tablet
  // would stay silent. So every tap or key asks again until the sound runs.
  // A finger that went down counts as a gesture coming: the click its press
  // makes is kept, and heard the moment the sound starts.
  EM_ASM({
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) return;
    var asks = "touchend mousedown pointerup keydown".split(" ");
    var begins = "touchstart pointerdown".split(" ");
    var begun = function() { Module.audioGestureAt = performance.now(); };
    var ask = function() {
      begun();
      if (ctx.state === "running") return;
      ctx.resume().catch(function(e) { Module.print("Audio: the browser did not start the sound: " + e); });
    };
    var all = function(how) {
      asks.forEach(function(name) { how(name, ask); });
      begins.forEach(function(name) { how(name, begun); });
    };
    var said = false;
    var started = function() {
      if (said || ctx.state !== "running") return;
      said = true;
      all(function(name, f) { document.removeEventListener(name, f, true); });
      Module.print("Audio: the browser started the sound");
    };
    all(function(name, f) { document.addEventListener(name, f, true); });
    ctx.addEventListener("statechange", started);
    started();  // a browser that lets pages play at once
  });
}

bool AutoplayDevice::held() {
  // A second after a touch or key counts as started: resume() answers a
  // little later, and the tap's own click must not be lost.
  return EM_ASM_INT({
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx || ctx.state === "running") return 0;
    return Module.audioGestureAt !== undefined && performance.now() - Module.audioGestureAt < 1000 ? 0 : 1;
  }) != 0;
}

int AutoplayDevice::play(const std::string& clip, int pitchCents, float volume, bool loop, std::string* error) {
  const int channel = mixer_->play(clip, pitchCents, volume, loop, error);
  // The game still counts the sound as playing for its length; only the speakers miss it.
  if (channel >= 0 && !loop && held()) mixer_->halt(channel);
  return channel;
}

}  // namespace eng
