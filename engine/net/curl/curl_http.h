#pragma once
// The HTTP client on libcurl's multi interface: every request runs inside one
// multi handle that poll() drives without blocking, so a frame never waits on
// the network.
#include <functional>
#include <memory>

#include "engine/net/http.h"

namespace eng {

class Engine;

/// A client that posts each answer to `engine` (Engine::post) in the order the
/// requests finished. While the engine counts the network as unreachable
/// (--offline, the script's `net off`) every request fails as "unreachable"
/// without touching the network, and requests in flight are dropped the same way.
std::unique_ptr<HttpClient> makeCurlHttpClient(Engine& engine);

}  // namespace eng
