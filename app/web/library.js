// JavaScript the page's C++ calls. SDL's Web Audio output needs two of
// emscripten's helpers that this toolchain leaves out unless asked for
// (autoResumeAudioContext starts the sound at the first tap or key).
mergeInto(LibraryManager.library, {
  dolphin_web_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  dolphin_web_helpers: function () {},
});
