// Food catch: start with and without the hint popup, the drag track, catching, falling
// out, completion, and one whole game played with the finger.
#include <gtest/gtest.h>

#include <algorithm>

#include "games/arcade/FoodCatch.h"
#include "tests/app/app_session.h"

using apptest::AppSession;

namespace {

// Opens food catch as the level screen does; hint: the first-entry help flag.
FoodCatch* openGame(AppSession& a, bool hint) {
  whichMainLevelSelected = 3;
  whichPhoneLevelSelected = 25;
  isHintShow = hint ? 1 : 0;
  eng::Director::getInstance()->replaceScene(FoodCatch::createScene());
  a.s.frames(1);
  return a.layer<FoodCatch>();
}

std::vector<eng::Sprite*> foods(FoodCatch* g) {
  std::vector<eng::Sprite*> out;
  for (eng::Node* c : g->getChildren())
    if (c->getName() == "FOOD") out.push_back(static_cast<eng::Sprite*>(c));
  return out;
}

// Puts one food with its box centred `dy` above the character's centre.
eng::Sprite* foodAtCharacter(AppSession& a, FoodCatch* g, float dy) {
  while (foods(g).empty()) a.s.frames(1);
  eng::Sprite* f = foods(g).front();
  f->setPosition(g->character()->getPosition() + eng::Vec2(0, dy));
  return f;
}

}  // namespace

TEST(FoodCatch, HintPopupWaitsAndItsCloseButtonStartsPlayOnce) {
  AppSession a;
  FoodCatch* g = openGame(a, true);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(isHintShow, 0);
  a.s.seconds(0.2);
  EXPECT_FALSE(isHintPopShowing);
  a.s.seconds(0.1);
  ASSERT_TRUE(isHintPopShowing);
  EXPECT_EQ(g->overlay()->hintLabel()->getString(), "Catch the falling food");
  a.s.seconds(3);
  EXPECT_FALSE(g->hasStarted());
  EXPECT_TRUE(foods(g).empty());
  EXPECT_EQ(g->character()->getPosition(), eng::Vec2(-202, 388));

  // Drags are ignored while the popup shows.
  a.s.drag(AppSession::px({300, 388}), AppSession::px({400, 388}), 0.2);
  EXPECT_EQ(g->character()->getPosition(), eng::Vec2(-202, 388));

  eng::Sprite* close = g->overlay()->hintCloseButton();
  a.tapNode(close);
  a.tapNode(close);
  EXPECT_EQ(close->getTag(), 100);
  EXPECT_TRUE(g->hasStarted());
  a.s.seconds(0.6);
  EXPECT_FALSE(isHintPopShowing);
  EXPECT_EQ(g->overlay()->hintPopup()->getParent(), nullptr);
  a.s.seconds(0.6);
  EXPECT_NEAR(g->character()->getPositionX(), 398, 0.01);
  a.s.seconds(1.5);
  EXPECT_EQ(foods(g).size(), 2u);  // one spawner, two foods per call
}

TEST(FoodCatch, WithoutTheFlagPlayStartsAtOnceAndFoodsStartAboveTheTop) {
  AppSession a;
  FoodCatch* g = openGame(a, false);
  EXPECT_TRUE(g->hasStarted());
  a.s.seconds(1.45);
  EXPECT_TRUE(foods(g).empty());
  a.s.seconds(0.1);
  ASSERT_EQ(foods(g).size(), 2u);
  EXPECT_EQ(g->foodsOnScreen(), 2);
  for (eng::Sprite* f : foods(g)) {
    EXPECT_GE(f->getPositionX(), 164);
    EXPECT_LE(f->getPositionX(), 613);
    EXPECT_GE(f->getPositionY(), 1366 - 200 * 0.1f);
    EXPECT_LE(f->getPositionY(), 1666);
    EXPECT_GE(f->getTag(), 1);
    EXPECT_LE(f->getTag(), 10);
    EXPECT_EQ(f->getFileName(), "FoodCatch_Food_" + std::to_string(f->getTag()) + ".png");
  }
}

TEST(FoodCatch, DragTrackIsPinnedAndTheEdgesThemselvesDoNothing) {
  struct Case {
    float x;
    float expected;  // character x after the move; -1: unchanged
    bool hidesHint;
  };
  const Case cases[] = {
      {100, 164, false}, {164, -1, false},  {300, 300, true},
      {613, -1, false},  {700, 613, false}, {612.5f, 612.5f, true},
  };
  for (const Case& c : cases) {
    AppSession a(768, 1366);  // one pixel per design unit: the edges arrive exactly
    FoodCatch* g = openGame(a, false);
    a.s.seconds(2.5);  // the hand hint has started
    const float before = g->character()->getPositionX();
    eng::Sprite* hand = g->hint()->hand();
    auto handShown = [hand] { return hand->getNumberOfRunningActions() > 0; };
    const bool handShownBefore = handShown();
    a.down({400, 388});
    a.move({c.x, 388});
    a.s.frames(1);
    a.up({c.x, 388});
    a.s.frames(1);
    EXPECT_NEAR(g->character()->getPositionX(), c.expected < 0 ? before : c.expected, 0.01)
        << "x " << c.x;
    EXPECT_EQ(g->character()->getPositionY(), 388);
    EXPECT_TRUE(handShownBefore);
    { EXPECT_EQ(handShown(), !c.hidesHint) << "x " << c.x; }
  }
}

