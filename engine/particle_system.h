// ParticleSystem: created from a particle description plist (gravity and radius modes,
// duration, position type, named or embedded texture). Particles draw their random numbers
// from the art generator. A corrupt or missing file gives an empty system and a warning.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/renderer.h"

namespace eng {

class Texture;
struct ParticleConfig;  // parsed description (particle_config.h)

class ParticleSystem : public Node {
 public:
  static constexpr float DURATION_INFINITY = -1;
  // Free: particles stay in the world where they were emitted. Relative: they stay in the
  // parent's space, so moving the emitter does not drag them but moving its parent does.
  // Grouped: they move with the emitter.
  enum class PositionType { Free = 0, Relative = 1, Grouped = 2 };

  static ParticleSystem* create(const std::string& plistFile);
  bool init(const std::string& plistFile);
  ~ParticleSystem() override;

  void start();  // emission restarts its clock; live particles are dropped
  void stop();   // emission ends; live particles finish
  void resetSystem() { start(); }
  void stopSystem() { stop(); }
  bool isActive() const { return active_; }
  void setDuration(float seconds);  // -1 (or any negative) = endless
  float getDuration() const;
  size_t getParticleCount() const { return particles_.size(); }
  // Removes itself from its parent once emission has ended and the last particle died.
  void setAutoRemoveOnFinish(bool v) { autoRemove_ = v; }
  bool isAutoRemoveOnFinish() const { return autoRemove_; }
  const std::string& getFileName() const { return file_; }
  bool isEmpty() const;  // loaded nothing
  // Emission is over and no particle is alive.
  bool isFinished() const { return !active_ && particles_.empty(); }

  void setPositionType(PositionType t) { positionType_ = t; }
  PositionType getPositionType() const { return positionType_; }
  const ParticleConfig* getConfig() const { return config_.get(); }  // null when empty
  Texture* getTexture() const { return texture_.get(); }

  void update(float dt) override;
  void onEnter() override;
  void draw(Renderer& renderer, const VisitState& self) override;
  const char* typeName() const override { return "ParticleSystem"; }

  // Particle state, engine units and degrees. `pos` is relative to the emitter.
  struct Particle;
  const std::vector<Particle>& getParticles() const { return particles_; }

  struct Particle {
    Vec2 pos, origin;  // origin: emission point (world for Free, parent space for Relative)
    Color4F color, deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;  // clockwise degrees
    float timeToLive = 0;
    // gravity mode
    Vec2 dir;
    float radialAccel = 0, tangentialAccel = 0;
    // radius mode
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radians
  };

 private:
  void emitOne();
  void stepParticles(float dt);

  std::string file_;
  std::shared_ptr<const ParticleConfig> config_;
  std::vector<Particle> particles_;
  RefPtr<Texture> texture_;
  PositionType positionType_ = PositionType::Free;
  bool active_ = true;
  bool autoRemove_ = false;
  float elapsed_ = 0, emitCounter_ = 0, duration_ = -1;
  std::vector<Vertex> vertices_;  // reused between frames
  std::vector<int> indices_;
};

}  // namespace eng
