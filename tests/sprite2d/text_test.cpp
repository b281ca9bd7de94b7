// Cooked texts: the build's pixels are the live ones, a cooked file made with
// another font or damaged is refused with one line and the text drawn live,
// and a missing SDL2_ttf leaves cooked texts drawn and the rest reported.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "sprite2d/render/cooked_texts.h"
#include "sprite2d/render/font_file.h"
#include "sprite2d/render/backend.h"
#include "sprite2d/render/renderer.h"
#include "sprite2d/render/text_cache.h"
#include "tools/textcook/cook_texts.h"

namespace {

namespace fs = std::filesystem;

// A UI text under a scaled parent (with a new line), an outlined world text
// under a camera that is not the default size, and a text outside any canvas
// (never drawn, so never cooked).
constexpr const char* kScene = R"({"objects": [
  {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 4}]},
  {"name": "Title", "components": [{"type": "TextMesh", "text": "Splash!", "size": 0.5,
                                    "color": "#ffe14d", "outline": "#1d4f91"}]},
  {"name": "Stray", "components": [{"type": "Text", "text": "nowhere"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "scale": 1.5, "children": [
      {"name": "Note", "components": [{"type": "RectTransform", "size": [400, 100]},
                                       {"type": "Text", "text": "Two\nlines", "fontSize": 20,
                                        "color": [0.1, 0.3, 0.6, 1]}]}]}]}
]})";

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = s2d::findFontFile(nullptr);
    if (font_.empty()) GTEST_SKIP() << "no font on this machine";
    dir_ = fs::temp_directory_path() / ("text_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "Scene.json") << kScene;
    cooked_ = dir_ / "texts.bin";
    std::string error;
    ASSERT_TRUE(textcook::cook({dir_ / "Scene.json"}, font_, cooked_, nullptr, &error)) << error;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1024, 256, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(sdl_, nullptr) << SDL_GetError();
    backend_ = s2d::Backend::open(sdl_);
  }
  void TearDown() override {
    backend_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::unique_ptr<s2d::TextCache> cache(const fs::path& cooked, s2d::TextCache::Library library = s2d::ttfLibrary) {
    return std::make_unique<s2d::TextCache>(*backend_, cooked, library);
  }
  s2d::TextCache::Report report() {
    return [this](const std::string& l) { lines_.push_back(l); };
  }
  const s2d::TextCache::Entry* get(s2d::TextCache& c, const textcook::Request& r) {
    return c.get(r.text, r.px, r.fill, r.outline, report());
  }
  // The text's own pixels: its picture's, or its texture's copied 1:1 without blending.
  std::string pixelsOf(const s2d::TextCache::Entry& e) {
    if (!e.texture) return std::string(reinterpret_cast<const char*>(e.picture.pixels), size_t(e.width) * e.height * 4);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
    SDL_RenderClear(sdl_);
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_NONE);
    SDL_Rect r{0, 0, e.width, e.height};
    SDL_RenderCopy(sdl_, e.texture, nullptr, &r);
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    std::string out;
    for (int y = 0; y < e.height; ++y)
      out.append(static_cast<const char*>(surface_->pixels) + y * surface_->pitch, size_t(e.width) * 4);
    return out;
  }
  // `cooked` is a cooked text with the pixels of `other`.
  void expectSameText(const s2d::TextCache::Entry* cooked, const s2d::TextCache::Entry* other) {
    ASSERT_TRUE(cooked && other);
    EXPECT_TRUE(cooked->cooked);
    ASSERT_EQ(cooked->width, other->width);
    ASSERT_EQ(cooked->height, other->height);
    EXPECT_EQ(pixelsOf(*cooked), pixelsOf(*other));
  }
  std::vector<textcook::Request> requests() {
    std::ifstream in(dir_ / "Scene.json");
    return textcook::sceneTexts(nlohmann::json::parse(in));
  }
  std::string fileBytes() {
    std::ifstream in(cooked_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void writeCooked(const std::string& bytes) { std::ofstream(cooked_, std::ios::binary | std::ios::trunc) << bytes; }
  // Lines that name the cooked file.
  int linesNaming(const fs::path& f) {
    int n = 0;
    for (const auto& l : lines_) n += l.find(f.string()) != std::string::npos;
    return n;
  }

  std::string font_;
  fs::path dir_, cooked_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<s2d::Backend> backend_;
  std::vector<std::string> lines_;
};

TEST_F(TextTest, CookedTextsAreTheLivePixelsAtEveryCookedSize) {
  auto reqs = requests();
  // Two output scales of: the world text, and the UI text (the stray text is not drawn).
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].px, 40);  // 0.5 units at 640 / (2 * 4) pixels a unit
  EXPECT_EQ(reqs[1].px, 80);
  EXPECT_EQ(reqs[2].px, 30);  // 20 canvas pixels under a 1.5 scale
  EXPECT_EQ(reqs[3].px, 60);
  auto cooked = cache(cooked_);
  auto live = cache({});
  for (const auto& r : reqs) {
    SCOPED_TRACE(r.text + " at " + std::to_string(r.px));
    const auto* c = get(*cooked, r);
    const auto* l = get(*live, r);
    ASSERT_NO_FATAL_FAILURE(expectSameText(c, l));
    EXPECT_FALSE(l->cooked);
    // Drawn from memory by this software backend: no texture made for it.
    EXPECT_EQ(c->texture, nullptr);
    ASSERT_NE(c->picture.pixels, nullptr);
    EXPECT_EQ(c->picture.w, c->width);
    EXPECT_EQ(c->picture.h, c->height);
  }
  EXPECT_EQ(cooked->renderedLive(), 0u);
  // A size the build did not cook is rendered live from the same cache.
  const auto* other = get(*cooked, {"Splash!", 41, reqs[0].fill, reqs[0].outline});
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->cooked);
  EXPECT_TRUE(lines_.empty()) << lines_.front();
}

