// Hint layer (z-order 90): pointing hand, pulsing ring, bobbing arrows and turning circles.
// Sprites are made once and parked far away when unused. Positions in design coordinates.
#pragma once

#include "engine/node.h"
#include "engine/sprite.h"

class Hint : public eng::Layer {
 public:
  static Hint* create();
  bool init() override;
  static constexpr int kMultiCount = 30;

  void pressHint(float delay, eng::Vec2 point);
  void OneWayHint(float delay, eng::Vec2 from, eng::Vec2 to);
  void TwoWayHint(float delay, eng::Vec2 a, eng::Vec2 b);
  void HideHandHint();
  void ShowRoundHint(float delay, eng::Vec2 point);
  void HideRoundHint();
  void ShowArrowHint(float delay, eng::Vec2 point);  // delay has no effect
  void HideArrowHint();
  void ShowMultiArrowHint(int index, eng::Vec2 point);
  void ShowMultiArrowHint(float delay, int index, eng::Vec2 point);
  void HideMultiArrowHint(int index);
  void HideAllMultiArrowHint();
  void ShowCircleHint(float delay, eng::Vec2 point);  // delay has no effect
  void HideCircleHint();
  void ShowMultiCircleHint(int index, eng::Vec2 point);
  void HideMultiCircleHint(int index);
  void HideAllMultiCircleHint();
  void HideallHint();

  eng::Sprite* hand() const { return hand_; }
  eng::Sprite* pressMark() const { return press_; }
  eng::Sprite* ring() const { return ring_; }
  eng::Sprite* arrow(int i) const { return arrows_[i]; }
  eng::Sprite* circle(int i) const { return circles_[i]; }

 private:
  eng::Sprite* ring_ = nullptr;
  eng::Sprite* hand_ = nullptr;
  eng::Sprite* press_ = nullptr;
  eng::Sprite* arrows_[31] = {};
  eng::Sprite* circles_[31] = {};
  float handScale_ = 0.7f;
};
