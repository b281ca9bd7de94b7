#pragma once
// The HTTP client of the browser build, on emscripten's fetch (the browser's
// XMLHttpRequest). The browser answers between frames; the answers wait in
// the order they came and reach the engine at the next poll(), so the game
// sees them at the deferred-events step exactly as on the desktop.
#include <memory>

#include "engine/net/http.h"

namespace eng {

class Engine;

/// Same contract as makeCurlHttpClient: http and https only, the timeout and
/// size limit of each request, errors as words, "unreachable" while the
/// engine counts the network as away.
std::unique_ptr<HttpClient> makeFetchHttpClient(Engine& engine);

}  // namespace eng
