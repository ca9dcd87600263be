// ParticleSystem: created from a particle description plist (gravity and radius modes,
// duration, position type, named or embedded texture). Particles draw their random numbers
// from the art generator. A corrupt or missing file gives an empty system and a warning.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"

namespace eng {

class Texture;
struct ParticleConfig;  // parsed description (particle_config.h)

class ParticleSystem : public Node {
 public:
  static constexpr float DURATION_INFINITY = -1;
  static ParticleSystem* create(const std::string& plistFile);
  bool init(const std::string& plistFile);
  ~ParticleSystem() override;

  void start();      // emission restarts its clock
  void stop();       // emission ends; live particles finish
  void resetSystem() { start(); }
  void stopSystem() { stop(); }
  bool isActive() const { return active_; }
  void setDuration(float seconds);  // -1 = endless
  float getDuration() const;
  size_t getParticleCount() const { return count_; }
  // Removes itself from its parent once emission has ended and the last particle died.
  void setAutoRemoveOnFinish(bool v) { autoRemove_ = v; }
  bool isAutoRemoveOnFinish() const { return autoRemove_; }
  const std::string& getFileName() const { return file_; }
  bool isEmpty() const;  // loaded nothing

  void update(float dt) override;
  void onEnter() override;
  void draw(Renderer& renderer, const VisitState& self) override;
  const char* typeName() const override { return "ParticleSystem"; }

 private:
  struct Particle;
  std::string file_;
  std::shared_ptr<ParticleConfig> config_;
  std::vector<Particle>* particles_ = nullptr;
  size_t count_ = 0;
  Texture* texture_ = nullptr;
  bool active_ = true;
  bool autoRemove_ = false;
  float elapsed_ = 0, emitCounter_ = 0, duration_ = -1;
};

}  // namespace eng
