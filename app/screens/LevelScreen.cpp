/*
 * Lays out a scrolling grid of game buttons and starts the tapped one. init resets shared globals
 * and music, places the buttons by grid position and runs an opening scroll, while a timer has
 * AnimateBtns wiggle random ones. Two numbers go with a button: its grid position, which indexes
 * the arrays and finds the row again on a later visit, and its game number, kept as the tag. A tap
 * stores both in globals before the overlay starts the game from them.
 */
#include "app/screens/LevelScreen.h"

#include <cstdio>

#include "app/GameApplication.h"
#include "app/globals.h"
#include "engine/actions.h"
#include "engine/audio_engine.h"
#include "engine/draw_node.h"
#include "engine/random.h"
#include "toolkit/action_helpers.h"
#include "toolkit/node_helpers.h"
#include "toolkit/setting_penal.h"

// Slot 0 is filler so that positions count from 1. Position 7, for example, holds game 29 and so
// shows LevelScreen_29.png.
const int LevelScreen::kGridOrder[37] = {0,  1,  2,  3,  4,  5,  6,  29, 13, 34, 7,  27, 23,
                                         31, 26, 9,  24, 10, 28, 8,  25, 18, 12, 21, 32, 20,
                                         11, 17, 30, 22, 16, 35, 15, 19, 14, 33, 36};

namespace {

constexpr int kLevelButtons = 35;  // size of the button array
constexpr int kColumns = 3;
constexpr float kPitch = 220;
// Half a pitch from the left edge, so three columns of 220 fill the 660 width exactly; the first
// row likewise sits half a pitch below the inner top, 2700.
constexpr float kFirstColumnX = 110;
constexpr float kFirstRowY = 2590;
const eng::Size kScrollSize{660, 900};
const eng::Size kInnerSize{660, 2700};
const eng::Vec2 kScrollPos{54, 160};

eng::Action* scaleThere(float s) {
  return eng::Sequence::create({eng::ScaleTo::create(0.25, s), eng::ScaleTo::create(0.25, 1)});
}
// The turns add up to zero: with first = 10 the angle goes 10, 0, -10, 0, leaving no tilt behind.
eng::Action* rockBy(float first) {
  return eng::Sequence::create(
      {eng::RotateBy::create(0.25, first), eng::RotateBy::create(0.25, -first),
       eng::RotateBy::create(0.25, -first), eng::RotateBy::create(0.25, first)});
}

// The idle effects AnimateBtns draws from, 1 to 8.
using IdleEffect = void (*)(eng::Node*);
constexpr IdleEffect kIdleEffects[] = {
    [](eng::Node* b) { ActionSmartSimpleJelly(b, 0.9f, 0.5f); },
    [](eng::Node* b) { ActionDoubleJelly(b, 0.5f); },
    [](eng::Node* b) { ActionSimpleJelly(b, 0.5f); },
    [](eng::Node* b) { ActionSmartDoubleJelly(b, 0, 0.5f, 0); },
    [](eng::Node* b) { b->runAction(scaleThere(0.9f)); },
    [](eng::Node* b) { b->runAction(scaleThere(1.1f)); },
    [](eng::Node* b) { b->runAction(rockBy(-10)); },
    [](eng::Node* b) { b->runAction(rockBy(10)); },
};
constexpr int kIdleEffectCount = sizeof(kIdleEffects) / sizeof(kIdleEffects[0]);

}  // namespace

eng::Scene* LevelScreen::createScene() { return createGameScene<LevelScreen>("LevelScreen"); }

// index counts from 1, and later rows have a smaller y. Position 5 is column 1, row 1, giving
// (330, 2370); position 35 is column 1, row 11, giving (330, 170).
eng::Vec2 LevelScreen::gridPosition(int index) {
  const int column = (index - 1) % kColumns;
  const int row = (index - 1) / kColumns;
  return {kFirstColumnX + kPitch * column, kFirstRowY - kPitch * row};
}

