// The loading, title and level screens and the phone-frame overlay, played through the
// real start-up with a fixed frame step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/screens/CommonTindalo.h"
#include "app/screens/LevelScreen.h"
#include "app/screens/MainScreen.h"
#include "app/screens/StartScreen.h"
#include "games/arcade/FoodCatch.h"
#include "tests/app/app_session.h"

using apptest::AppSession;

namespace {

// From launch to a running level screen, the way a child gets there.
void toLevelScreen(AppSession& a) {
  a.s.seconds(5.2);
  ASSERT_EQ(a.sceneName(), "MainScreen");
  a.s.seconds(1.6);  // the play button has grown
  a.tap({384, 295});
  a.s.seconds(1.2);
  ASSERT_EQ(a.sceneName(), "LevelScreen");
}

// Drags the grid until the button of `game` is inside the scroll view's window, then taps it.
void pressGame(AppSession& a, int game) {
  auto* level = a.layer<LevelScreen>();
  ASSERT_NE(level, nullptr);
  eng::ScrollView* scroll = level->scrollView();
  eng::Node* button = nullptr;
  for (int i = 1; i <= 35; ++i)
    if (level->button(i)->getTag() == game) button = level->button(i);
  ASSERT_NE(button, nullptr);
  a.s.seconds(4);  // let the opening scroll sequence finish
  for (int tries = 0; tries < 12; ++tries) {
    const eng::Rect view = scroll->visibleWorldRect();
    const eng::Vec2 c = button->convertToWorldSpace(
        {button->getContentSize().width / 2, button->getContentSize().height / 2});
    if (c.y > view.minY() + 60 && c.y < view.maxY() - 60) break;
    const float dir = c.y < view.minY() + 60 ? 1.f : -1.f;  // content moves with the finger
    const eng::Vec2 from{view.midX(), view.midY() - dir * 150};
    a.s.drag(from, from + eng::Vec2(0, dir * 300), 0.5);
    a.s.seconds(1.5);
  }
  a.tapNode(button);
}

}  // namespace

TEST(LoadingScreen, TitleFollowsAfterFiveSecondsWhateverTheChildDoes) {
  AppSession a;
  EXPECT_EQ(a.sceneName(), "StartScreen");
  EXPECT_EQ(whichMainLevelSelected, 0);
  for (int i = 0; i < 20; ++i) {
    a.tap({static_cast<float>(40 * i), static_cast<float>(60 * i)});
    if (i % 5 == 0) a.s.back();
  }
  EXPECT_FALSE(eng::Director::getInstance()->isEnded());
  // 20 taps and 4 back presses took 44 frames; the change is due at 5 s after launch.
  a.s.seconds(4.9 - 45.0 / 60);
  EXPECT_EQ(a.sceneName(), "StartScreen");
  a.s.seconds(0.2);
  EXPECT_EQ(a.sceneName(), "MainScreen");
  EXPECT_EQ(whichMainLevelSelected, 1);
  EXPECT_EQ(a.count("storeScreenName StartScreen"), 1);
  EXPECT_EQ(a.count("storeScreenName MainScreen"), 1);
  EXPECT_EQ(a.soundCount("letsPlayTindalo.mp3"), 1);
}

TEST(Screens, BackKeyOnEachKindOfScreen) {
  {  // title: the application ends, no popup
    AppSession a;
    a.s.seconds(5.2);
    a.s.back();
    EXPECT_TRUE(eng::Director::getInstance()->isEnded());
    EXPECT_FALSE(isExitShow);
  }
  {  // level screen: back to the title screen
    AppSession a;
    toLevelScreen(a);
    a.s.back();
    a.s.seconds(0.6);
    EXPECT_EQ(a.sceneName(), "MainScreen");
  }
  {  // a game: the exit popup; "no" closes it and the game goes on
    AppSession a;
    toLevelScreen(a);
    pressGame(a, 25);
    a.s.seconds(1);
    ASSERT_EQ(a.sceneName(), "FoodCatch");
    a.s.back();
    EXPECT_TRUE(isExitShow);
    EXPECT_EQ(a.soundCount("Exit_oHNo.mp3"), 1);
    a.s.seconds(1.5);  // the buttons have grown
    CommonTindalo* overlay = a.gameLayer()->overlay();
    a.tapNode(overlay->exitNoButton());
    EXPECT_FALSE(isExitShow);
    EXPECT_EQ(a.count("sendLevelCompleteStatus ExitN"), 1);
    EXPECT_EQ(overlay->exitPopup()->getParent(), nullptr);
    a.s.back();
    a.s.seconds(1.5);
    a.tapNode(a.gameLayer()->overlay()->exitYesButton());
    a.s.seconds(0.5);
    EXPECT_EQ(a.sceneName(), "LevelScreen");
    EXPECT_EQ(a.count("sendLevelCompleteStatus ExitPopY"), 1);
  }
}

