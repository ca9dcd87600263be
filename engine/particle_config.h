// ParticleConfig: a particle description plist (the particle-designer keys) read into plain
// values. Angles in degrees (counter-clockwise from +x, y up), times in seconds, sizes and
// distances in engine units, colours 0..1. Every value is finite and clamped to a sane range.
#pragma once

#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/renderer.h"

namespace eng {

struct ParticleConfig {
  enum class Emitter { Gravity = 0, Radius = 1 };
  // Free: particles stay where they were emitted; Relative and Grouped: they move with the
  // emitter.
  enum class PositionType { Free = 0, Relative = 1, Grouped = 2 };
  static constexpr int kMaxParticles = 5000;

  Emitter emitter = Emitter::Gravity;
  PositionType positionType = PositionType::Free;
  int maxParticles = 0;
  float duration = -1;     // -1 = endless
  float emissionRate = 0;  // particles per second; maxParticles / life unless given
  float life = 0, lifeVar = 0;
  float angle = 0, angleVar = 0;
  Vec2 sourcePosVar;
  float startSize = 0, startSizeVar = 0;
  float endSize = -1, endSizeVar = 0;  // endSize -1 = same as the start size
  float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;  // clockwise degrees
  Color4F startColor, startColorVar{0, 0, 0, 0}, endColor, endColorVar{0, 0, 0, 0};
  // gravity mode
  Vec2 gravity;
  float speed = 0, speedVar = 0;
  float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
  // radius mode: the radius goes from maxRadius to minRadius over a particle's life
  float maxRadius = 0, maxRadiusVar = 0, minRadius = 0, minRadiusVar = 0;
  float rotatePerSecond = 0, rotatePerSecondVar = 0;  // degrees per second

  int blendSource = 770, blendDestination = 771;  // GL blend factor numbers
  std::string textureFileName;
  std::string textureImage;  // embedded picture, decompressed (PNG bytes); "" when none

  // Additive when the destination factor is ONE and the source is SRC_ALPHA or ONE.
  BlendMode blendMode() const;
};

// False with `error` set when the text is not a plist dictionary of a particle description.
// An embedded picture that cannot be decoded is dropped (textureImage stays "") and noted in
// `warning`; the rest of the description is still used.
bool parseParticleConfig(std::string_view xml, ParticleConfig& out, std::string& error,
                         std::string* warning = nullptr);

// zlib or gzip stream (detected from its header) to bytes, at most `limit` bytes out.
bool inflateBytes(std::string_view in, std::string& out, size_t limit);

}  // namespace eng