bool LevelScreen::init() {
  GameApplication::storeScreenName("LevelScreen");
  auto& audio = eng::AudioEngine::instance();
  audio.stopBackgroundMusic();
  audio.playBackgroundMusic("TindaloBgm.mp3", true);
  audio.setBackgroundMusicVolume(BGMSound);
  whichMainLevelSelected = 2;
  CheckCamera = false;
  whichFlower = 1;
  isFormContactLevel = false;
  isFormLevelScreen = true;
  if (!initGameLayer()) return false;  // "rectads", placement and the shared layers
  sound_->stopSound();

  background_ = createSprite(this, "LevelScreen_Bg.png", 1, 1, {384, 683});
  drawNode_ = eng::DrawNode::create();
  addChild(drawNode_, 10);
  title_ = createSprite(this, "LevelScreen_Title.png", 1, 1, {384, 1134});

  scroll_ = eng::ScrollView::create();
  if (!scroll_) return false;
  scroll_->setAnchorPoint({0, 0});
  scroll_->setContentSize(kScrollSize);
  scroll_->setInnerContainerSize(kInnerSize);
  scroll_->setPosition(kScrollPos);
  scroll_->setEnabled(true);
  scroll_->setBounceEnabled(true);
  scroll_->setScrollBarOpacity(0);
  addChild(scroll_);
  scroll_->jumpToPercentVertical(100);

  selectedButtonY_ = 0;
  // The second bound keeps i inside buttons_ even if MaxLevels is larger.
  for (int i = 1; i <= MaxLevels && i <= kLevelButtons; ++i) {
    const int game = kGridOrder[i];
    char file[40];
    std::snprintf(file, sizeof file, "LevelScreen_%d.png", game);
    eng::Button* b = eng::Button::create(file, file);
    if (!b) return false;
    b->setTag(game);
    b->setPressedActionEnabled(false);
    b->setPosition(gridPosition(i));
    b->addTouchEventListener([this, i](eng::Button* btn, eng::ButtonEvent e) {
      if (e == eng::ButtonEvent::Ended) onButtonPressed(btn, i);
    });
    scroll_->addChild(b);
    buttons_[i] = b;
    if (LevelScreenSelectedIndex == i) selectedButtonY_ = b->getPositionY();
  }

  isHintShow = 1;

  // Show the whole grid, then come back to the row of the game last played.
  eng::ScrollView* scroll = scroll_;
  // Scroll percent grows downwards while y grows upwards, hence the subtraction: y 2590 gives
  // about 4, y 170 about 94. With index 0 no row was found and the return scroll is skipped.
  const float rowPercent = 100 - (selectedButtonY_ / kInnerSize.height) * 100;
  runAction(
      eng::Sequence::create({eng::DelayTime::create(0.1),
                             eng::CallFunc::create([scroll] { scroll->scrollToTop(2, true); }),
                             eng::DelayTime::create(2), eng::CallFunc::create([scroll, rowPercent] {
                               if (LevelScreenSelectedIndex != 0)
                                 scroll->scrollToPercentVertical(rowPercent, 1, true);
                             })}));

  schedule([this](float) { AnimateBtns(); }, 0.5f, "AnimateBtns");
  enableGameInput();
  return true;
}

void LevelScreen::AnimateBtns() {
  eng::Button* b = button(eng::randomInt(1, MaxLevels));
  if (!b || b->getActionByTag(kIdleTag)) return;
  // An empty one-second delay is the busy mark: while it runs, getActionByTag finds it and the
  // half-second timer passes over this button if it is drawn again.
  eng::Action* busy = eng::DelayTime::create(1);
  busy->setTag(kIdleTag);
  b->runAction(busy);
  kIdleEffects[eng::randomInt(1, kIdleEffectCount) - 1](b);
}

void LevelScreen::onButtonPressed(eng::Button* b, int index) {
  sound_->PlaySound("button_tap_5.mp3");
  // A button still marked busy gets no second jelly, which would compete with the idle effect for
  // its scale.
  if (!b->getActionByTag(kIdleTag)) ActionSmartSimpleJelly(b, 0.9f, 0.5f);
  LevelScreenSelectedIndex = index;
  whichPhoneLevelSelected = b->getTag();
  CommonTindalo* frame = overlay_;
  scheduleOnce([frame](float) { frame->FuncRedirectTolevel(); }, 0.25f, "FuncRedirectTolevel");
}
