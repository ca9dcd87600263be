/*
 * Declares the title screen, a GameLayer whose pictures and skeleton animation are kept as raw
 * pointers that start out null. The read-only accessors expose three of them to other code.
 */
#pragma once

#include "app/game_layer.h"
#include "engine/skeleton_animation.h"
#include "engine/sprite.h"

class MainScreen : public GameLayer {
 public:
  static eng::Scene* createScene();  // a scene named "MainScreen" holding one MainScreen
  bool init() override;

  void IdealEffectTitle();  // every 4 s from 3.5 s: the title letters and words pulse
  void onTouchBegan(eng::Vec2 p) override;

  // Null until the member is assigned, so check the result.
  eng::Sprite* playButton() const { return playButton_; }
  eng::Sprite* fingerprint() const { return fingerprint_; }
  eng::SkeletonAnimation* unicorn() const { return unicorn_; }

 private:
  eng::Sprite* background_ = nullptr;
  // Each size is one above the highest number used: clouds_[2] needs three slots.
  eng::Sprite* clouds_[3] = {};      // 1 and 2
  eng::Sprite* decoration_[7] = {};  // 1 to 6
  eng::Sprite* letters_[8] = {};     // 1 to 7
  eng::Vec2 letterRest_[8];
  eng::Sprite* titleTindalo_ = nullptr;
  eng::Sprite* titlePhone_ = nullptr;
  eng::Sprite* rainbow_ = nullptr;
  eng::Sprite* sunRays_ = nullptr;
  eng::Sprite* glitter_ = nullptr;
  eng::SkeletonAnimation* unicorn_ = nullptr;
  eng::Sprite* playButton_ = nullptr;
  eng::Sprite* fingerprint_ = nullptr;
  eng::Sprite* tapSign_ = nullptr;
};
