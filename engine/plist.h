// Property-list XML: dict, array, string, real, integer, true, false, date (kept as text) and
// data (base64, decoded). Parsing is bounded: nesting deeper than kMaxDepth is an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class PlistValue {
 public:
  enum class Type { None, Dict, Array, String, Real, Integer, Bool, Data };
  static constexpr int kMaxDepth = 64;

  Type type() const { return type_; }
  bool isDict() const { return type_ == Type::Dict; }

  // Dict entries in file order; a repeated key keeps its first value for find().
  const std::vector<std::pair<std::string, PlistValue>>& entries() const { return dict_; }
  const std::vector<PlistValue>& items() const { return array_; }
  const PlistValue* find(std::string_view key) const;  // null when absent or not a dict

  // Real, integer, bool (0/1) or a string holding a number; `fallback` otherwise or when
  // the value is not finite.
  double asNumber(double fallback) const;
  // String, data bytes or the text of a number; "" for containers.
  const std::string& asString() const { return text_; }

  static PlistValue makeString(Type t, std::string text);
  static PlistValue makeNumber(Type t, double v, std::string text);
  static PlistValue makeBool(bool v);
  static PlistValue makeDict(std::vector<std::pair<std::string, PlistValue>> entries);
  static PlistValue makeArray(std::vector<PlistValue> items);

 private:
  Type type_ = Type::None;
  double number_ = 0;
  std::string text_;
  std::vector<std::pair<std::string, PlistValue>> dict_;
  std::vector<PlistValue> array_;
};

// The root object of a plist document (the element inside <plist>, or the document's first
// element when there is no <plist> wrapper). nullopt with `error` set on malformed input.
std::optional<PlistValue> parsePlist(std::string_view xml, std::string* error = nullptr);

// Standard base64 (whitespace ignored, padding optional). False on a character outside the
// alphabet.
bool decodeBase64(std::string_view in, std::string& out);

}  // namespace eng