TEST(TitleScreen, PlayButtonLeadsToLevelScreenOnce) {
  AppSession a;
  a.s.seconds(5.2);
  a.tap({384, 295});  // still at scale 0: its box is empty
  a.s.seconds(1);
  EXPECT_EQ(a.sceneName(), "MainScreen");
  a.s.seconds(0.6);
  a.tap({384, 295});
  a.tap({384, 295});
  EXPECT_EQ(a.soundCount("PhoneUnlcok.mp3"), 1);
  a.s.seconds(1);
  EXPECT_EQ(a.sceneName(), "LevelScreen");
  EXPECT_EQ(a.count("storeScreenName LevelScreen"), 1);
}

TEST(LevelScreen, GridOrderAndPlaces) {
  struct Case {
    int game, row, column;
  };
  const Case cases[] = {{1, 0, 0}, {2, 0, 1},  {3, 0, 2},  {4, 1, 0},  {5, 1, 1},
                        {6, 1, 2}, {29, 2, 0}, {13, 2, 1}, {34, 2, 2}, {18, 6, 2}};
  AppSession a;
  toLevelScreen(a);
  auto* level = a.layer<LevelScreen>();
  for (const Case& c : cases) {
    const int index = c.row * 3 + c.column + 1;
    ASSERT_NE(level->button(index), nullptr);
    EXPECT_EQ(level->button(index)->getTag(), c.game) << "grid position " << index;
    EXPECT_EQ(level->button(index)->getPosition(),
              eng::Vec2(110 + 220.f * c.column, 2590 - 220.f * c.row));
  }
  EXPECT_EQ(level->button(36), nullptr);
}

TEST(LevelScreen, OpensAtBottomScrollsToTopAndBackToTheLastRow) {
  AppSession a;
  toLevelScreen(a);
  // toLevelScreen stops 0.7 s into the screen (0.5 s fade in the middle).
  auto* level = a.layer<LevelScreen>();
  EXPECT_TRUE(level->scrollView()->isScrolling());
  a.s.seconds(2);
  EXPECT_NEAR(level->scrollView()->getScrolledPercentVertical(), 0, 0.01);
  a.s.seconds(4);
  EXPECT_NEAR(level->scrollView()->getScrolledPercentVertical(), 0, 0.01);  // stays at the top

  // Coming back after game position 34 (row 12) scrolls down to that row 2 s after the top.
  LevelScreenSelectedIndex = 34;
  eng::Director::getInstance()->replaceScene(LevelScreen::createScene());
  a.s.frames(1);
  level = a.layer<LevelScreen>();
  EXPECT_NEAR(level->scrollView()->getScrolledPercentVertical(), 100, 0.01);
  a.s.seconds(2.05);  // the top is reached at 2.1 s, and the way back down starts then
  EXPECT_NEAR(level->scrollView()->getScrolledPercentVertical(), 0, 0.05);
  a.s.seconds(0.5);
  EXPECT_GT(level->scrollView()->getScrolledPercentVertical(), 50);
  a.s.seconds(3);
  EXPECT_NEAR(level->scrollView()->getScrolledPercentVertical(), 93.7037, 0.01);
  EXPECT_EQ(isHintShow, 1);
}

