/*
 * Finds opening tags and attributes by plain text search, without building an XML tree. openingTag
 * returns a view into the caller's text, and attribute copies a value out of that view.
 * readSvgSize stops at the first problem and reports it through *error, while lintSvg gathers
 * messages and returns an empty list when it finds nothing.
 */
#include "tools/artcook/svg_source.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace artcook {
namespace {

// The opening tag of the first element named `name`, or empty.
std::string_view openingTag(std::string_view text, std::string_view name, size_t from = 0) {
  std::string needle = "<";
  needle += name;
  for (size_t at = text.find(needle, from); at != std::string_view::npos; at = text.find(needle, at + 1)) {
    const size_t after = at + needle.size();
    // The name must end here, so a search for "text" passes over <textPath> but accepts <text> and
    // <text/>.
    if (after < text.size() && (std::isspace(static_cast<unsigned char>(text[after])) || text[after] == '>' ||
                                text[after] == '/')) {
      const size_t end = text.find('>', after);
      if (end == std::string_view::npos) return {};
      // The view keeps both angle brackets and points into text, which lintSvg needs to work out
      // where the tag ends.
      return text.substr(at, end - at + 1);
    }
  }
  return {};
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':'; }

// The value of attribute `name` in an opening tag. A plain scan rather than
// std::regex, which is slow to build and whose locale cache races when
// collections cook on several threads.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    // Whole names only: "width" must not match inside "stroke-width".
    if (at == 0 || isNameChar(tag[at - 1])) continue;
    size_t i = at + name.size();
    // Looking for "r" in a <radialGradient> tag first hits the element's own name, which goes on
    // with "a", so the search moves on.
    if (i < tag.size() && isNameChar(tag[i])) continue;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    // Only the same kind of quote closes the value, so the other kind may appear inside it.
    const size_t end = tag.find(tag[i], i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(tag.substr(i + 1, end - i - 1));
  }
  return std::nullopt;
}

// Accepts a bare number or one followed by "px": "120px" gives 120, while "50%", "10mm" and an
// empty value give nullopt.
std::optional<double> pixels(const std::string& value) {
  const char* begin = value.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  std::string_view unit(end);
  while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.back()))) unit.remove_suffix(1);
  if (!unit.empty() && unit != "px") return std::nullopt;
  // strtod also reads "inf" and "nan", and turns an overflowing number into infinity.
  if (!std::isfinite(v) || v <= 0) return std::nullopt;
  return v;
}

}  // namespace

std::optional<SvgSize> readSvgSize(std::string_view text, std::string* error) {
  const std::string_view root = openingTag(text, "svg");
  if (root.empty()) {
    *error = "no <svg> root element";
    return std::nullopt;
  }
  SvgSize size;
  // Each name is paired with the field it fills. Width goes first, so when both are bad only width
  // is reported.
  for (auto [name, out] : {std::pair{"width", &size.width}, std::pair{"height", &size.height}}) {
    const std::optional<std::string> value = attribute(root, name);
    if (!value) {
      *error = std::string("the <svg> root has no ") + name + " (pixels at 1x, 100 per world unit)";
      return std::nullopt;
    }
    const std::optional<double> px = pixels(*value);
    if (!px) {
      *error = std::string("the <svg> root's ") + name + " \"" + *value + "\" is not a positive size in pixels";
      return std::nullopt;
    }
    *out = *px;
  }
  return size;
}

std::vector<std::string> lintSvg(std::string_view text) {
  std::vector<std::string> messages;
  for (const char* element : {"text", "use", "image", "clipPath", "mask", "filter"}) {
    // Only the first match is looked for, so an element used ten times still gives one message.
    if (!openingTag(text, element).empty())
      messages.push_back(std::string("<") + element + "> is not drawn by SDL2_image");
  }
  for (const char* gradient : {"linearGradient", "radialGradient"}) {
    for (size_t at = 0;;) {
      const std::string_view tag = openingTag(text, gradient, at);
      if (tag.empty()) break;
      // Resume just past this tag: one found at offset 50 with length 30 continues at 80. Without
      // this the loop would find the same tag forever.
      at = static_cast<size_t>(tag.data() - text.data()) + tag.size();
      // Coordinates in user space are plain lengths, not fractions of the shape, so they need no
      // percent sign.
      if (attribute(tag, "gradientUnits").value_or("") == "userSpaceOnUse") continue;
      for (const char* coord : {"x1", "y1", "x2", "y2", "cx", "cy", "r", "fx", "fy"}) {
        const std::optional<std::string> value = attribute(tag, coord);
        if (value && value->find('%') == std::string::npos) {
          const std::optional<std::string> id = attribute(tag, "id");
          messages.push_back(std::string(gradient) + " \"" + id.value_or("?") + "\" has " + coord + "=\"" + *value +
                             "\": write it as a percentage or it draws as one flat colour");
          // One message per gradient is enough, even if several coordinates lack the percent sign.
          break;
        }
      }
    }
  }
  return messages;
}

}  // namespace artcook
