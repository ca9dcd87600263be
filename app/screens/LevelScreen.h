#pragma once

#include "app/game_layer.h"

class LevelScreen : public GameLayer {
 public:
  static eng::Scene* createScene();  // a scene named "LevelScreen" holding one LevelScreen
  bool init() override;
};
