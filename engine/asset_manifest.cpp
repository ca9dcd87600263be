/*
 * Turns asset manifest text into entries that can be looked up by file name, and writes them back
 * out as text. Parsing splits a line at raw tabs first and undoes the escapes field by field
 * afterwards, so a tab written as an escape inside a name cannot be taken for a separator. A line
 * is either accepted whole and handed to add, or reported and dropped. add fills the entry list
 * and the name index together, and the index holds positions in that list.
 */
#include "engine/asset_manifest.h"

#include <charconv>

#include "engine/file_utils.h"
#include "engine/log.h"

namespace eng {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The whole text must be one number that is not negative: from_chars takes no leading space or
// plus sign, the pointer check refuses trailing text such as "12px", and a number too large for
// int comes back as an error.
bool parseDimension(std::string_view s, float& out) {
  int v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size() || v < 0) return false;
  out = float(v);
  return true;
}

// "WxH" in whole pixels, or "-" for none.
bool parseSize(const std::string& s, Size& out) {
  out = Size();
  if (s == "-" || s.empty()) return true;
  const size_t x = s.find('x');
  if (x == std::string::npos) return false;
  return parseDimension(std::string_view(s).substr(0, x), out.width) &&
         parseDimension(std::string_view(s).substr(x + 1), out.height);
}

}  // namespace

std::string escapeName(const std::string& raw) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(raw.size());
  // The byte must be unsigned: 0xE9 as a signed char would be negative, and the shift below would
  // give a negative index. It comes out as \xe9, from 14 and 9.
  for (unsigned char c : raw) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

std::optional<std::string> unescapeName(const std::string& escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 < escaped.size() && escaped[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    // Needs two characters after the x, so an escape cut off by the end of the name falls through
    // to nullopt.
    if (i + 3 < escaped.size() && escaped[i + 1] == 'x') {
      const int hi = hexDigit(escaped[i + 2]), lo = hexDigit(escaped[i + 3]);
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 3;
        continue;
      }
    }
    return std::nullopt;
  }
  return out;
}

AssetManifest AssetManifest::parse(const std::string& text) {
  AssetManifest m;
  size_t start = 0, lineNo = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a literal CR is escaped
    if (line.empty() || line[0] == '#') continue;

    const auto bad = [&](const std::string& why) {
      logWarning("asset manifest line " + std::to_string(lineNo) + " skipped: " + why);
    };
    const std::vector<std::string> f = splitTabs(line);
    if (f.size() < 2 || f.size() > 4) {
      bad("expected folder, file, size, kind separated by tabs");
      continue;
    }
    auto folder = unescapeName(f[0]);
    auto file = unescapeName(f[1]);
    // The bare dash is tested before unescaping; a missing fourth field and a dash both give an
    // empty kind.
    auto kind = f.size() > 3 && f[3] != "-" ? unescapeName(f[3]) : std::optional<std::string>("");
    if (!folder || !file || !kind) {
      bad("bad escape");
      continue;
    }
    if (file->empty()) {
      bad("no file name");
      continue;
    }
    ManifestEntry e{*folder, *file, *kind, Size()};
    if (f.size() > 2 && !parseSize(f[2], e.size)) {
      bad("size is not WxH or -");
      continue;
    }
    m.add(e);
  }
  return m;
}

std::optional<AssetManifest> AssetManifest::load(const std::string& path) {
  auto text = FileUtils::readFile(path);
  if (!text) return std::nullopt;
  return parse(*text);
}

// The pointer goes into entries_, so a later add may leave it dangling when the vector grows.
const ManifestEntry* AssetManifest::find(const std::string& file) const {
  auto it = byFile_.find(file);
  return it == byFile_.end() ? nullptr : &entries_[it->second];
}

std::string AssetManifest::serialize() const {
  std::string out;
  for (const ManifestEntry& e : entries_) {
    out += escapeName(e.folder);
    out += '\t';
    out += escapeName(e.file);
    out += '\t';
    // One positive side is enough to write both, so 0x64 survives while 0x0 comes back as a dash.
    if (e.size.width > 0 || e.size.height > 0)
      out += std::to_string(int(e.size.width)) + "x" + std::to_string(int(e.size.height));
    else
      out += '-';
    out += '\t';
    out += e.kind.empty() ? "-" : escapeName(e.kind);
    out += '\n';
  }
  return out;
}

void AssetManifest::add(const ManifestEntry& e) {
  // The first entry of a file name wins lookups, as the first search path wins on disk.
  byFile_.emplace(e.file, entries_.size());
  // Appended after the index is filled, which relies on size() still being this entry's position.
  // A duplicate name stays in the list and is serialized too.
  entries_.push_back(e);
}

}  // namespace eng
