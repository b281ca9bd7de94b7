#pragma once
// The HTTP client of a device with no connection: every request fails as
// "unreachable", through the engine's deferred events like a real answer.
#include <memory>

#include "engine/net/http.h"

namespace eng {

class Engine;

std::unique_ptr<HttpClient> makeNullHttpClient(Engine& engine);

}  // namespace eng
