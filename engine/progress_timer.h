// ProgressTimer: shows part of a sprite. Bar: grows from the midpoint along the change rate
// axes. Radial: a sweep around the midpoint, clockwise or not. The percentage is clamped to
// [0, 100] and read back exactly as stored.
#pragma once

#include <string>

#include "engine/node.h"

namespace eng {

class Sprite;

enum class ProgressType { Radial, Bar };

class ProgressTimer : public Node {
 public:
  static ProgressTimer* create(Sprite* sprite);  // retains the sprite (not a child)
  bool init(Sprite* sprite);
  ~ProgressTimer() override;

  void setType(ProgressType t);
  ProgressType getType() const { return type_; }
  void setPercentage(float p);  // clamped to [0, 100]; NaN reads as 0
  float getPercentage() const { return percent_; }
  void setMidpoint(const Vec2& m);  // 0..1 in the sprite
  const Vec2& getMidpoint() const { return midpoint_; }
  void setBarChangeRate(const Vec2& r);  // (1, 0) horizontal, (0, 1) vertical
  const Vec2& getBarChangeRate() const { return changeRate_; }
  void setReverseDirection(bool r);  // radial: counter-clockwise when true
  bool isReverseDirection() const { return reverse_; }
  Sprite* getSprite() const { return sprite_; }

  void draw(Renderer& renderer, const VisitState& self) override;
  void visit(Renderer& renderer, const VisitState& parent) override;  // follows the sprite's size
  const char* typeName() const override { return "ProgressTimer"; }

 private:
  void syncSize();  // content size = the sprite's
  Sprite* sprite_ = nullptr;
  ProgressType type_ = ProgressType::Radial;
  float percent_ = 0;
  Vec2 midpoint_{0.5f, 0.5f};
  Vec2 changeRate_{1, 1};
  bool reverse_ = false;
};

}  // namespace eng
