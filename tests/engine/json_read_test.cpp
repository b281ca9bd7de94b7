// The quick JSON path makes exactly the library's document, or leaves the
// text to the library; what is not JSON is refused either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/assets.h"
#include "engine/json_read.h"

namespace {

using nlohmann::json;

// The library's own verdict and document, to compare with.
json library(std::string_view text) { return json::parse(text.begin(), text.end(), nullptr, false); }

// Equal and of the same kinds all through: 1 and 1.0, or 1 signed and
// unsigned, compare equal and may even print alike.
bool sameKinds(const json& a, const json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !sameKinds(*ia, *ib)) return false;
  } else if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameKinds(a[i], b[i])) return false;
  }
  return true;
}

void expectSameAsLibrary(std::string_view text) {
  const json want = library(text);
  const json got = eng::parseJson(text);
  ASSERT_EQ(got.is_discarded(), want.is_discarded());
  if (!want.is_discarded()) {
    EXPECT_EQ(got, want);
    EXPECT_TRUE(sameKinds(got, want)) << got.dump();
  }
}

TEST(JsonRead, GivesTheLibrarysDocumentOrItsRefusal) {
  struct Case {
    const char* text;
    bool quick;  // taken by the quick path
  } cases[] = {
      {R"({"a": [1, -2, 3.5, -0, -0.0, 1e3, 2E-2, 0.1], "b": {"c": null, "d": true, "e": false}})", true},
      {R"({"k": 1, "k": 2, "a": "x"})", true},                      // a repeated key: the last
      {R"("esc \" \\ \/ \b \f \n \r \t")", true},                   // every one-letter escape
      {"  [ ]\r\n\t", true},
      {"{}", true},
      {"17", true},
      {"-9223372036854775808", false},  // 19 digits: the library's
      {"18446744073709551615", false},
      {"184467440737095516150", false},  // past uint64: a double in the library
      {"123456789012345678", true},
      {R"("caf\u00e9 \ud83d\udc2c")", false},
      {"\"caf\xc3\xa9\"", false},
      {"\xef\xbb\xbf{}", false},  // a byte order mark, which the library skips
      // Not JSON: refused by both.
      {"", false},
      {"{", false},
      {"[1,]", false},
      {R"({"a":1,})", false},
      {"01", false},
      {"1.", false},
      {".5", false},
      {"1e", false},
      {"-", false},
      {"+1", false},
      {"1e999", false},
      {"[1] [2]", false},
      {"tru", false},
      {"nul", false},
      {"\"a\nb\"", false},  // a raw control character
      {R"("\x")", false},
      {"\"\\ud83d\"", false},  // half a surrogate pair
      {"\"\xff\"", false},
      {"{\"a\" 1}", false},
      {"{1: 2}", false},
      {"\"open", false},
      {"// c\n{}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expectSameAsLibrary(c.text);
    json doc;
    EXPECT_EQ(eng::json_detail::parseQuickly(c.text, doc), c.quick);
  }
}

TEST(JsonRead, DeepNestingIsLeftToTheLibrary) {
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  json doc;
  EXPECT_FALSE(eng::json_detail::parseQuickly(deep, doc));
  expectSameAsLibrary(deep);
  expectSameAsLibrary(std::string(5000, '[') + std::string(4999, ']'));
}

TEST(JsonRead, TheGamesOwnFilesTakeTheQuickPathAsTheLibraryReadsThem) {
  std::vector<std::filesystem::path> folders = eng::sceneDirs();  // the tests' scenes too, broken ones among them
  folders.push_back(eng::cookedDir() / "art");
  int quick = 0;
  for (const auto& folder : folders) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.path().extension() != ".json") continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      expectSameAsLibrary(text.str());
      json doc;
      const bool ours = folder == eng::assetDir() / "scenes" || folder == eng::cookedDir() / "art";
      if (ours) {
        EXPECT_TRUE(eng::json_detail::parseQuickly(text.str(), doc));
      }
      quick += ours;
    }
  }
  EXPECT_GT(quick, 15);
}

}  // namespace
