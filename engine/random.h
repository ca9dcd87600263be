// The one shared Mersenne Twister: seeded from the OS at start, tests seed it.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

std::mt19937& randomEngine();
void seedRandom(uint32_t seed);
int randomInt(int lo, int hi);         // uniform over the closed range [lo, hi]; lo > hi is swapped
float randomReal(float lo, float hi);  // uniform over [lo, hi)
// Separate generator for art (particles), so seeded game replays do not depend on it.
std::mt19937& artRandomEngine();
void seedArtRandom(uint32_t seed);  // screenshots that must match pixel for pixel

}  // namespace eng
