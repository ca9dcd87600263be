/*
 * Keeps typed settings in a map that is filled from one JSON file on first use. The getters, the
 * setters and flush() call ensureLoaded() first, so no start-up call is needed. Setters change
 * memory only; flush() writes the whole map back. The bool, int and float getters convert among
 * those three types, and a getter returns the caller's default for an absent key or a type it
 * cannot convert.
 */
#include "engine/user_default.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/file_utils.h"
#include "engine/log.h"

namespace eng {

using nlohmann::json;

UserDefault& UserDefault::instance() {
  static UserDefault ud;
  return ud;
}

std::string UserDefault::filePath() const {
  return FileUtils::instance().getWritablePath() + FILE_NAME;
}

void UserDefault::reload() {
  // Values set since the last flush are lost here.
  values_.clear();
  loaded_ = false;
  writeFailureWarned_ = false;
  ensureLoaded();
}

void UserDefault::ensureLoaded() {
  if (loaded_) return;
  // Set before reading, so a missing or corrupt file is tried once and not on each access, until
  // reload() clears the flag.
  loaded_ = true;
  const std::string path = filePath();
  auto text = FileUtils::readFile(path);
  if (!text) return;  // first start: nothing saved yet

  json doc = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error gives a discarded value. Valid JSON that is not an object,
  // such as [1], counts as corrupt too.
  if (doc.is_discarded() || !doc.is_object()) {
    // Keep the bad bytes for whoever wants to look at them; the next flush writes a good file.
    const std::string aside = path + ".corrupt";
    if (std::rename(path.c_str(), aside.c_str()) == 0)
      logWarning("user defaults file " + path + " is corrupt; starting from defaults, kept as " +
                 aside);
    else
      logWarning("user defaults file " + path + " is corrupt; starting from defaults (cannot " +
                 "keep it aside: " + std::strerror(errno) + ")");
    return;
  }
  for (const auto& [key, v] : doc.items()) {
    if (v.is_boolean())
      values_[key] = v.get<bool>();
    else if (v.is_number_integer()) {
      // Hand-edited numbers beyond int are read as the nearest int rather than wrapped.
      const long long n = v.is_number_unsigned() ? (long long)std::min<uint64_t>(
                                                       v.get<uint64_t>(), uint64_t(LLONG_MAX))
                                                 : v.get<long long>();
      // For example, 3000000000 becomes 2147483647. Unsigned values are capped first because the
      // cast alone would turn 18446744073709551615 into -1.
      values_[key] = int(std::clamp<long long>(n, INT_MIN, INT_MAX));
    } else if (v.is_number_float())
      values_[key] = float(v.get<double>());
    else if (v.is_string())
      values_[key] = v.get<std::string>();
    // Arrays, objects and null are not ours: ignored, and dropped at the next flush.
  }
}

bool UserDefault::getBoolForKey(const std::string& key, bool def) {
  ensureLoaded();
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* b = std::get_if<bool>(&it->second)) return *b;
  if (auto* i = std::get_if<int>(&it->second)) return *i != 0;
  if (auto* f = std::get_if<float>(&it->second)) return *f != 0;
  return def;
}

int UserDefault::getIntegerForKey(const std::string& key, int def) {
  ensureLoaded();
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  if (auto* b = std::get_if<bool>(&it->second)) return *b ? 1 : 0;
  if (auto* f = std::get_if<float>(&it->second)) {
    if (!std::isfinite(*f)) return def;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. The limits are compared as double,
    // which holds INT_MAX exactly, while float would round it up past the int range.
    return int(std::clamp<double>(std::trunc(*f), INT_MIN, INT_MAX));
  }
  return def;
}

float UserDefault::getFloatForKey(const std::string& key, float def) {
  ensureLoaded();
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  // A float has 24 bits of precision, so large ints can round: 16777217 comes back as 16777216.
  if (auto* i = std::get_if<int>(&it->second)) return float(*i);
  if (auto* b = std::get_if<bool>(&it->second)) return *b ? 1.f : 0.f;
  return def;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& def) {
  ensureLoaded();
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  // No conversion here: a stored int 5 gives the default, not "5".
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return def;
}

void UserDefault::setBoolForKey(const std::string& key, bool v) {
  ensureLoaded();
  // The new value replaces the old one whatever its type, so the last setter decides how the key
  // is saved.
  values_[key] = v;
}

void UserDefault::setIntegerForKey(const std::string& key, int v) {
  ensureLoaded();
  values_[key] = v;
}

void UserDefault::setFloatForKey(const std::string& key, float v) {
  ensureLoaded();
  values_[key] = v;
}

void UserDefault::setStringForKey(const std::string& key, const std::string& v) {
  ensureLoaded();
  values_[key] = v;
}

bool UserDefault::flush() {
  // Without this, a flush before any other access would overwrite the saved file with an empty
  // object.
  ensureLoaded();
  json doc = json::object();
  for (const auto& [key, v] : values_) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, float>) {
            // JSON has no NaN or infinity; they read back as the key's default.
            if (std::isfinite(x))
              doc[key] = double(x);
            else
              doc[key] = nullptr;
          } else {
            // Bools, ints and strings keep their own JSON form, so they load back as the same
            // type.
            doc[key] = x;
          }
        },
        v);
  }
  // Bytes that are not UTF-8 become U+FFFD instead of aborting the whole save.
  const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  const std::string path = filePath();
  if (!FileUtils::writeFileAtomically(path, text)) {
    if (!writeFailureWarned_)
      logWarning("cannot save user defaults to " + path + ": " + std::strerror(errno) +
                 "; the values are kept in memory");
    writeFailureWarned_ = true;
    return false;
  }
  writeFailureWarned_ = false;
  return true;
}

}  // namespace eng