TEST(LevelScreen, UnbuiltGameOnlyTapsAndSquashes) {
  AppSession a;
  toLevelScreen(a);
  const int adsBefore = AdsCount;
  a.calls.clear();
  pressGame(a, 1);  // the dial pad has no entry in the level table yet
  EXPECT_EQ(a.soundCount("button_tap_5.mp3"), 1);
  EXPECT_EQ(whichPhoneLevelSelected, 1);
  a.s.seconds(1);
  EXPECT_EQ(a.sceneName(), "LevelScreen");
  EXPECT_EQ(whichMainLevelSelected, 2);
  EXPECT_EQ(AdsCount, adsBefore);
  EXPECT_TRUE(isFormLevelScreen);
  EXPECT_EQ(a.count("storeScreenName CallingLevel"), 0);
}

TEST(Overlay, InterstitialBeforeSecondAndFourthStartNoneOnRestart) {
  AppSession a;
  toLevelScreen(a);
  auto since = [&a](size_t mark, const std::string& call) {
    int n = 0;
    for (size_t i = mark; i < a.calls.size(); ++i) n += a.calls[i] == call;
    return n;
  };
  std::vector<int> interstitials;
  for (int start = 1; start <= 4; ++start) {
    const size_t mark = a.calls.size();
    pressGame(a, 25);
    a.s.seconds(1);
    ASSERT_EQ(a.sceneName(), "FoodCatch") << "start " << start;
    interstitials.push_back(since(mark, "showInterstitial"));
    EXPECT_EQ(since(mark, "storeScreenName FoodCatch"), 1);
    if (start == 2) {  // a restart from the complete popup counts for nothing
      CommonTindalo* overlay = a.gameLayer()->overlay();
      overlay->ShowCompletePopup();
      a.s.seconds(2.5);
      const size_t restart = a.calls.size();
      a.tapNode(overlay->completeRestartButton());
      a.s.seconds(1);
      ASSERT_EQ(a.sceneName(), "FoodCatch");
      EXPECT_EQ(since(restart, "showInterstitial"), 0);
      EXPECT_EQ(since(restart, "storeScreenName FoodCatch"), 0);
      EXPECT_FALSE(isHintPopShowing);  // no hint on a restart
    }
    a.s.back();
    a.s.seconds(1.5);
    a.tapNode(a.gameLayer()->overlay()->exitYesButton());
    a.s.seconds(1);
    ASSERT_EQ(a.sceneName(), "LevelScreen");
  }
  EXPECT_EQ(interstitials, (std::vector<int>{0, 1, 0, 1}));
}

TEST(Overlay, ProgressClampedAndEachMilestoneOnce) {
  AppSession a;
  toLevelScreen(a);
  CommonTindalo* overlay = a.gameLayer()->overlay();
  overlay->setProgressValue(150);
  EXPECT_EQ(overlay->getProgressValue(), 100);
  overlay->setProgressValue(0);
  a.s.seconds(0.2);

  overlay->setProgressValue(50);
  a.s.seconds(0.1);
  eng::Sprite* marker = overlay->progressMarker();
  EXPECT_NEAR(marker->getPositionX(), overlay->progressTimer()->getContentSize().width / 2 + 7,
              0.01);
  EXPECT_GT(marker->getNumberOfRunningActions(), 0u);
  a.s.seconds(2);
  EXPECT_EQ(marker->getFileName(), "ProgressBarUnicorn_2.png");
  EXPECT_EQ(marker->getNumberOfRunningActions(), 0u);
  a.s.seconds(1);
  EXPECT_EQ(marker->getNumberOfRunningActions(), 0u);  // played once only

  // From below 50 straight to 100: half-way on one tick, full on the next.
  overlay->setProgressValue(10);
  a.s.seconds(0.2);
  overlay->ShowProgressBar();
  a.s.seconds(1.2);
  overlay->setProgressValue(100);
  a.s.seconds(0.1);
  EXPECT_EQ(overlay->progressGroup()->getNumberOfRunningActions(), 0u);
  a.s.seconds(0.1);
  EXPECT_GT(overlay->progressGroup()->getNumberOfRunningActions(), 0u);
  a.s.seconds(0.25);  // the full milestone's picture; the half-way one shows its own later
  EXPECT_EQ(marker->getFileName(), "ProgressBarUnicorn_3.png");
  a.s.seconds(3);
  EXPECT_NEAR(overlay->progressGroup()->getPositionY(), 1134, 0.01);
  EXPECT_EQ(overlay->progressGroup()->getScale(), 1);
}