// A frame's cooked texts unpacked ahead, on a worker, are the same pixels as
// those unpacked where they are drawn; a text asked for twice is unpacked
// once, and one that was not cooked is told of (it needs SDL2_ttf).
TEST_F(TextTest, TextsUnpackedAheadAreTheCookedPixels) {
  auto reqs = requests();
  auto ahead = cache(cooked_);
  ahead->setAheadBytes(0);
  auto inPlace = cache(cooked_);
  inPlace->setAheadBytes(SIZE_MAX);
  std::vector<s2d::TextCache::Wanted> frame;
  for (const auto& r : reqs) frame.push_back({&r.text, r.px, r.fill, r.outline});
  frame.push_back(frame.front());
  EXPECT_FALSE(ahead->prepare(frame, report()));
  EXPECT_FALSE(inPlace->prepare(frame, report()));
  for (const auto& r : reqs) {
    SCOPED_TRACE(r.text + " at " + std::to_string(r.px));
    const auto* a = get(*ahead, r);
    const auto* p = get(*inPlace, r);
    ASSERT_NO_FATAL_FAILURE(expectSameText(a, p));
  }
  EXPECT_EQ(ahead->unpackedAhead(), reqs.size());
  EXPECT_EQ(inPlace->unpackedAhead(), 0u);
  EXPECT_EQ(ahead->size(), reqs.size());
  const std::string other = "not cooked";
  EXPECT_TRUE(ahead->prepare({{&other, 30, reqs[0].fill, reqs[0].outline}}, report()));
  EXPECT_TRUE(lines_.empty()) << lines_.front();
}

TEST_F(TextTest, ACookedFileMadeWithAnotherFontIsNotUsed) {
  s2d::textfile::Contents c;
  // The decoded texts point into these bytes instead of holding copies, so the string has to stay
  // alive and unchanged as long as the contents are used.
  std::string bytes = fileBytes(), why;
  ASSERT_TRUE(s2d::textfile::decode(bytes, c, &why)) << why;
  struct Case {
    const char* name;
    std::function<void(s2d::textfile::Writer&)> change;
  };
  // Each case alters one part of the font's identity: its path, its time of change or its size in
  // bytes. One difference must be enough to reject the file.
  const Case cases[] = {
      {"another file", [](s2d::textfile::Writer& w) { w.fontPath = "/usr/share/fonts/other/Other-Bold.ttf"; }},
      {"the same file changed since", [](s2d::textfile::Writer& w) { w.font.modified += 1; }},
      {"the same file, another size", [](s2d::textfile::Writer& w) { w.font.bytes += 1; }},
  };
  auto req = requests()[0];
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    lines_.clear();
    // The file is built again from the decoded texts, so it stays well formed with the same keys
    // and pixels. Only the font's identity can then be the reason for refusing it.
    s2d::textfile::Writer w;
    w.fontPath = c.fontPath;
    w.font = c.font;
    std::vector<char> pixels;
    for (const auto& t : c.texts) {
      pixels.resize(size_t(t.width) * t.height * 4);
      ASSERT_TRUE(s2d::textfile::unpack(t, pixels.data(), &why)) << why;
      w.add(t.key, t.width, t.height, pixels.data());
    }
    // Must come before bytes(), which produces the file's content.
    k.change(w);
    writeCooked(w.bytes());
    // A new cache for each case, to meet the file just written. The method needs "this->" because
    // the variable being declared already hides its name.
    auto cache = this->cache(cooked_);
    const auto* e = get(*cache, req);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->cooked);
    EXPECT_EQ(linesNaming(cooked_), 1);
    get(*cache, requests()[2]);
    EXPECT_EQ(lines_.size(), 1u) << "one line, not one per text";
  }
}

