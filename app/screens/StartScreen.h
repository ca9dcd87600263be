#pragma once

#include "app/game_layer.h"

class StartScreen : public GameLayer {
 public:
  static eng::Scene* createScene();  // a scene named "StartScreen" holding one StartScreen
  bool init() override;
};
