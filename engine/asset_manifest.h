// The asset manifest: one line per asset, tab separated: folder, file, size (WxH or -),
// kind. Bytes that are not printable ASCII, tabs and backslashes are written as \xHH (and
// "\\"), so names with spaces and control bytes survive. Size and kind may be "-" (none);
// lines starting with '#' are comments.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

struct ManifestEntry {
  std::string folder, file, kind;
  Size size;  // 0 x 0 when not given
};

std::string escapeName(const std::string& raw);
std::optional<std::string> unescapeName(const std::string& escaped);

class AssetManifest {
 public:
  // Bad lines are skipped with a warning; never fails.
  static AssetManifest parse(const std::string& text);
  static std::optional<AssetManifest> load(const std::string& path);
  const std::vector<ManifestEntry>& entries() const { return entries_; }
  const ManifestEntry* find(const std::string& file) const;
  std::string serialize() const;
  void add(const ManifestEntry& e);

 private:
  std::vector<ManifestEntry> entries_;
  std::map<std::string, size_t> byFile_;
};

}  // namespace eng
