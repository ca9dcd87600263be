/*
 * Plays celebration bursts together with their sounds. showParticle remembers the point and, at
 * once or after a delay, runs either the level or the event variant there; the two parameterless
 * variants repeat the effect at the remembered point. Both add a self-removing particle system to
 * this layer and play a random burst sound, and the event variant may add spoken praise half a
 * second later.
 */
#include "toolkit/Particle.h"

#include <optional>

#include "engine/actions.h"
#include "engine/audio_engine.h"
#include "engine/particle_system.h"
#include "engine/random.h"

namespace {

void playNumbered(const char* prefix, int n) {
  eng::AudioEngine::instance().playEffect(prefix + std::to_string(n) + ".mp3");
}

// "Star" becomes "Star.plist"; a name already containing ".plist" is left alone.
std::string plistName(const std::string& name) {
  return name.find(".plist") != std::string::npos ? name : name + ".plist";
}

// Fire-and-forget: the burst removes itself once its last particle has died.
// Without seconds the description's own duration holds.
void addBurst(eng::Node* parent, const std::string& file, eng::Vec2 point, float scale = 1,
              std::optional<float> seconds = std::nullopt) {
  eng::ParticleSystem* ps = eng::ParticleSystem::create(plistName(file));
  // A description that fails to load just gives no burst; the callers' sounds still play.
  if (!ps) return;
  ps->setPosition(point);
  ps->setScale(scale);
  if (seconds) ps->setDuration(*seconds);
  ps->setAutoRemoveOnFinish(true);
  parent->addChild(ps);
}

}  // namespace

Particle* Particle::create() { return eng::createAutoreleased<Particle>(); }

bool Particle::init() { return eng::Layer::init(); }

// A burst waiting for its delay keeps the point it was asked for, so a second call in the
// meantime does not move it.
void Particle::showParticle(eng::Vec2 point, bool levelComplete, float delay) {
  // Updated at once, even while the burst itself still waits for its delay.
  point_ = point;
  auto burst = eng::CallFunc::create([this, point, levelComplete] {
    if (levelComplete)
      levelCompleteAt(point);
    else
      eventCompleteAt(point);
  });
  if (delay > 0)
    runAction(eng::Sequence::create({eng::DelayTime::create(delay), burst}));
  else
    runAction(burst);
}

void Particle::levelCompleteParticle() { levelCompleteAt(point_); }

void Particle::eventCompleteParticle() { eventCompleteAt(point_); }

void Particle::levelCompleteAt(eng::Vec2 p) {
  addBurst(this, "LevelCompleteParticle.plist", p);
  ParticleSoundFunc();
}

void Particle::eventCompleteAt(eng::Vec2 p) {
  addBurst(this, "EventCompleteParticle.plist", p);
  ParticleSoundFunc();
  // The praise waits as an action on this layer, so stopping the layer's actions cancels it.
  runAction(eng::Sequence::create(
      {eng::DelayTime::create(0.5), eng::CallFunc::create([this] { appreciationSound(); })}));
}

void Particle::appreciationSound() {
  const int n = eng::randomInt(1, 12);
  // Numbers above 8 stay silent, so praise does not follow every event: 3 plays
  // "Appritiation_3.mp3", 10 plays nothing.
  if (n <= 8) playNumbered("Appritiation_", n);
}

void Particle::ParticleSoundFunc() { playNumbered("particles_", eng::randomInt(1, 8)); }

void Particle::showSingleParticle(const std::string& file, eng::Vec2 point, float seconds,
                                  float scale) {
  // Plays no sound and leaves the remembered point alone. The given seconds always replace the
  // file's own duration, even when zero.
  addBurst(this, file, point, scale, seconds);
}
