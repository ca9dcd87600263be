/*
 * Turns property-list XML into a tree of PlistValue. parsePlist() lets pugixml build a document,
 * steps inside the plist wrapper if there is one, and has Converter walk the elements recursively;
 * the first failure ends the walk and supplies the error message. The finished tree owns its
 * strings and does not depend on the XML. asNumber() uses the same number parser for strings as
 * the walk does for real elements.
 */
#include "engine/plist.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

namespace eng {
namespace {

std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// from_chars ignores the locale but rejects a leading '+', so that is removed first. The whole
// text must be a number. On false `out` may already be changed, as with 1.5x, so callers must not
// use it. The words inf and nan are accepted here; asNumber() filters them.
bool parseDouble(std::string_view s, double& out) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Tries a 64-bit integer first. The result is a double, so beyond 2^53 digits can be lost;
// convert() keeps the original text beside the number.
bool parseInteger(std::string_view s, double& out) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  long long v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty()) {
    out = double(v);
    return true;
  }
  // Out-of-range or written as a real ("3.0"): still a number.
  return parseDouble(s, out);
}

struct Converter {
  std::string error;

  // Returns false so that callers can fail in one statement, and keeps the first message.
  bool fail(const std::string& msg) {
    if (error.empty()) error = msg;
    return false;
  }

  // `out` is written only on success. The root is depth 1, so 64 levels pass and the 65th fails,
  // which also bounds the recursion.
  bool convert(const pugi::xml_node& n, int depth, PlistValue& out) {
    if (depth > PlistValue::kMaxDepth) return fail("nesting too deep");
    std::string_view tag = n.name();
    std::string_view text = n.child_value();
    using T = PlistValue::Type;
    if (tag == "dict") {
      std::vector<std::pair<std::string, PlistValue>> entries;
      pugi::xml_node c = n.first_child();
      for (; c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (std::strcmp(c.name(), "key") != 0) return fail("dict entry without <key>");
        std::string key = c.child_value();
        // Key and value are siblings, not nested. Two keys in a row fail too: the second is taken
        // as the value, and convert() knows no such value element.
        pugi::xml_node v = c.next_sibling();
        while (v && v.type() != pugi::node_element) v = v.next_sibling();
        if (!v) return fail("key '" + key + "' without a value");
        PlistValue value;
        if (!convert(v, depth + 1, value)) return false;
        entries.emplace_back(std::move(key), std::move(value));
        // Moves the cursor onto the value, so the loop's next_sibling() goes on to the following
        // key.
        c = v;
      }
      out = PlistValue::makeDict(std::move(entries));
      return true;
    }
    if (tag == "array") {
      std::vector<PlistValue> items;
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        PlistValue value;
        if (!convert(c, depth + 1, value)) return false;
        items.push_back(std::move(value));
      }
      out = PlistValue::makeArray(std::move(items));
      return true;
    }
    if (tag == "string" || tag == "date") {
      out = PlistValue::makeString(T::String, std::string(text));
      return true;
    }
    if (tag == "real" || tag == "integer") {
      double v = 0;
      bool ok = tag == "real" ? parseDouble(text, v) : parseInteger(text, v);
      if (!ok) return fail("bad number '" + std::string(trim(text).substr(0, 40)) + "'");
      out = PlistValue::makeNumber(tag == "real" ? T::Real : T::Integer, v, std::string(text));
      return true;
    }
    if (tag == "true" || tag == "false") {
      out = PlistValue::makeBool(tag == "true");
      return true;
    }
    if (tag == "data") {
      std::string bytes;
      if (!decodeBase64(text, bytes)) return fail("bad base64 in <data>");
      out = PlistValue::makeString(T::Data, std::move(bytes));
      return true;
    }
    return fail("unknown element <" + std::string(tag.substr(0, 40)) + ">");
  }
};

}  // namespace

const PlistValue* PlistValue::find(std::string_view key) const {
  for (const auto& [k, v] : dict_)
    if (k == key) return &v;
  return nullptr;
}

double PlistValue::asNumber(double fallback) const {
  double v = fallback;
  switch (type_) {
    case Type::Real:
    case Type::Integer:
    case Type::Bool:
      v = number_;
      break;
    case Type::String:
      // A failed parse may have overwritten v, so the fallback is set again.
      if (!parseDouble(text_, v)) v = fallback;
      break;
    default:
      break;
  }
  return std::isfinite(v) ? v : fallback;
}

PlistValue PlistValue::makeString(Type t, std::string text) {
  PlistValue p;
  p.type_ = t;
  p.text_ = std::move(text);
  return p;
}

PlistValue PlistValue::makeNumber(Type t, double v, std::string text) {
  PlistValue p;
  p.type_ = t;
  p.number_ = v;
  p.text_ = std::move(text);
  return p;
}

PlistValue PlistValue::makeBool(bool v) {
  PlistValue p;
  p.type_ = Type::Bool;
  p.number_ = v ? 1 : 0;
  p.text_ = v ? "true" : "false";
  return p;
}

PlistValue PlistValue::makeDict(std::vector<std::pair<std::string, PlistValue>> entries) {
  PlistValue p;
  p.type_ = Type::Dict;
  p.dict_ = std::move(entries);
  return p;
}

PlistValue PlistValue::makeArray(std::vector<PlistValue> items) {
  PlistValue p;
  p.type_ = Type::Array;
  p.array_ = std::move(items);
  return p;
}

// The document is local and convert() copies what it keeps, so the result outlives it. `error` is
// written only on failure.
std::optional<PlistValue> parsePlist(std::string_view xml, std::string* error) {
  auto setError = [&](const std::string& e) {
    if (error) *error = e;
    return std::nullopt;
  };
  pugi::xml_document doc;
  // No entity expansion beyond the predefined ones; pugixml never loads external entities.
  pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
  if (!r) return setError(std::string("XML: ") + r.description());
  pugi::xml_node root = doc.document_element();
  if (!root) return setError("no root element");
  if (std::strcmp(root.name(), "plist") == 0) {
    // Only the first element inside the wrapper is used; later ones are ignored.
    root = root.first_child();
    while (root && root.type() != pugi::node_element) root = root.next_sibling();
    if (!root) return setError("empty <plist>");
  }
  Converter conv;
  PlistValue value;
  if (!conv.convert(root, 1, value)) return setError(conv.error);
  return value;
}

// Collects 6 bits per character and emits a byte whenever 8 are ready: TWFu gives 19, 22, 5, 46,
// which pack into the three bytes of Man. Leftover bits are dropped, so TQ gives one byte. On
// false `out` holds what was decoded up to then.
bool decodeBase64(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char ch : in) {
    int v;
    if (ch >= 'A' && ch <= 'Z')
      v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z')
      v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9')
      v = ch - '0' + 52;
    else if (ch == '+' || ch == '-')
      v = 62;
    else if (ch == '/' || ch == '_')
      v = 63;
    else if (ch == '=') {
      padding = true;
      continue;
    } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v')
      continue;
    else
      return false;
    if (padding) return false;  // data after '='
    // Used bits simply shift out at the top; only the lowest `bits` of them are still pending,
    // never more than 12.
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(char((acc >> bits) & 0xff));
    }
  }
  return true;
}

}  // namespace eng
