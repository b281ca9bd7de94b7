// The test server serving the web build's page: its big files gzipped for a
// browser that accepts it, as a real static host sends them.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "tools/testserver/server.h"

namespace {

namespace fs = std::filesystem;

// Unpacks in a single call into a fixed 1 MiB buffer, so longer content does not reach the end of
// the stream and gives the "(not gzip)" text. Failures come back as text too, which then shows up
// in the failed comparison.
std::string gunzip(const std::string& packed) {
  z_stream z{};
  // 15 is the largest window; adding 16 makes zlib accept only a gzip header and trailer, so a
  // bare zlib stream fails.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "(no inflate)";
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "(not gzip)";
}

TEST(TestServerFiles, ThePagesBigFilesGoGzippedOnlyToWhoAcceptsIt) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("dolphin-web-files-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string wasm;
  // About 178 kB of text repeating every 97 chunks: it shrinks far below a quarter and still fits
  // the buffer of `gunzip`.
  for (int i = 0; i < 20000; ++i) wasm += "chunk " + std::to_string(i % 97) + ";";
  std::ofstream(dir / "page.wasm", std::ios::binary) << wasm;
  std::ofstream(dir / "page.data", std::ios::binary) << wasm;
  testserver::TestServer server;
  ASSERT_TRUE(server.serveFiles(dir.string()));
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  client.set_decompress(false);  // the bytes as sent

  // "gzip;q=0" names gzip but refuses it, so looking for the word alone is not enough. A byte
  // range counts in the plain file's bytes, so that answer stays plain as well.
  struct Case {
    const char* file;
    httplib::Headers headers;
    bool gzipped;
  } cases[] = {
      {"/page.wasm", {{"Accept-Encoding", "gzip, deflate, br"}}, true},
      {"/page.data", {{"Accept-Encoding", "br;q=1.0, gzip;q=0.8"}}, true},
      {"/page.wasm", {}, false},
      {"/page.wasm", {{"Accept-Encoding", "identity"}}, false},
      {"/page.wasm", {{"Accept-Encoding", "gzip;q=0"}}, false},
      {"/page.wasm", {{"Accept-Encoding", "gzip"}, {"Range", "bytes=0-99"}}, false},
  };
  for (int round = 0; round < 2; ++round) {  // the second from what was compressed once
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " " + (c.headers.empty() ? "" : c.headers.begin()->second));
      auto res = client.Get(c.file, c.headers);
      ASSERT_TRUE(res);
      // Lets through both 200 and the 206 of the range request, whose partial body is not compared
      // below.
      ASSERT_LT(res->status, 300);
      EXPECT_EQ(res->get_header_value("Content-Encoding"), c.gzipped ? "gzip" : "");
      if (c.gzipped) {
        EXPECT_LT(res->body.size(), wasm.size() / 4);
        EXPECT_EQ(gunzip(res->body), wasm);
      } else if (res->status == 200) {
        EXPECT_EQ(res->body, wasm);
      }
    }
  }
  // A file rebuilt under the running server is sent as it is now.
  std::ofstream(dir / "page.wasm", std::ios::binary) << wasm + "more";
  // Both rounds have already asked for this file gzipped, so a stale compressed copy would unpack
  // without "more".
  auto res = client.Get("/page.wasm", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(gunzip(res->body), wasm + "more");
  server.stop();
  fs::remove_all(dir);
}

}  // namespace
