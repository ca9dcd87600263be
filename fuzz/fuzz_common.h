// Shared by the fuzz targets: reading a fixture once, and a check that stops the run.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/math.h"

namespace fuzz {

inline std::string fixture(const char* relative) {
  std::ifstream in(std::string(TINDALO_FIXTURES) + "/" + relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (s.str().empty()) {
    std::fprintf(stderr, "fixture %s missing\n", relative);
    std::abort();
  }
  return s.str();
}

// A parser that accepts its input must hand back usable values.
inline void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

inline bool finite(eng::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace fuzz
