// dolphin-testserver: the local test ad server (and whatever other route
// groups register here), listening on 127.0.0.1 only.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "tools/testserver/ad_routes.h"
#include "tools/testserver/feed_routes.h"
#include "tools/testserver/server.h"

namespace {

// Goes to standard output for --help and to standard error after an unknown option. The defaults
// in the text (47800, 2) and the fault names are written by hand, so a change to main's starting
// values or to parseFault needs the same change here.
constexpr const char* kUsage =
    "usage: dolphin-testserver [options]\n"
    "  --port N            listen on 127.0.0.1:N (default 47800; 0 picks a free port)\n"
    "  --url-file FILE     write the server's address to FILE once it listens\n"
    "  --creatives DIR     folder of the cooked test creatives\n"
    "  --fill-delay S      answer every ad request after S seconds\n"
    "  --fail MESSAGE      fail every ad request with MESSAGE\n"
    "  --fail-unit ID      fail requests for that ad unit (repeatable)\n"
    "  --status N          answer ad requests with HTTP status N\n"
    "  --start-delay S     answer the SDK's start-up after S seconds\n"
    "  --start-never       never answer the SDK's start-up\n"
    "  --close-after S     full-screen ads close by themselves after S seconds (headless)\n"
    "  --broken-creative   send creatives that are no image\n"
    "  --feed-dir DIR      folder of the promo feed (feed.json, icons/NAME.svg)\n"
    "  --feed-fault F      the feed answers: none, 404, 500, slow, cut or silent\n"
    "  --icon-fault F      every icon answers: none, 404, 500, slow, cut, broken or silent\n"
    "  --feed-delay S      seconds a slow feed or icon waits (default 2)\n"
    "  --web DIR           serve DIR's files at the root (the web build's page)\n";

// Written by the signal handlers and polled by main's waiting loop about every 50 ms. This is the
// type the language lets a handler store to.
volatile std::sig_atomic_t gStop = 0;

// Accepts the text only if strtod consumes all of it: "2.5" passes, "2s" stops at the s, and ""
// leaves end at the start. Negative numbers and NaN fail the last test. `out` is overwritten even
// when the result is false.
bool number(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && *end == '\0' && end != text && out >= 0;
}

}  // namespace

// Reads the options left to right into locals, then builds the routes and the server from them. A
// repeated option replaces its earlier value, except --fail-unit, which collects. Exits with 2 for
// a bad option or web folder, 1 when the port can't be bound, and 0 after --help or a stop signal.
int main(int argc, char** argv) {
  int port = 47800;
  std::string urlFile;
  std::filesystem::path creatives = testserver::defaultCreativesDir();
  testserver::AdFaults faults;
  std::filesystem::path feedDir = testserver::defaultFeedDir();
  testserver::Fault feedFault = testserver::Fault::None, iconFault = testserver::Fault::None;
  double feedDelay = 2;
  std::string webDir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves `i` on to the value, so the loop's own step then lands on the next option. Call it
    // once per option: a second call would swallow the following argument. Whatever comes next is
    // taken as the value, even if it starts with dashes.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::cerr << "dolphin-testserver: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    double d = 0;
    auto seconds = [&](double& out) {
      const char* v = value();
      if (!number(v, out)) {
        std::cerr << "dolphin-testserver: " << a << " needs a number of seconds, not '" << v << "'\n";
        std::exit(2);
      }
    };
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--port") {
      const char* v = value();
      // The range test comes before the cast, so the conversion to int can't overflow. 80.5 is
      // refused because the cast gives 80; 0 passes and asks for a free port.
      if (!number(v, d) || d > 65535 || d != static_cast<int>(d)) {
        std::cerr << "dolphin-testserver: --port needs a port number, not '" << v << "'\n";
        return 2;
      }
      port = static_cast<int>(d);
    } else if (a == "--url-file") urlFile = value();
    else if (a == "--creatives") creatives = value();
    else if (a == "--fill-delay") seconds(faults.fillDelay);
    else if (a == "--fail") faults.failAll = value();
    else if (a == "--fail-unit") faults.failUnits.insert(value());
    else if (a == "--status") {
      const char* v = value();
      // Zero is out of range here because in AdFaults it means that no status is forced.
      if (!number(v, d) || d < 100 || d > 599) {
        std::cerr << "dolphin-testserver: --status needs an HTTP status, not '" << v << "'\n";
        return 2;
      }
      faults.status = static_cast<int>(d);
    } else if (a == "--start-delay") seconds(faults.startDelay);
    else if (a == "--start-never") faults.startNever = true;
    else if (a == "--close-after") seconds(faults.closeAfter);
    else if (a == "--broken-creative") faults.brokenCreative = true;
    else if (a == "--feed-dir") feedDir = value();
    else if (a == "--feed-fault" || a == "--icon-fault") {
      const char* v = value();
      bool ok = false;
      (a == "--feed-fault" ? feedFault : iconFault) = testserver::parseFault(v, &ok);
      if (!ok) {
        std::cerr << "dolphin-testserver: " << a << " needs none, 404, 500, slow, cut, broken or silent, not '" << v << "'\n";
        return 2;
      }
    } else if (a == "--feed-delay") seconds(feedDelay);
    else if (a == "--web") webDir = value();
    else {
      std::cerr << "dolphin-testserver: unknown option '" << a << "'\n" << kUsage;
      return 2;
    }
  }
  // Only a warning: the other routes work without the creatives.
  if (!std::filesystem::is_directory(creatives))
    std::cerr << "dolphin-testserver: no creatives in " << creatives << ": ads will fail to load their images\n";

  // The route groups outlive the server's handler threads.
  testserver::FeedRoutes feed(feedDir);
  std::string feedError;
  if (!feed.load(&feedError)) std::cerr << "dolphin-testserver: " << feedError << ": the feed is empty\n";
  feed.setFeedFault(feedFault);
  // Without an icon name the fault applies to every icon.
  feed.setImageFault(iconFault);
  feed.setDelay(feedDelay);
  testserver::TestServer server;
  testserver::AdRoutes ads(creatives);
  ads.setFaults(faults);
  // Routes are registered before start(), so they are in place when the first request arrives.
  ads.registerOn(server.routes());
  feed.registerOn(server.routes());
  if (!webDir.empty() && !server.serveFiles(webDir)) {
    std::cerr << "dolphin-testserver: --web " << webDir << " is no folder\n";
    return 2;
  }
  if (!server.start(port)) {
    std::cerr << "dolphin-testserver: can't listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  // The address is asked for after start(), when port 0 has become a real port. std::endl flushes,
  // so a program reading through a pipe sees the line at once.
  std::cout << "dolphin-testserver: listening on " << server.url() << std::endl;
  if (!urlFile.empty()) {
    std::ofstream(urlFile) << server.url() << "\n";
  }
  // The handler only sets the flag, since stop() joins a thread, which a signal handler must not
  // do.
  std::signal(SIGINT, [](int) { gStop = 1; });
  std::signal(SIGTERM, [](int) { gStop = 1; });
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Joins the listening thread while `ads` still exists: locals are destroyed in reverse order, so
  // `ads` goes before `server`.
  server.stop();
  return 0;
}
