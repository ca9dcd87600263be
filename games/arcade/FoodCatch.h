// Game 25: food falls from above the top edge and the child drags the character left and
// right to catch it; fifty catches complete the game. Design coordinates throughout.
#pragma once

#include "app/game_layer.h"
#include "engine/label.h"
#include "engine/sprite.h"

class FoodCatch : public GameLayer {
 public:
  static eng::Scene* createScene();  // a scene named "FoodCatch" holding one FoodCatch
  bool init() override;

  void SpawnFood();  // every 1.5 s once play has started: two foods unless 20 are counted
  void update(float dt) override;
  void onTouchBegan(eng::Vec2 p) override;
  void onTouchMoved(eng::Vec2 p) override;

  eng::Sprite* character() const { return character_; }
  eng::Sprite* foodInHand() const { return foodInHand_; }
  eng::Sprite* handOverlay() const { return handOverlay_; }
  eng::Label* scoreLabel() const { return scoreLabel_; }
  int caughtCount() const { return caught_; }
  int foodsOnScreen() const { return foodsOnScreen_; }
  bool isCompleted() const { return completed_; }
  bool hasStarted() const { return started_; }

 private:
  struct NodeRow;
  static const NodeRow kNodeTable[];

  void StartPlay();  // the start sequence; runs once
  void CatchFood(eng::Sprite* food);

  eng::Sprite* background_ = nullptr;
  eng::Sprite* clouds_[3] = {};  // 1 and 2
  eng::Sprite* character_ = nullptr;
  eng::Sprite* foodInHand_ = nullptr;
  eng::Sprite* handOverlay_ = nullptr;
  eng::Sprite* lifePanel_ = nullptr;
  eng::Sprite* heart1_ = nullptr;  // the hearts stay at scale 0
  eng::Sprite* heart2_ = nullptr;
  eng::Sprite* heart3_ = nullptr;
  eng::Sprite* scorePanel_ = nullptr;
  eng::Label* scoreLabel_ = nullptr;
  int caught_ = 0;
  int target_ = 50;
  int foodsOnScreen_ = 0;
  int maxFoodsOnScreen_ = 20;
  float fallSpeed_ = 200;  // design units per second
  bool completed_ = false;
  bool started_ = false;
};