TEST(FoodCatch, CatchOnlyWhenTheBoxCoversTheCentre) {
  AppSession a;
  FoodCatch* g = openGame(a, false);
  a.s.seconds(1.6);
  eng::Sprite* f = foodAtCharacter(a, g, 0);
  const float half = f->getBoundingBox().size.height / 2;
  // Just above: the pictures overlap but the centre is outside the box.
  f->setPosition(g->character()->getPosition() + eng::Vec2(0, half + 200.f / 60 - 0.5f));
  a.s.frames(1);
  EXPECT_EQ(g->caughtCount(), 0);
  a.s.frames(1);
  EXPECT_EQ(g->caughtCount(), 1);
  EXPECT_EQ(g->character()->getFileName(), "CatchFood_Char_2.png");
  EXPECT_EQ(g->foodInHand()->getScale(), 1);
  EXPECT_TRUE(g->handOverlay()->isVisible());
  EXPECT_EQ(a.soundCount("FoodCatch1.mp3"), 1);
  a.s.frames(1);
  EXPECT_EQ(g->scoreLabel()->getString(), "1");
  EXPECT_FLOAT_EQ(g->overlay()->getProgressValue(), 2);
}

TEST(FoodCatch, MissedFoodFallsOutSilently) {
  AppSession a;
  FoodCatch* g = openGame(a, false);
  a.s.seconds(1.6);
  g->character()->setPositionX(164);
  eng::Sprite* f = foods(g).front();
  f->setPosition(600, 101);
  eng::RefPtr<eng::Node> keep(f);
  const int onScreen = g->foodsOnScreen();
  const size_t sounds = a.s.soundsPlayed().size();
  a.s.frames(1);  // 101 - 200/60 < 100
  EXPECT_EQ(f->getParent(), g);
  a.s.frames(1);
  EXPECT_EQ(f->getParent(), nullptr);
  EXPECT_EQ(g->foodsOnScreen(), onScreen - 1);
  EXPECT_EQ(g->caughtCount(), 0);
  EXPECT_EQ(a.s.soundsPlayed().size(), sounds);
}

TEST(FoodCatch, FiftiethCatchOpensTheCompletePopupOnceOneSecondLater) {
  AppSession a;
  FoodCatch* g = openGame(a, false);
  for (int i = 0; i < 50; ++i) {
    foodAtCharacter(a, g, 0);
    a.s.frames(1);
    EXPECT_FLOAT_EQ(g->overlay()->getProgressValue(), 2.f * i) << i;
  }
  ASSERT_EQ(g->caughtCount(), 50);
  EXPECT_TRUE(g->isCompleted());
  a.calls.clear();
  a.s.seconds(0.95);
  EXPECT_FALSE(isCompletePopShowing);
  a.s.seconds(0.1);
  EXPECT_TRUE(isCompletePopShowing);
  a.s.seconds(5);
  EXPECT_EQ(a.count("sendLevelCompleteStatus ComPopShow"), 1);
  EXPECT_EQ(g->overlay()->getProgressValue(), 100);
  // Foods that still appear shrink away, and the counter keeps the spawner at its limit.
  for (eng::Sprite* f : foods(g)) EXPECT_LT(f->getScale(), 1);
}

// One whole game with the finger: the character follows the lowest food until fifty are in.
TEST(FoodCatch, PlayedToTheEndByDragging) {
  AppSession a(540, 960, 7);
  FoodCatch* g = openGame(a, false);
  a.down({398, 388});
  int frames = 0;
  while (!isCompletePopShowing && frames < 60 * 240) {
    eng::Sprite* next = nullptr;
    for (eng::Sprite* f : foods(g))
      if (f->getPositionY() > 300 && (!next || f->getPositionY() < next->getPositionY())) next = f;
    if (next) a.move({std::clamp(next->getPositionX(), 165.f, 612.f), 388});
    a.s.frames(1);
    ++frames;
  }
  EXPECT_TRUE(isCompletePopShowing);
  EXPECT_GE(g->caughtCount(), 50);
  a.up({398, 388});
}
