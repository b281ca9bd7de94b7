/*
 * Chooses the HTTP client at compile time, fetch under Emscripten and curl elsewhere, and hands
 * its ownership to the caller.
 */
#include "app/frontend.h"

#ifdef __EMSCRIPTEN__
#include "engine/net/web/fetch_http.h"
#else
#include "engine/net/curl/curl_http.h"
#endif

namespace app {

std::unique_ptr<eng::HttpClient> makeHttpClient(eng::Engine& engine) {
#ifdef __EMSCRIPTEN__
  return eng::makeFetchHttpClient(engine);
#else
  return eng::makeCurlHttpClient(engine);
#endif
}

}  // namespace app
