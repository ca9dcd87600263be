#pragma once

#include "app/game_layer.h"
#include "engine/button.h"
#include "engine/scroll_view.h"

class LevelScreen : public GameLayer {
 public:
  static eng::Scene* createScene();  // a scene named "LevelScreen" holding one LevelScreen
  bool init() override;

  void AnimateBtns();  // every 0.5 s: one idle effect on a button not already wiggling
  static constexpr int kIdleTag = 256908;
  // Grid position (1..35) to game number; position 36 holds 36, never shown.
  static const int kGridOrder[37];
  static eng::Vec2 gridPosition(int index);  // inner-area centre of grid position index

  eng::ScrollView* scrollView() const { return scroll_; }
  eng::Button* button(int index) const {
    return index >= 1 && index <= 35 ? buttons_[index] : nullptr;
  }

 private:
  void onButtonPressed(eng::Button* button, int index);

  eng::Sprite* background_ = nullptr;
  eng::Node* drawNode_ = nullptr;
  eng::Sprite* title_ = nullptr;
  eng::ScrollView* scroll_ = nullptr;
  eng::Button* buttons_[36] = {};  // by grid position, from 1
  float selectedButtonY_ = 0;
};
