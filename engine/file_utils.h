// FileUtils: bare file names are found through an ordered list of folders below the
// resource root; the writable path is a per-user data folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class FileUtils {
 public:
  static FileUtils& instance();

  void setResourceRoot(const std::string& dir);  // the asset pack's folder
  const std::string& getResourceRoot() const { return root_; }
  // Entries are folders relative to the root (or absolute); the root itself is searched
  // last when no entry is "". Order is search order.
  void setSearchPaths(const std::vector<std::string>& paths);
  const std::vector<std::string>& getSearchPaths() const { return paths_; }
  void addSearchPath(const std::string& path);
  // Full path of the first match, or "" when not found. Names with a folder or an
  // absolute path are tried as given first. Lookups are cached until the paths change.
  std::string fullPathForFilename(const std::string& name) const;
  bool isFileExist(const std::string& name) const;
  std::optional<std::string> getStringFromFile(const std::string& name) const;

  // Per-user data folder, created on first use, ending in "/". $TINDALO_WRITABLE_PATH
  // overrides it; else $XDG_DATA_HOME/tindalo/ or ~/.local/share/tindalo/.
  std::string getWritablePath() const;
  void setWritablePath(const std::string& dir);
  // Temp file + fsync + rename in the same folder; false (and the old file kept) on failure.
  static bool writeFileAtomically(const std::string& path, const std::string& data);
  static std::optional<std::string> readFile(const std::string& path);

  // Tests: called before each step of writeFileAtomically (Write: before each byte, with the
  // bytes written so far); returning false fails that step as a full disk would. Null: off.
  enum class WriteStep { Open, Write, Sync, Rename };
  static void setWriteHookForTests(std::function<bool(WriteStep, size_t)> hook);

 private:
  std::string root_ = ".";
  std::vector<std::string> paths_;
  mutable std::string writable_;
  mutable std::unordered_map<std::string, std::string> cache_;  // name -> full path, hits only
};

}  // namespace eng
