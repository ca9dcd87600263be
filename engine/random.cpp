#include "engine/random.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace eng {

namespace {

uint32_t osSeed() {
  try {
    std::random_device rd;
    return rd();
  } catch (...) {
    // No entropy source: the clock still varies from run to run.
    return uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

}  // namespace

std::mt19937& randomEngine() {
  static std::mt19937 engine(osSeed());
  return engine;
}

std::mt19937& artRandomEngine() {
  static std::mt19937 engine(osSeed());
  return engine;
}

void seedRandom(uint32_t seed) { randomEngine().seed(seed); }

void seedArtRandom(uint32_t seed) { artRandomEngine().seed(seed); }

int randomInt(int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);  // the distribution is undefined for a reversed range
  return std::uniform_int_distribution<int>(lo, hi)(randomEngine());
}

float randomReal(float lo, float hi) {
  // One 32-bit draw scaled in double; the float rounding of lo + span * u can reach hi, which
  // the half-open range excludes.
  const double u = double(randomEngine()()) * (1.0 / 4294967296.0);
  const float r = float(double(lo) + (double(hi) - double(lo)) * u);
  if (lo < hi && r >= hi) return std::nextafter(hi, lo);
  return r;
}

}  // namespace eng
