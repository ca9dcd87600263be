// Particle description plists: the XML plist reader, the particle description on top of
// it, and the base64 and inflate steps of an embedded picture.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/particle_config.h"
#include "engine/plist.h"
#include "fuzz_common.h"

namespace {

// Visits the whole tree, dictionary entries and array items alike, with the root at depth 1. The
// numeric conversion is called on each value for its side of the test alone; its result is
// dropped.
void walk(const eng::PlistValue& v, int depth) {
  fuzz::require(depth <= eng::PlistValue::kMaxDepth + 1, "plist deeper than its limit");
  (void)v.asNumber(0);
  for (const auto& [key, value] : v.entries()) walk(value, depth + 1);
  for (const auto& item : v.items()) walk(item, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (auto root = eng::parsePlist(text, &error)) walk(*root, 1);

  // The same bytes go to the particle parser whether or not the plist reader accepted them.
  eng::ParticleConfig c;
  std::string warning;
  if (eng::parseParticleConfig(text, c, error, &warning)) {
    fuzz::require(c.maxParticles >= 0 && c.maxParticles <= eng::ParticleConfig::kMaxParticles,
                  "maxParticles out of range");
    // NaN fails both comparisons, so this also catches a duration that is not a number.
    fuzz::require(c.duration == -1 || c.duration >= 0, "duration neither endless nor >= 0");
    for (float f : {c.life, c.lifeVar, c.emissionRate, c.angle, c.startSize, c.endSize, c.speed,
                    c.maxRadius, c.minRadius, c.rotatePerSecond, c.gravity.x, c.gravity.y})
      fuzz::require(std::isfinite(f), "non-finite description value");
    fuzz::require(c.life >= 0 && c.emissionRate >= 0, "negative life or rate");
  }

  std::string bytes;
  (void)eng::decodeBase64(text, bytes);
  (void)eng::inflateBytes(text, bytes, 1 << 20);
  // The bound equals the limit given to inflateBytes, 1,048,576 bytes.
  fuzz::require(bytes.size() <= (1 << 20), "inflate beyond its limit");
  return 0;
}
