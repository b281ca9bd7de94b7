// The art pipeline end to end: artcook's cooking code writes an atlas from
// SVGs, the game's loader reads it back; and bad cooked files are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/audio/audio_device.h"
#include "engine/platform.h"
#include "sprite2d/atlas.h"
#include "sprite2d/frame_catalog.h"
#include "sprite2d/render/backend.h"
#include "sprite2d/render/atlas_cache.h"
#include "tools/artcook/cook.h"

namespace fs = std::filesystem;

namespace {

// Cooks two tiny SVG drawings into atlas files in a temporary folder, then reads them back through
// Atlas, FrameCatalog and AtlasCache. AtlasTest writes the sources and cooks them; its tests then
// compare pixels and sizes, or spoil one file and expect a one-line error that names it. The
// FrameCatalog tests need no cooking and write their own small descriptions. The cache tests run
// each scenario both with and without preload and expect the same answers, with ArrivingPlatform
// playing a device whose files come late.
constexpr const char* kBar =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">)"
    R"(<rect width="40" height="20" fill="#ff0000"/></svg>)";
// The circle stops one unit short of the box and leaves its corners clear, while the bar fills its
// box edge to edge: one frame is opaque, the other not.
constexpr const char* kDot =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">)"
    R"(<circle cx="15" cy="15" r="14" fill="#0000ff"/></svg>)";

// Makes missing parent folders and replaces an existing file. The stream is a temporary, closed at
// the end of its statement, so the text is on disk when this returns.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, which is why callers check for content
// before they compare.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rows are found by pitch, which may exceed the width in bytes. The surface must have 32-bit
// pixels and (x, y) must lie inside it: neither is checked.
SDL_Color pixelAt(SDL_Surface* s, int x, int y) {
  const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
  SDL_Color c;
  SDL_GetRGBA(row[x], s->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

// The collection's name, "mini", reaches the cook only as the last part of src_; the loader is
// then given the same name along with out_.
class AtlasTest : public ::testing::Test {
 protected:
  void SetUp() override { freshSources(); }
  void TearDown() override { fs::remove_all(root_); }

  // Two frames and a pivot, in a folder of this test's own.
  void freshSources() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("dolphin_atlas_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    // Tests also call this midway to start over, so it clears both the sources and whatever was
    // cooked from them.
    fs::remove_all(root_);
    src_ = root_ / "src" / "mini";
    out_ = root_ / "out";
    writeFile(src_ / "bar.svg", kBar);
    writeFile(src_ / "dot.svg", kDot);
    // Only the bar is given a pivot; the dot has none, so that the default, its centre, is tested
    // too.
    writeFile(src_ / "pivots.json", R"({ "bar": [0.25, 1.0] })");
  }

  bool cook(const fs::path& out, artcook::CookReport& report) {
    return artcook::cookCollection(src_, out, {}, report);
  }
  // A failed ASSERT returns from this helper only: the test is marked as failed but its remaining
  // lines still run.
  void cookOrFail() {
    artcook::CookReport report;
    ASSERT_TRUE(cook(out_, report)) << report.error;
  }

  fs::path root_, src_, out_;
};

TEST_F(AtlasTest, CookedFramesLoadAtBothScales) {
  cookOrFail();
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    std::string error;
    std::optional<s2d::Atlas> loaded = s2d::Atlas::load(out_, "mini", scale, &error);
    ASSERT_TRUE(loaded) << error;
    // Everything below is read from the moved-to atlas, so a move has to carry the pixels and the
    // frame table along.
    const s2d::Atlas atlas = std::move(*loaded);
    EXPECT_EQ(atlas.collection(), "mini");
    EXPECT_EQ(atlas.scale(), scale);
    EXPECT_EQ(atlas.frameNames(), (std::vector<std::string>{"bar", "dot"}));
    ASSERT_NE(atlas.surface(), nullptr);
    EXPECT_EQ(atlas.surface()->format->format, SDL_PIXELFORMAT_ARGB8888);

    const s2d::AtlasFrame* bar = atlas.find("bar");
    const s2d::AtlasFrame* dot = atlas.find("dot");
    ASSERT_TRUE(bar && dot);
    // Names match whole: the beginning of a frame's name finds nothing.
    EXPECT_EQ(atlas.find("ba"), nullptr);
    // Sizes are in world units, 100 drawing units to one: 40 gives 0.4 at both scales, while the
    // pixel rect below grows from 40 to 80.
    EXPECT_FLOAT_EQ(bar->width, 0.4f);
    EXPECT_FLOAT_EQ(bar->height, 0.2f);
    EXPECT_FLOAT_EQ(bar->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(bar->pivotY, 1.0f);
    EXPECT_FLOAT_EQ(dot->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(dot->width, 0.3f);
    EXPECT_EQ(bar->rect.w, 40 * scale);
    EXPECT_EQ(bar->rect.h, 20 * scale);
    EXPECT_EQ(dot->rect.w, 30 * scale);

    // Frames sit apart, with the padding between them.
    SDL_Rect grown = bar->rect;
    // The bar's rect is moved back by one padding and widened by two, so it grows equally on all
    // sides. Touching the dot's rect would then mean a gap smaller than the padding.
    grown.x -= artcook::kPadding, grown.y -= artcook::kPadding;
    grown.w += 2 * artcook::kPadding, grown.h += 2 * artcook::kPadding;
    EXPECT_FALSE(SDL_HasIntersection(&grown, &dot->rect));

    // Each frame's own pixels are where its rect says.
    const SDL_Color red = pixelAt(atlas.surface(), bar->rect.x + bar->rect.w / 2, bar->rect.y + bar->rect.h / 2);
    // Colours are taken at the frames' middles, away from the blended pixels along the circle's
    // edge.
    const SDL_Color blue = pixelAt(atlas.surface(), dot->rect.x + dot->rect.w / 2, dot->rect.y + dot->rect.h / 2);
    // The frame's first pixel is about 21 units from the circle's centre, well beyond the radius
    // of 14.
    const SDL_Color corner = pixelAt(atlas.surface(), dot->rect.x, dot->rect.y);
    EXPECT_EQ((std::array{red.r, red.g, red.b, red.a}), (std::array<Uint8, 4>{255, 0, 0, 255}));
    EXPECT_EQ((std::array{blue.r, blue.g, blue.b, blue.a}), (std::array<Uint8, 4>{0, 0, 255, 255}));
    EXPECT_EQ(corner.a, 0) << "outside the circle stays transparent";
    EXPECT_TRUE(bar->opaque);
    EXPECT_FALSE(dot->opaque);

    // The largest opaque rectangle: all of the bar; inside the disc, every
    // pixel opaque, and no side can move out without taking in a clear one.
    EXPECT_EQ((std::array{bar->core.x, bar->core.y, bar->core.w, bar->core.h}),
              (std::array{0, 0, bar->rect.w, bar->rect.h}));
    // The core is measured from the frame's own corner, not the atlas's, so reading its pixels
    // means adding the frame's rect.
    const SDL_Rect c = dot->core;
    // Takes the rectangle from (x0, y0) up to but not including (x1, y1). One that leaves the
    // frame counts as not opaque, so a core grown past the edge is never judged by pixels outside
    // the frame.
    auto opaqueRect = [&](int x0, int y0, int x1, int y1) {
      if (x0 < 0 || y0 < 0 || x1 > dot->rect.w || y1 > dot->rect.h) return false;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          if (pixelAt(atlas.surface(), dot->rect.x + x, dot->rect.y + y).a != 255) return false;
      return true;
    };
    EXPECT_TRUE(opaqueRect(c.x, c.y, c.x + c.w, c.y + c.h));
    // The full square in the disc has sides of 14 * 1.414 = 19.8, an area of 392; 300 leaves room
    // for the blended edge. Area grows with the square of the scale, so 1200 is asked for at scale
    // 2.
    EXPECT_GT(c.w * c.h, 300 * scale * scale) << "a disc of radius 14 holds a square of about 19 x 19";
    // Each of these four checks moves one side out by a single pixel. Together they show that the
    // core cannot be grown, not that no other rectangle is larger.
    EXPECT_FALSE(opaqueRect(c.x - 1, c.y, c.x + c.w, c.y + c.h));
    EXPECT_FALSE(opaqueRect(c.x, c.y - 1, c.x + c.w, c.y + c.h));
    EXPECT_FALSE(opaqueRect(c.x, c.y, c.x + c.w + 1, c.y + c.h));
    EXPECT_FALSE(opaqueRect(c.x, c.y, c.x + c.w, c.y + c.h + 1));
  }
}

TEST_F(AtlasTest, DecodesOneFrameIntoRowsWiderThanItself) {
  cookOrFail();
  // The fully loaded atlas serves as the reference for the frame decoded alone. The frame
  // reference taken below points into the opened atlas, which must stay alive while it is used.
  std::optional<s2d::Atlas> whole = s2d::Atlas::load(out_, "mini", 1, nullptr);
  std::optional<s2d::Atlas> opened = s2d::Atlas::open(out_, "mini", 1, nullptr);
  ASSERT_TRUE(whole && opened);
  EXPECT_EQ(opened->surface(), nullptr) << "open leaves the pixels alone";
  const s2d::AtlasFrame& dot = *opened->find("dot");
  // 30 pixels take 120 bytes, so each row is 132 bytes long with 12 to spare. Those start out as
  // 'x', and any write past a row's pixels shows.
  const int w = dot.rect.w, h = dot.rect.h, pitch = w * 4 + 12;
  std::vector<char> rows(static_cast<size_t>(pitch * h), 'x');
  std::string error;
  ASSERT_TRUE(opened->decodeFrame(dot, rows.data(), pitch, &error)) << error;
  const SDL_Surface* all = whole->surface();
  for (int y = 0; y < h; ++y) {
    // In the whole image the frame's row lies dot.rect.y rows down and dot.rect.x pixels in, at 4
    // bytes a pixel.
    const char* want = static_cast<const char*>(all->pixels) + (dot.rect.y + y) * all->pitch + dot.rect.x * 4;
    ASSERT_EQ(std::memcmp(rows.data() + y * pitch, want, static_cast<size_t>(w) * 4), 0) << "row " << y;
    ASSERT_EQ(std::string(rows.data() + y * pitch + w * 4, 12), std::string(12, 'x')) << "row " << y << "'s padding";
  }
  // 116 bytes, one pixel short of a row: the call must refuse rather than run over into the next
  // row.
  EXPECT_FALSE(opened->decodeFrame(dot, rows.data(), w * 4 - 4, &error));
  EXPECT_NE(error.find("cannot hold"), std::string::npos) << error;
}

TEST_F(AtlasTest, LoaderRefusesBadPixelFilesWithAMessage) {
  cookOrFail();
  const fs::path file = out_ / "mini@1x.atlas";
  const std::string good = readFile(file);
  // The header takes 20 bytes and the two frames' entries 20 each, so pixel data starts at 60.
  // Without any, the cases below would not test what they say.
  ASSERT_GT(good.size(), 60u);
  // Gives a copy of the good file with four bytes at `at` replaced, lowest byte first: 5000
  // becomes 88 13 00 00. The cases use it on the width at 8, the height at 12, the frame count at
  // 16 and the first entry from 20 on.
  const auto with32 = [&](size_t at, uint32_t v) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
  };
  std::string scrambled = good;
  // The header and both entries stay whole, so loading gets as far as unpacking the pixels before
  // it fails.
  for (size_t i = 20 + 2 * 20; i < scrambled.size(); ++i) scrambled[i] = static_cast<char>(0xf0);
  // Two bytes are enough for a width this small. Lowering it by one leaves the table sound in
  // itself but at odds with mini.json, so that case expects the description to be named.
  const uint32_t firstWidth = static_cast<uint8_t>(good[28]) | static_cast<uint32_t>(static_cast<uint8_t>(good[29])) << 8;
  struct Case {
    const char* label;
    std::string bytes;
    const char* expect;
    const char* named = "mini@1x.atlas";  // the file the message names
  };
  // Each case must get past the checks that come before its own. The PNG one, for instance, is
  // padded to 38 bytes so that it fails on its magic and not on its length.
  const Case cases[] = {
      {"empty", "", "too short"},
      {"a PNG", "\x89PNG\r\n\x1a\n" + std::string(30, '\0'), "wrong magic"},
      {"cut off", good.substr(0, good.size() - 7), "cut off"},
      {"too wide", with32(8, 5000), "not an atlas's"},
      {"no height", with32(12, 0), "not an atlas's"},
      {"too many frames", with32(16, 100000), "more than an atlas holds"},
      {"frame outside", with32(20, 4000), "outside the image"},
      {"scrambled pixels", scrambled, "corrupt"},
      {"table not the description's", with32(28, firstWidth - 1), "no pixels for it", "mini.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(file, c.bytes);
    std::string error;
    EXPECT_FALSE(s2d::Atlas::load(out_, "mini", 1, &error));
    EXPECT_NE(error.find((out_ / c.named).string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  }
}

TEST_F(AtlasTest, CookingTwiceWritesIdenticalFiles) {
  artcook::CookReport first, second;
  ASSERT_TRUE(cook(root_ / "a", first)) << first.error;
  ASSERT_TRUE(cook(root_ / "b", second)) << second.error;
  for (const char* name : {"mini.json", "mini@1x.atlas", "mini@2x.atlas"}) {
    SCOPED_TRACE(name);
    const std::string a = readFile(root_ / "a" / name);
    // Two missing files would both read as empty and compare equal, so content is asked for first.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, readFile(root_ / "b" / name));
  }
}

TEST_F(AtlasTest, BadSourcesFailNamingTheFileAndWriteNothing) {
  struct Case {
    const char* file;
    const char* text;
    const char* expect;  // in the error, beside the file's name
  };
  const Case cases[] = {
      {"junk.svg", "this is not a drawing", "no <svg> root"},
      {"nosize.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"/>)", "no width"},
      {"mm.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10mm" height="10mm"/>)", "not a positive size"},
      {"huge.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="3000" height="10"/>)", "larger than an atlas"},
      {"pivots.json", R"({ "ghost": [0, 0] })", "\"ghost\" is not a frame"},
      {"pivots.json", R"({ "bar": [0.5] })", "\"bar\" must be [px, py]"},
      {"pivots.json", R"({ "bar": )", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + std::string(": ") + c.text);
    // Without a fresh start an earlier bad drawing would still be there to fail the later cases,
    // and the check for a missing mini.json could be answered by old output.
    freshSources();
    writeFile(src_ / c.file, c.text);
    artcook::CookReport report;
    EXPECT_FALSE(cook(out_, report));
    EXPECT_NE(report.error.find((src_ / c.file).string()), std::string::npos) << report.error;
    EXPECT_NE(report.error.find(c.expect), std::string::npos) << report.error;
    EXPECT_EQ(report.error.find('\n'), std::string::npos) << "one line";
    EXPECT_FALSE(fs::exists(out_ / "mini.json"));
  }
}

TEST_F(AtlasTest, ConstructsTheRasteriserDropsAreWarnedAbout) {
  writeFile(src_ / "label.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
                                R"(<circle cx="10" cy="10" r="9" fill="#0f0"/><text x="2" y="12">7</text></svg>)");
  // The last piece of this drawing needs the longer raw string delimiter: its url(#sky) is
  // followed by a quote, and that pair would end a plain raw string early.
  writeFile(src_ / "flat.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20"><defs>)"
            R"(<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#fff"/>)"
            R"(<stop offset="1" stop-color="#00f"/></linearGradient></defs>)"
            R"svg(<rect width="20" height="20" fill="url(#sky)"/></svg>)svg");
  artcook::CookReport report;
  // A dropped construct does not fail the cook; it only adds a warning.
  ASSERT_TRUE(cook(out_, report)) << report.error;
  // File and text must be found in the same warning. An empty text matches any warning about the
  // file, so the last check below asks that bar.svg has none at all.
  const auto warned = [&](const std::string& file, const std::string& what) {
    for (const std::string& w : report.warnings)
      if (w.find((src_ / file).string()) != std::string::npos && w.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(warned("label.svg", "<text>"));
  EXPECT_TRUE(warned("flat.svg", "\"sky\" has x1=\"0\""));
  EXPECT_FALSE(warned("bar.svg", "")) << "clean drawings cook quietly";
}

TEST_F(AtlasTest, LoaderRefusesBadDescriptionsWithAMessage) {
  cookOrFail();
  const nlohmann::json good = nlohmann::json::parse(readFile(out_ / "mini.json"));
  using Edit = std::function<void(nlohmann::json&)>;
  struct Case {
    const char* label;
    Edit edit;          // applied to the good description; null writes "{ not json"
    const char* expect;
  };
  // Loading is at scale 1 throughout, yet a bad rect2 is refused as well: both scales' values are
  // checked. A core holds one rect per scale, and {20, 0, 11, 5} reaches 20 + 11 = 31, one pixel
  // past the dot's 30.
  const Case cases[] = {
      {"not JSON", nullptr, "not valid JSON"},
      {"no frames", [](auto& j) { j.erase("frames"); }, "missing \"frames\""},
      {"frames not an object", [](auto& j) { j["frames"] = 3; }, "frames: expected an object"},
      {"other collection", [](auto& j) { j["collection"] = "other"; }, "\"other\""},
      {"older version", [](auto& j) { j["version"] = 1; }, "version: expected 2"},
      {"opaque missing", [](auto& j) { j["frames"]["bar"].erase("opaque"); }, "frames.bar: missing \"opaque\""},
      {"opaque not flags", [](auto& j) { j["frames"]["bar"]["opaque"] = {1, 0}; }, "frames.bar.opaque"},
      {"w is text", [](auto& j) { j["frames"]["bar"]["w"] = "big"; }, "frames.bar.w"},
      {"h missing", [](auto& j) { j["frames"]["dot"].erase("h"); }, "frames.dot: missing \"h\""},
      {"pivot short", [](auto& j) { j["frames"]["bar"]["pivot"] = {0.5}; }, "frames.bar.pivot"},
      {"rect of floats", [](auto& j) { j["frames"]["bar"]["rect1"] = {0, 0, 1.5, 2}; }, "frames.bar.rect1"},
      {"rect outside", [](auto& j) { j["frames"]["dot"]["rect1"] = {0, 0, 4000, 30}; }, "outside"},
      {"bad unused rect", [](auto& j) { j["frames"]["dot"]["rect2"] = {-1, 0, 2, 2}; }, "frames.dot.rect2"},
      {"core not rects", [](auto& j) { j["frames"]["dot"]["core"] = {1, 2}; }, "frames.dot.core"},
      {"core outside", [](auto& j) { j["frames"]["dot"]["core"] = {{20, 0, 11, 5}, {0, 0, 2, 2}}; }, "frames.dot.core"},
      {"core of floats", [](auto& j) { j["frames"]["dot"]["core"] = {{0, 0, 1.5, 2}, {0, 0, 2, 2}}; }, "frames.dot.core"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case edits its own copy, so an error can only come from that case's change.
    nlohmann::json edited = good;
    if (c.edit) c.edit(edited);
    writeFile(out_ / "mini.json", c.edit ? edited.dump() : "{ not json");
    std::string error;
    EXPECT_FALSE(s2d::Atlas::load(out_, "mini", 1, &error));
    EXPECT_NE(error.find((out_ / "mini.json").string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_FALSE(s2d::Atlas::load(out_, "mini", 1, nullptr)) << "no error out-parameter is fine too";
  }
  // A table from before frames had cores still loads; its frames cover nothing.
  nlohmann::json older = good;
  // The version number stays as it was: a missing core is accepted, whereas a malformed one is
  // refused above.
  for (auto& [name, frame] : older["frames"].items()) frame.erase("core");
  writeFile(out_ / "mini.json", older.dump());
  std::optional<s2d::Atlas> loaded = s2d::Atlas::load(out_, "mini", 1, nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->find("dot")->core.w, 0);
}

TEST_F(AtlasTest, LoaderNamesAMissingImageOrScale) {
  cookOrFail();
  // The description still lists both scales, so the loader gets past it and has to name the image
  // itself.
  fs::remove(out_ / "mini@2x.atlas");
  std::string error;
  EXPECT_FALSE(s2d::Atlas::load(out_, "mini", 2, &error));
  EXPECT_NE(error.find("mini@2x.atlas"), std::string::npos) << error;
  EXPECT_FALSE(s2d::Atlas::load(out_, "mini", 3, &error));
  EXPECT_NE(error.find("scale 1 or 2"), std::string::npos) << error;
  EXPECT_FALSE(s2d::Atlas::load(out_, "absent", 1, &error));
  EXPECT_NE(error.find("absent.json"), std::string::npos) << error;
}

}  // namespace

namespace {

// The catalogue read ahead on a worker answers as one read on demand: a sound
// collection's sizes, a broken one's message, an unknown one's.
TEST(FrameCatalogTest, APreloadAnswersAsReadingOnDemandDoes) {
  // Only descriptions are written here: the catalogue answers sizes and pivots without any atlas
  // image.
  const fs::path dir = fs::temp_directory_path() / ("dolphin-catalog-" + std::to_string(getpid()));
  writeFile(dir / "good.json", R"({"frames": {"ball": {"w": 0.6, "h": 0.5, "pivot": [0.5, 0.25]}}})");
  writeFile(dir / "broken.json", R"({"frames": {"ball": {"w": -1, "h": 0.5}}})");
  struct Answer {
    float width = 0, pivotY = 0;
    std::string brokenError, unknownError;
  };
  // Each call makes a catalogue of its own, so nothing read for one way of asking can serve the
  // other.
  auto ask = [&](bool preload) {
    s2d::FrameCatalog catalog(dir);
    if (preload) catalog.preload();
    Answer a;
    std::string error;
    // A frame that is not found leaves the width at 0, which the check against 0.6 then catches.
    if (const s2d::FrameInfo* f = catalog.find("good", "ball", &error)) a.width = f->width, a.pivotY = f->pivotY;
    EXPECT_EQ(catalog.frames("broken", &a.brokenError), nullptr);
    EXPECT_EQ(catalog.frames("unknown", &a.unknownError), nullptr);
    return a;
  };
  Answer read = ask(false), preloaded = ask(true);
  EXPECT_FLOAT_EQ(preloaded.width, 0.6f);
  EXPECT_FLOAT_EQ(preloaded.pivotY, 0.25f);
  EXPECT_EQ(preloaded.width, read.width);
  EXPECT_EQ(preloaded.brokenError, read.brokenError);
  // Two empty messages would also be equal, so the broken file must be named as well.
  EXPECT_NE(preloaded.brokenError.find("broken.json"), std::string::npos) << preloaded.brokenError;
  EXPECT_EQ(preloaded.unknownError, read.unknownError);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The cache's read-ahead of every collection gives what opening each on
// demand gives: a cooked one's frames, and a broken one's one report.
TEST_F(AtlasTest, ThePreloadedCacheAnswersAsOneOpeningOnDemand) {
  cookOrFail();
  writeFile(out_ / "broken.json", "{ not json");
  // The surface is only there to give the software renderer something to draw on. The renderer
  // uses it until destroyed, hence the order of the two calls at the end.
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
  ASSERT_TRUE(sdl) << SDL_GetError();
  for (bool preload : {false, true}) {
    SCOPED_TRACE(preload ? "preloaded" : "on demand");
    std::vector<std::string> told;
    auto report = [&](const std::string& collection, const std::string& line) { told.push_back(collection + ": " + line); };
    {
      // The inner block ends the cache and then the backend it refers to before the renderer goes.
      // The reports are counted after that, so one made while closing down would count too.
      auto backend = s2d::Backend::open(sdl);
      s2d::AtlasCache cache(*backend, out_);
      // Only scale 1 is read ahead, so the request for scale 2 further down takes the on-demand
      // path in both rounds.
      if (preload) cache.preload(1);
      bool absent = false;
      const s2d::SheetFrame* bar = cache.frame("mini", "bar", 1, report, &absent);
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(bar->rect.w, 40);
      EXPECT_FLOAT_EQ(bar->pivotX, 0.25f);
      EXPECT_EQ(cache.frame("broken", "x", 1, report, &absent), nullptr);
      EXPECT_EQ(cache.frame("broken", "x", 1, report, &absent), nullptr);  // told once
      EXPECT_NE(cache.frame("mini", "dot", 2, report, &absent), nullptr);  // another scale opens on demand
    }
    // One line for two requests, and with preload for the read-ahead as well: a failure is
    // remembered, not told again.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("broken.json"), std::string::npos) << told[0];
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(target);
}

// A device that fetches art after the first frame (the browser build): the
// listed files are on their way until the test says otherwise.
struct ArrivingPlatform : eng::Platform {
  // Paths are compared as spelled, so they must be written just as the cache builds them, from the
  // same folder and file name. The test changes the set between requests to let a file arrive or
  // be given up.
  std::set<fs::path> arriving;
  bool openUrl(std::string_view) override { return false; }
  void quit() override {}
  bool networkReachable() const override { return true; }
  std::unique_ptr<eng::AudioDevice> openAudio(std::string* error) override {
    *error = "none here";
    return nullptr;
  }
  bool stillArriving(const fs::path& file) const override { return arriving.count(file) > 0; }
};

// Art on its way is told of nowhere, read ahead or not: the other scale's
// stands in while it is here, nothing draws while both are on their way, and
// the art itself once it is in. Art that never comes is told once, as any
// missing file.
TEST_F(AtlasTest, ArtStillOnItsWayIsWaitedForNotGivenUp) {
  cookOrFail();
  const fs::path at1 = out_ / "mini@1x.atlas", at2 = out_ / "mini@2x.atlas";
  // Files on their way are moved aside and really are missing from the disk. Each of the four
  // rounds has to put both back, as the next one starts by moving them again.
  const fs::path aside1 = root_ / "aside1.atlas", aside2 = root_ / "aside2.atlas";
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
  ASSERT_TRUE(sdl) << SDL_GetError();
  // require takes pointers to the names, so they are kept in strings that outlive every call.
  const std::string mini = "mini", dot = "dot";
  for (bool comes : {true, false}) {
    for (bool preload : {false, true}) {
      SCOPED_TRACE(std::string(comes ? "comes" : "never comes") + (preload ? ", preloaded" : ", on demand"));
      fs::rename(at1, aside1);
      fs::rename(at2, aside2);
      // Declared before the cache, which is handed its address, so that it is destroyed after it.
      ArrivingPlatform platform;
      platform.arriving = {at1, at2};
      std::vector<std::string> told;
      auto report = [&](const std::string& collection, const std::string& line) { told.push_back(collection + ": " + line); };
      auto backend = s2d::Backend::open(sdl);
      s2d::AtlasCache cache(*backend, out_);
      cache.setPlatform(&platform);
      if (preload) cache.preload(2);
      bool absent = false;
      // Asks in both ways, require for the dot and frame for the bar, and gives 0 when there is
      // nothing to draw. No cooked bar has a width of 0.
      auto barWidth = [&] {
        cache.require({{&mini, &dot}}, 2, report);
        const s2d::SheetFrame* bar = cache.frame("mini", "bar", 2, report, &absent);
        return bar ? bar->rect.w : 0;
      };
      EXPECT_EQ(barWidth(), 0);
      // Asked again because the first miss must not be remembered as a failure.
      EXPECT_EQ(barWidth(), 0);
      // The mark is lifted and the file put in place before the next request: a file that is
      // neither arriving nor there would count as missing.
      platform.arriving.erase(at1);
      fs::rename(aside1, at1);
      EXPECT_EQ(barWidth(), 40);  // the 1x art, drawn at the 2x size
      EXPECT_EQ(told, std::vector<std::string>{});
      platform.arriving.clear();
      if (comes) fs::rename(aside2, at2);
      // At scale 2 the bar is 80 wide. If the file never comes the answer is 0, not 40: once the
      // art is known to be missing, the other scale no longer stands in.
      EXPECT_EQ(barWidth(), comes ? 80 : 0);
      EXPECT_EQ(barWidth(), comes ? 80 : 0);
      EXPECT_FALSE(absent);
      if (comes) {
        EXPECT_EQ(told, std::vector<std::string>{});
      } else {
        // The missing file was asked for four times by now, through require and frame in two
        // calls, and is still told of once.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("mini@2x.atlas"), std::string::npos) << told[0];
        fs::rename(aside2, at2);
      }
    }
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(target);
}

}  // namespace

namespace {

// A cooked collection's files through the regular-file check: as a FIFO the
// start hung for ever, as a link to /dev/zero memory grew a GB a second.
TEST(FrameCatalogTest, ADescriptionOrAtlasThatIsNoPlainFileIsRefusedAtOnce) {
  const fs::path dir = fs::temp_directory_path() / ("dolphin-catalog-odd-" + std::to_string(getpid()));
  fs::create_directories(dir);
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "zero.json");
  // This description is sound, so opening the collection gets past it and meets the odd atlas
  // files.
  writeFile(dir / "plain.json", R"({"frames": {}})");
  ASSERT_EQ(mkfifo((dir / "plain@1x.atlas").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "plain@2x.atlas");
  struct Case {
    const char* collection;
    int scale;
    const char* mention;
  };
  // None of these may be opened to find out what it is: opening a FIFO to read waits for a writer,
  // and there is none here. A lost check would show as a test that hangs, not one that fails.
  for (const Case& c : {Case{"fifo", 1, "fifo.json is not a regular file"}, Case{"zero", 1, "zero.json is not a regular file"},
                        Case{"plain", 1, "plain@1x.atlas is not a regular file"},
                        Case{"plain", 2, "plain@2x.atlas is not a regular file"}}) {
    std::string error;
    EXPECT_FALSE(s2d::Atlas::open(dir, c.collection, c.scale, &error)) << c.collection;
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    // Only the two collections whose description is the odd file are put to the catalogue; the one
    // named plain has a good description.
    if (c.scale == 1 && std::string(c.collection) != "plain") {
      s2d::FrameCatalog catalog(dir);
      std::string why;
      EXPECT_EQ(catalog.frames(c.collection, &why), nullptr);
      EXPECT_NE(why.find(c.mention), std::string::npos) << why;
    }
  }
  // Removes the links themselves, not the device they point to.
  fs::remove_all(dir);
}

}  // namespace
