// UserDefault: typed settings in one JSON file in the writable path. flush() writes
// atomically (temp file + fsync + rename), so an interrupted flush leaves the old or the new
// file whole. A corrupt file: start from defaults, keep it aside as <name>.corrupt, warn.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace eng {

class UserDefault {
 public:
  static UserDefault& instance();
  static constexpr const char* FILE_NAME = "UserDefault.json";

  bool getBoolForKey(const std::string& key, bool def = false);
  int getIntegerForKey(const std::string& key, int def = 0);
  float getFloatForKey(const std::string& key, float def = 0);
  std::string getStringForKey(const std::string& key, const std::string& def = "");
  void setBoolForKey(const std::string& key, bool v);
  void setIntegerForKey(const std::string& key, int v);
  void setFloatForKey(const std::string& key, float v);
  void setStringForKey(const std::string& key, const std::string& v);
  // False when the write failed: the values stay in memory, the old file stays whole, and
  // one warning is printed until a flush succeeds again.
  bool flush();

  std::string filePath() const;
  // Forget the in-memory values and read the file again (tests, a new writable path).
  void reload();

 private:
  void ensureLoaded();
  using Value = std::variant<bool, int, float, std::string>;
  std::map<std::string, Value> values_;
  bool loaded_ = false;
  bool writeFailureWarned_ = false;
};

}  // namespace eng
