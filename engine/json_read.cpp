#include "engine/json_read.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace eng {

namespace json_detail {

namespace {

using nlohmann::json;

// Far deeper than any file of ours; past it the library takes over.
constexpr int kMaxQuickDepth = 128;

class Quick {
 public:
  explicit Quick(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // One whole document: a value and nothing after it but white space.
  bool document(json& out) {
    if (!value(out, 0)) return false;
    space();
    return p_ == end_;
  }

 private:
  void space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(json& out, int depth) {
    space();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default: return number(out);
    }
  }

  // The members of an object or the items of an array, up to `close`:
  // `each` reads one.
  template <class Each>
  bool list(char close, Each&& each) {
    ++p_;  // the opening bracket
    space();
    if (p_ < end_ && *p_ == close) {
      ++p_;
      return true;
    }
    for (;;) {
      if (!each()) return false;
      space();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != close) return false;
      ++p_;
      return true;
    }
  }

  bool object(json& out, int depth) {
    if (depth > kMaxQuickDepth) return false;
    out = json::object();
    auto& members = out.get_ref<json::object_t&>();
    return list('}', [&] {
      space();
      std::string key;
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      json v;
      if (!value(v, depth)) return false;
      members.insert_or_assign(std::move(key), std::move(v));  // a repeated key: the last one, as the library does
      return true;
    });
  }

  bool array(json& out, int depth) {
    if (depth > kMaxQuickDepth) return false;
    out = json::array();
    auto& items = out.get_ref<json::array_t&>();
    return list(']', [&] {
      items.emplace_back();
      return value(items.back(), depth);
    });
  }

  // Plain ASCII with the one-letter escapes; anything else goes to the library.
  bool string(std::string& out) {
    ++p_;  // "
    const char* run = p_;
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      if (c < 0x20 || c >= 0x80) return false;
      if (c != '\\') {
        ++p_;
        continue;
      }
      out.append(run, p_);
      if (++p_ == end_) return false;
      switch (*p_) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;  // \u and anything wrong
      }
      run = ++p_;
    }
    return false;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, typed as the library types it:
  // a whole number without sign unsigned, with one signed, anything else a double.
  bool number(json& out) {
    const char* start = p_;
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    auto digits = [&] {
      const char* from = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ - from;
    };
    if (p_ == end_) return false;
    if (*p_ == '0') ++p_;
    else if (digits() == 0) return false;
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      whole = false;
      if (digits() == 0) return false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      whole = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (digits() == 0) return false;
    }
    const std::string token(start, p_);
    if (whole) {
      if (token.size() - negative > 18) return false;  // might not fit: the library decides
      uint64_t v = 0;
      for (size_t i = negative; i < token.size(); ++i) v = v * 10 + static_cast<uint64_t>(token[i] - '0');
      if (negative) out = -static_cast<int64_t>(v);
      else out = v;
      return true;
    }
    // As the library reads it (strtod); a locale whose decimal point is not
    // '.' stops it short, and the library, which allows for that, takes over.
    char* stop = nullptr;
    const double d = std::strtod(token.c_str(), &stop);
    if (stop != token.c_str() + token.size() || !std::isfinite(d)) return false;  // the library refuses 1e999
    out = d;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

bool parseQuickly(std::string_view text, nlohmann::json& out) {
  json doc;
  if (!Quick(text).document(doc)) return false;
  out = std::move(doc);
  return true;
}

}  // namespace json_detail

nlohmann::json parseJson(std::string_view text) {
  nlohmann::json doc;
  if (json_detail::parseQuickly(text, doc)) return doc;
  return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace eng
