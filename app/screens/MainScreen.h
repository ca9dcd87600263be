#pragma once

#include "app/game_layer.h"

class MainScreen : public GameLayer {
 public:
  static eng::Scene* createScene();  // a scene named "MainScreen" holding one MainScreen
  bool init() override;
};