TEST_F(TextTest, ADamagedCookedFileIsRefusedWithOneLineAndTextsAreDrawnLive) {
  const std::string good = fileBytes();
  s2d::textfile::Contents c;
  std::string why;
  ASSERT_TRUE(s2d::textfile::decode(good, c, &why)) << why;
  const size_t firstPixels = static_cast<size_t>(c.texts[0].packed.data() - good.data());
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string flipped = good;
  flipped[firstPixels + 3] ^= 0x40;
  std::string hugeCount = good;
  hugeCount[8 + 4 + c.fontPath.size() + 16 + 3] = '\x7f';  // the text count's high byte
  const Case cases[] = {
      {"cut off", good.substr(0, good.size() - 10)},
      {"wrong magic", "DOLPHTX0" + good.substr(8)},
      {"a pixel byte changed", flipped},
      {"bytes after the end", good + "xx"},
      {"more texts than bytes", hugeCount},
      {"empty", ""},
  };
  // Unpacked where each is drawn, or all of a frame's ahead on a worker.
  for (bool ahead : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (ahead ? ", ahead" : ""));
      lines_.clear();
      writeCooked(k.bytes);
      auto cache = this->cache(cooked_);
      const auto reqs = requests();
      if (ahead) {
        cache->setAheadBytes(0);
        std::vector<s2d::TextCache::Wanted> frame;
        for (const auto& r : reqs) frame.push_back({&r.text, r.px, r.fill, r.outline});
        cache->prepare(frame, report());
      }
      for (const auto& r : reqs) {
        const auto* e = get(*cache, r);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->cooked);
      }
      EXPECT_EQ(lines_.size(), 1u);
      EXPECT_EQ(linesNaming(cooked_), 1);
    }
  }
}

TEST_F(TextTest, WithoutSdlTtfCookedTextsAreDrawnAndOthersReportedOnce) {
  // Takes the place of the real loader and fails as it would: no functions, and the reason in the
  // error string.
  auto missing = [](std::string* error) -> const s2d::TtfApi* {
    *error = "can't load libSDL2_ttf-2.0.so.0: no such file";
    return nullptr;
  };
  auto cache = this->cache(cooked_, missing);
  auto req = requests()[0];
  const auto* e = get(*cache, req);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->cooked);
  EXPECT_EQ(get(*cache, {"12", 40, req.fill, req.outline}), nullptr);
  // A second text that isn't cooked, to show that the failure is reported once for the cache and
  // not once for each text.
  EXPECT_EQ(get(*cache, {"13", 40, req.fill, req.outline}), nullptr);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("libSDL2_ttf"), std::string::npos) << lines_[0];
}

// The build's cooked file covers what the renderer asks for in the first
// frames of the scenes a child starts in, at 1x and 2x output.
TEST(CookedScenes, FirstFramesOfTheMenuAndSelectionDrawNoLiveText) {
  if (s2d::findFontFile(nullptr).empty()) GTEST_SKIP() << "no font on this machine";
  ASSERT_TRUE(fs::exists(eng::cookedDir() / "texts.bin"));
  for (const char* scene : {"Main_Menu", "Selection"}) {
    for (int scale : {1, 2}) {
      SCOPED_TRACE(std::string(scene) + " at " + std::to_string(scale) + "x");
      eng::Engine engine;
      app::registerAllTypes(engine.registry());
      std::ifstream in(fs::path(DOLPHIN_SOURCE_DIR) / "assets/scenes" / (std::string(scene) + ".json"));
      engine.loadSceneFromJson(scene, nlohmann::json::parse(in), scene);
      engine.step(1.0 / 60);
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 960 * scale, 640 * scale, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
      ASSERT_NE(sdl, nullptr) << SDL_GetError();
      {
        s2d::Renderer r(sdl);
        r.setOutputSize(960 * scale, 640 * scale);
        r.draw(engine);
        EXPECT_GE(r.texts().size(), 2u);
        EXPECT_EQ(r.texts().renderedLive(), 0u);
      }
      SDL_DestroyRenderer(sdl);
      SDL_FreeSurface(s);
    }
  }
}

// Loading SDL2_ttf (with FreeType, HarfBuzz, GLib) or fontconfig at start-up
// is what the cooked texts save; the game must not link them.
TEST(CookedScenes, TheGameDoesNotLinkSdlTtfOrFontconfig) {
  // Lists the binary's own dynamic section. Libraries that are pulled in only by other libraries
  // don't appear there.
  FILE* p = popen("readelf -d '" DOLPHIN_BINARY "' 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  if (pclose(p) != 0 || out.empty()) GTEST_SKIP() << "readelf is not installed";
  // Some entry has to be present, or the search for unwanted names would succeed on output that
  // lists no libraries.
  ASSERT_NE(out.find("(NEEDED)"), std::string::npos) << out;
  for (const char* lib : {"libSDL2_ttf", "libfontconfig", "libfreetype", "libharfbuzz"})
    EXPECT_EQ(out.find(lib), std::string::npos) << lib << " in\n" << out;
}

}  // namespace
