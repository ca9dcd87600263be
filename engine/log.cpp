/*
 * Appends warnings to one process-wide list and echoes them to stderr unless quiet is set, while
 * info lines are printed but not stored. The list grows until clearWarnings() is called.
 */
#include "engine/log.h"

#include <cstdio>

namespace eng {

namespace {

struct LogState {
  std::vector<std::string> warnings;
  bool quiet = false;
};

LogState& state() {
  // Built on first use, so warnings logged during static initialisation also work.
  static LogState s;
  return s;
}

}  // namespace

void logWarning(const std::string& message) {
  LogState& s = state();
  s.warnings.push_back(message);
  if (!s.quiet) {
    std::fprintf(stderr, "warning: %s\n", message.c_str());
    std::fflush(stderr);
  }
}

void logInfo(const std::string& tag, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", tag.c_str(), message.c_str());
  std::fflush(stderr);
}

const std::vector<std::string>& warnings() { return state().warnings; }

void clearWarnings() { state().warnings.clear(); }

void setWarningsQuiet(bool quiet) { state().quiet = quiet; }

}  // namespace eng
