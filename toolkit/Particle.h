// Celebration layer (z-order 100): bursts and praise when something is achieved.
#pragma once

#include <string>

#include "engine/node.h"

class Particle : public eng::Layer {
 public:
  static Particle* create();
  bool init() override;

  // Each call keeps its own point; the remembered point is updated too.
  void showParticle(eng::Vec2 point, bool levelComplete, float delay);
  void levelCompleteParticle();
  void eventCompleteParticle();
  void appreciationSound();
  void ParticleSoundFunc();
  void showSingleParticle(const std::string& file, eng::Vec2 point, float seconds, float scale);
  eng::Vec2 rememberedPoint() const { return point_; }

 private:
  void levelCompleteAt(eng::Vec2 p);
  void eventCompleteAt(eng::Vec2 p);
  eng::Vec2 point_;
};
