/*
 * Finds files by name through an ordered list of folders, and replaces a file's contents through a
 * temporary copy that is renamed over it. Lookups pass through fullPathForFilename, which
 * remembers hits in cache_; changing the root or the search paths empties that cache, since its
 * answers depend on both. Writing does not use the search paths: callers give writeFileAtomically
 * a full or relative path, for instance one built on getWritablePath.
 */
#include "engine/file_utils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace eng {

namespace fs = std::filesystem;

namespace {

// Built on first use and returned by reference, so the setter can replace it. An empty function
// means no hook.
std::function<bool(FileUtils::WriteStep, size_t)>& writeHook() {
  static std::function<bool(FileUtils::WriteStep, size_t)> hook;
  return hook;
}

// The error_code overload turns a failed check, such as an unreadable folder, into false instead
// of an exception. Folders give false too.
bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

std::string withSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return withSlash(dir) + name;
}

std::string defaultWritablePath() {
  if (const char* p = std::getenv("TINDALO_WRITABLE_PATH"); p && *p) return p;
  // A relative XDG_DATA_HOME is ignored and the home folder is used instead.
  if (const char* p = std::getenv("XDG_DATA_HOME"); p && *p && p[0] == '/')
    return std::string(p) + "/tindalo";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // Without HOME, the user database supplies the folder.
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  if (home && *home) return std::string(home) + "/.local/share/tindalo";
  return "./tindalo-data";
}

// Writes all of data, a byte at a time while a test hook watches so it can stop anywhere.
bool writeAll(int fd, const std::string& data) {
  const auto& hook = writeHook();
  size_t done = 0;
  while (done < data.size()) {
    size_t want = data.size() - done;
    if (hook) {
      if (!hook(FileUtils::WriteStep::Write, done)) {
        errno = EIO;
        return false;
      }
      want = 1;
    }
    // write may take only part of the data: if 4 of 10 bytes go out, the next round asks for the
    // remaining 6 from offset 4.
    ssize_t n = ::write(fd, data.data() + done, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress would repeat the loop forever, so it counts as a full disk.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

bool hookAllows(FileUtils::WriteStep step, size_t bytes) {
  const auto& hook = writeHook();
  if (hook && !hook(step, bytes)) {
    errno = EIO;
    return false;
  }
  return true;
}

}  // namespace

FileUtils& FileUtils::instance() {
  static FileUtils fu;
  return fu;
}

void FileUtils::setResourceRoot(const std::string& dir) {
  root_ = dir.empty() ? "." : dir;
  cache_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
  paths_ = paths;
  cache_.clear();
}

void FileUtils::addSearchPath(const std::string& path) {
  paths_.push_back(path);
  cache_.clear();
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return "";
  // A cached path is checked again on each use; if the file is gone, the entry is dropped and the
  // search starts over.
  if (auto it = cache_.find(name); it != cache_.end()) {
    if (isRegularFile(it->second)) return it->second;
    cache_.erase(it);
  }
  std::string found;
  if (name.front() == '/') {
    if (isRegularFile(name)) found = name;
  } else {
    if (name.find('/') != std::string::npos && isRegularFile(name)) found = name;
    bool rootListed = false;
    for (const std::string& p : paths_) {
      if (!found.empty()) break;
      if (p.empty()) rootListed = true;
      // With root "res" and paths "hd" and "", the name "a.png" is tried as res/hd/a.png, then
      // res/a.png. The empty entry puts the root at that place in the order, so the fallback after
      // the loop is skipped.
      const std::string dir = p.empty() ? root_ : p.front() == '/' ? p : joinPath(root_, p);
      const std::string candidate = joinPath(dir, name);
      if (isRegularFile(candidate)) found = candidate;
    }
    if (found.empty() && !rootListed) {
      const std::string candidate = joinPath(root_, name);
      if (isRegularFile(candidate)) found = candidate;
    }
  }
  // Only hits are kept: a file written later (a save, a downloaded pack) must still be found.
  if (!found.empty()) cache_[name] = found;
  return found;
}

bool FileUtils::isFileExist(const std::string& name) const {
  return !fullPathForFilename(name).empty();
}

std::optional<std::string> FileUtils::getStringFromFile(const std::string& name) const {
  const std::string path = fullPathForFilename(name);
  if (path.empty()) return std::nullopt;
  return readFile(path);
}

std::string FileUtils::getWritablePath() const {
  // The default is worked out once and kept. Setting an empty path leaves writable_ empty, so the
  // next call here chooses the default again.
  if (writable_.empty()) writable_ = withSlash(defaultWritablePath());
  std::error_code ec;
  fs::create_directories(writable_, ec);  // a failure shows up when something is written
  return writable_;
}

void FileUtils::setWritablePath(const std::string& dir) { writable_ = withSlash(dir); }

void FileUtils::setWriteHookForTests(std::function<bool(WriteStep, size_t)> hook) {
  writeHook() = std::move(hook);
}

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& data) {
  if (path.empty()) return false;
  // A fixed temp name: a copy left by a crash is simply overwritten by the next write.
  const std::string tmp = path + ".tmp";
  if (!hookAllows(WriteStep::Open, 0)) return false;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data is synced before the rename, so after a crash the final name does not point to
  // contents that never reached the disk.
  bool ok = writeAll(fd, data) && hookAllows(WriteStep::Sync, data.size());
  while (ok && ::fsync(fd) != 0) {
    if (errno != EINTR) ok = false;
  }
  // Not retried on EINTR, because Linux has already freed the descriptor by then and another file
  // could have its number.
  if (::close(fd) != 0 && errno != EINTR) ok = false;
  if (ok)
    ok = hookAllows(WriteStep::Rename, data.size()) && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // unlink can change errno, so the cause of the failure is saved for the caller.
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return false;
  }
  // Makes the rename itself durable; some file systems cannot sync a folder, which is fine.
  std::string dir = fs::path(path).parent_path().string();
  // A bare file name has no parent part, which means the current folder.
  if (dir.empty()) dir = ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::optional<std::string> FileUtils::readFile(const std::string& path) {
  if (!isRegularFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only the input stream is tested: copying an empty file sets the fail bit on ss, yet the result
  // is rightly an empty string and not nullopt.
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

}  // namespace eng