TEST(Overlay, BackButtonHiddenOnLoadingAndTitle) {
  AppSession a;
  CommonTindalo* overlay = a.gameLayer()->overlay();
  EXPECT_EQ(overlay->backButton()->getScale(), 0);
  EXPECT_TRUE(overlay->backButton()->getBoundingBox().size.width == 0);
  a.s.seconds(5.2);
  overlay = a.gameLayer()->overlay();
  a.tap({120, 1134});
  EXPECT_EQ(a.count("sendLevelCompleteStatus BackBtn"), 0);
  EXPECT_FALSE(eng::Director::getInstance()->isEnded());
}

TEST(Overlay, PopupsBlockTheGameAndTheBackButton) {
  struct Case {
    bool* flag;
    const char* name;
  };
  const Case cases[] = {
      {&isExitShow, "exit"}, {&isCompletePopShowing, "complete"}, {&isHintPopShowing, "hint"}};
  for (const Case& c : cases) {
    resetGlobals();
    isHintShow = 1;
    EXPECT_FALSE(GameApplication::getBackTouchValue());
    *c.flag = true;
    EXPECT_TRUE(GameApplication::getBackTouchValue()) << c.name;
  }
  resetGlobals();

  // The back button does nothing but the touch sparkle while the hint popup is open.
  AppSession a;
  toLevelScreen(a);
  pressGame(a, 25);
  a.s.seconds(1);
  ASSERT_TRUE(isHintPopShowing);
  a.calls.clear();
  a.tap({120, 1134});
  EXPECT_FALSE(isExitShow);
  EXPECT_EQ(a.count("sendLevelCompleteStatus BackBtn"), 0);
  // The back key still opens the exit popup.
  a.s.back();
  EXPECT_TRUE(isExitShow);
}

// Follows the lowest falling food with the finger until the complete popup opens.
static void playFoodCatchToTheEnd(AppSession& a) {
  auto* g = a.layer<FoodCatch>();
  ASSERT_NE(g, nullptr);
  a.down({398, 388});
  for (int frame = 0; frame < 60 * 240 && !isCompletePopShowing; ++frame) {
    eng::Node* next = nullptr;
    for (eng::Node* f : g->getChildren())
      if (f->getName() == "FOOD" && f->getPositionY() > 300 &&
          (!next || f->getPositionY() < next->getPositionY()))
        next = f;
    if (next) a.move({std::clamp(next->getPositionX(), 165.f, 612.f), 388});
    a.s.frames(1);
  }
  a.up({398, 388});
  ASSERT_TRUE(isCompletePopShowing);
}

// The whole way a child goes: launch, title, level screen, food catch with its hint, played
// to the end, restarted, back to the level screen at that row, and out with the back key.
TEST(Journey, FromLaunchThroughFoodCatchAndOutWithTheBackKey) {
  AppSession a;
  toLevelScreen(a);
  pressGame(a, 25);
  a.s.seconds(1);
  ASSERT_EQ(a.sceneName(), "FoodCatch");
  ASSERT_TRUE(isHintPopShowing);
  a.tapNode(a.gameLayer()->overlay()->hintCloseButton());
  a.s.seconds(1);
  playFoodCatchToTheEnd(a);
  a.s.seconds(2.5);  // the buttons have grown

  a.tapNode(a.gameLayer()->overlay()->completeRestartButton());
  a.s.seconds(1);
  ASSERT_EQ(a.sceneName(), "FoodCatch");
  EXPECT_FALSE(isHintPopShowing);
  EXPECT_TRUE(a.layer<FoodCatch>()->hasStarted());
  playFoodCatchToTheEnd(a);
  a.s.seconds(2.5);
  a.tapNode(a.gameLayer()->overlay()->completeMenuButton());
  a.s.seconds(1);
  ASSERT_EQ(a.sceneName(), "LevelScreen");
  a.s.seconds(5);  // to the top, then back down to food catch's row (grid position 20)
  EXPECT_NEAR(a.layer<LevelScreen>()->scrollView()->getScrolledPercentVertical(),
              100 - (2590 - 220 * 6) / 2700.f * 100, 0.01);

  a.s.back();
  a.s.seconds(1);
  EXPECT_EQ(a.sceneName(), "MainScreen");
  a.s.back();
  EXPECT_TRUE(eng::Director::getInstance()->isEnded());
}
