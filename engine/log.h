// Warnings from the engine: one line each on stderr, also kept for tests. The game itself
// writes only its start-up line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

void logWarning(const std::string& message);  // "warning: <message>"
void logInfo(const std::string& tag, const std::string& message);
// Tests read and clear what was warned.
const std::vector<std::string>& warnings();
void clearWarnings();
void setWarningsQuiet(bool quiet);  // keep them but do not print (fuzzing, benchmarks)

}  // namespace eng
