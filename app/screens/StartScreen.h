#pragma once

#include "app/game_layer.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"

class StartScreen : public GameLayer {
 public:
  static eng::Scene* createScene();  // a scene named "StartScreen" holding one StartScreen
  bool init() override;

  void RedirectToMs();  // the title screen, through a 0.1 s fade

 private:
  float loadingTime_ = 5.0f;  // seconds
  eng::Sprite* background_ = nullptr;
  eng::ProgressTimer* rainbow_ = nullptr;
  eng::Sprite* barBack_ = nullptr;
  eng::ProgressTimer* barFront_ = nullptr;
  eng::Sprite* caption_ = nullptr;
  eng::Sprite* unicorn_ = nullptr;
};
