#pragma once
// JSON text into the JSON library's document, the same document it would
// make, about twice as fast for the game's own files: the start reads the
// first scene and the art's descriptions before its first frame, and the
// library's own parser spent 0.18 ms of a warm 0.26 ms on the menu's 32 KB.
// Plain ASCII files take the quick path; anything it does not handle itself
// (non-ASCII bytes, \u escapes, long integers, deep nesting, any error) is
// parsed by the library, which also gives the verdict on what is not JSON.
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

/// The document of `text`, or a discarded value when it is not JSON.
nlohmann::json parseJson(std::string_view text);

namespace json_detail {
/// The quick path alone: false when it left `text` to the library.
bool parseQuickly(std::string_view text, nlohmann::json& out);
}  // namespace json_detail

}  // namespace eng
