/*
 * Builds the animated title screen and leads on to the level grid when the play button is touched.
 * init creates the pieces in their starting state, many of them hidden, shrunken or out of place,
 * and gives them timed actions that together form the intro. Once that has played out, a repeating
 * timer calls IdealEffectTitle to pulse the title again. Input is enabled last, when the sprites
 * that onTouchBegan uses exist.
 */
#include "app/screens/MainScreen.h"

#include <cstdio>

#include "app/GameApplication.h"
#include "app/bridge.h"
#include "app/globals.h"
#include "app/screens/LevelScreen.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/random.h"
#include "toolkit/action_helpers.h"
#include "toolkit/node_helpers.h"

namespace {

enum class Motion { None, Breathe, WobbleLeftFirst, WobbleRightFirst };
struct Decoration {
  const char* file;
  eng::Vec2 pos;
  bool mirrored;
  bool bottomAnchor;
  Motion motion;
};
// init walks this table with a fixed count of six and stores entry i - 1 in decoration_[i], so a
// new row needs the loop and that array checked too.
constexpr Decoration kDecorations[] = {
    {"MS_leave-Animation.png", {100, 479}, true, true, Motion::Breathe},
    {"MS_leave-Animation.png", {674, 480}, false, true, Motion::Breathe},
    {"MS_Flover-Animation-2-Animation.png", {142, 324}, false, true, Motion::None},
    {"MS_Flover-Animation.png", {632, 341}, false, true, Motion::None},
    {"MS_Blue-Rotation-animation.png", {188, 238}, false, false, Motion::WobbleRightFirst},
    {"MS_PinkFlower.png", {587, 244}, false, false, Motion::WobbleLeftFirst},
};

constexpr eng::Vec2 kLetterRest[] = {{151, 1060}, {248, 1070}, {311, 1069}, {365, 1067},
                                     {437, 1067}, {517, 1066}, {616, 1030}};
constexpr int kLetterCount = 7;
constexpr float kLetterDrop = 500;
constexpr float kLetterStep = 0.25f;  // seconds between letters

const eng::Vec2 kPlayButtonPos{384, 295};
const eng::Vec2 kUnicornStart{879, 396};
constexpr float kGlitterAbove = 300;

eng::Action* pulse(float delay, float to) {
  return eng::Sequence::create(
      {eng::DelayTime::create(delay), eng::ScaleTo::create(0.2, to), eng::ScaleTo::create(0.2, 1)});
}

// One round takes two seconds and sums to zero, for example 10, 0, -10, 0, so repeating it forever
// does not drift.
eng::Action* wobble(float first) {
  return eng::RepeatForever::create(eng::Sequence::create(
      {eng::RotateBy::create(0.5, first), eng::RotateBy::create(0.5, -first),
       eng::RotateBy::create(0.5, -first), eng::RotateBy::create(0.5, first)}));
}

}  // namespace

eng::Scene* MainScreen::createScene() { return createGameScene<MainScreen>("MainScreen"); }

bool MainScreen::init() {
  GameApplication::storeScreenName("MainScreen");
  whichMainLevelSelected = 1;
  if (!initGameLayer()) return false;  // "rectads", placement and the shared layers

  background_ = createSprite(this, "MS_Bg.png", 1, 1, {384, 683});
  createDriftingClouds(this, clouds_);

  for (int i = 1; i <= 6; ++i) {
    const Decoration& d = kDecorations[i - 1];
    // A wobbling decoration also spins: the wobble turns a holder, the spin the picture.
    eng::Node* parent = this;
    eng::Vec2 pos = d.pos;
    if (d.motion == Motion::WobbleLeftFirst || d.motion == Motion::WobbleRightFirst) {
      eng::Node* holder = eng::Node::create();
      holder->setPosition(d.pos);
      addChild(holder);
      holder->runAction(wobble(d.motion == Motion::WobbleRightFirst ? 10 : -10));
      parent = holder;
      // The holder now carries the table position; the picture sits at its origin, so both turns
      // share one centre.
      pos = {0, 0};
    }
    eng::Sprite* s = createSprite(parent, d.file, 1, 1, pos);
    s->setFlippedX(d.mirrored);
    if (d.bottomAnchor) setNodeAnchorPoint(s, kAnchorBottomCentre);
    if (d.motion == Motion::Breathe) {
      // The random times are drawn once, when the action is built, so a leaf keeps its own rhythm
      // and the two seldom move in step.
      s->runAction(eng::RepeatForever::create(
          eng::Sequence::create({eng::ScaleTo::create(eng::randomReal(0.5f, 1.f), 0.95f),
                                 eng::ScaleTo::create(eng::randomReal(0.5f, 1.f), 1)})));
    } else if (d.motion != Motion::None) {
      // Degrees per second, also drawn once; a negative value spins the other way and 0 leaves the
      // picture unspun.
      s->runAction(eng::RepeatForever::create(
          eng::RotateBy::create(1, static_cast<float>(eng::randomInt(-50, 50)))));
    }
    decoration_[i] = s;
  }

  playButton_ = createSprite(this, "MS_Button.png", 0, 0, kPlayButtonPos);
  playButton_->setLocalZOrder(10);
  playButton_->setTag(20);
  playButton_->runAction(eng::RepeatForever::create(eng::Sequence::create(
      {eng::DelayTime::create(0.5), rActSetTexture(playButton_, "MS_Button-Glow-Bg.png"),
       eng::DelayTime::create(0.5), rActSetTexture(playButton_, "MS_Button.png")})));
  playButton_->runAction(
      eng::Sequence::create({eng::DelayTime::create(1), eng::ScaleTo::create(0.5, 1)}));
  // Stays at scale 0, on the same spot as the play button, until onTouchBegan sets its scale to 1.
  fingerprint_ = createSprite(this, "MS_Finger-print-Button-Beck.png", 0, 0, kPlayButtonPos);
  fingerprint_->setLocalZOrder(10);
  fingerprint_->setTag(10);
  tapSign_ = createSprite(this, "MS_TAP-TO-PLAY.png", 0, 0, {384, 204});
  tapSign_->setLocalZOrder(11);
  tapSign_->runAction(
      eng::Sequence::create({eng::DelayTime::create(2), eng::ScaleTo::create(0.5, 1)}));

  sunRays_ = createSprite(this, "MS_Sunrays.png", 0, 0, {384, 1056});
  sunRays_->runAction(eng::ScaleTo::create(1, 1));
  sunRays_->runAction(eng::RepeatForever::create(eng::RotateBy::create(1, -30)));

  for (int i = 1; i <= kLetterCount; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "MS_Title_%d.png", i);
    letterRest_[i] = kLetterRest[i - 1];
    // Starts 500 above its rest position, and the relative move takes it back down: letter 1 goes
    // from y 1560 to 1060. The back ease overshoots on the way but still ends on the exact spot.
    letters_[i] = createSprite(this, file, 1, 1, letterRest_[i] + eng::Vec2(0, kLetterDrop));
    if (i == 6) letters_[i]->setLocalZOrder(1);
    letters_[i]->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kLetterStep * i),
         eng::EaseBackOut::create(eng::MoveBy::create(1, {0, -kLetterDrop})), pulse(0, 1.1f)}));
  }
  titleTindalo_ = createSprite(this, "MS_Title_Tindalo.png", 2, 2, {286, 992});
  titlePhone_ = createSprite(this, "MS_Title_Phone.png", 2, 2, {463, 990});
  const float wordDelays[] = {1, 2};
  int w = 0;
  for (eng::Sprite* word : {titleTindalo_, titlePhone_}) {
    word->setLocalZOrder(2);
    word->setOpacity(0);
    word->runAction(eng::Sequence::create(
        {eng::DelayTime::create(wordDelays[w++]),
         eng::Spawn::create({eng::ScaleTo::create(0.5, 1), eng::FadeIn::create(0.5)})}));
  }

  rainbow_ = createSprite(this, "MS_BG-Rainbow.png", 1, 1, {384, 785});
  rainbow_->setOpacity(0);
  rainbow_->runAction(eng::FadeIn::create(1));

  unicorn_ = eng::SkeletonAnimation::createWithJsonFile("Unicorn Main Screen.json",
                                                        "Unicorn Main Screen.atlas", 1);
  // Without the skeleton the screen still opens, but the glitter and the repeating PhotoClick
  // sound are left out as well.
  if (unicorn_) {
    unicorn_->setPosition(kUnicornStart);
    addChild(unicorn_, 3);
    unicorn_->setAnimation(0, "animation", true);
    // The glitter rides with the unicorn, 300 above it.
    glitter_ = createSprite(unicorn_, "MS_Charchter-Glitter .png", 1, 1, {0, kGlitterAbove});
    glitter_->setLocalZOrder(3);
    glitter_->setOpacity(0);
    glitter_->runAction(eng::FadeIn::create(1));
    setting_penal* sound = sound_;
    // Slides from x 879 to 379 and arrives 1.5 seconds in; the sound plays then and every two
    // seconds after.
    unicorn_->runAction(eng::Sequence::create(
        {eng::DelayTime::create(0.5), eng::EaseBackOut::create(eng::MoveBy::create(1, {-500, 0})),
         eng::CallFunc::create([this, sound] {
           sound->PlaySound("PhotoClick.mp3");
           schedule([sound](float) { sound->PlaySound("PhotoClick.mp3"); }, 2, "PhotoClick");
         })}));
  }

  runAction(eng::Sequence::create({eng::DelayTime::create(0.5), eng::CallFunc::create([] {
                                     TextToSpeechController::text_To_Speech("Tindalo For Zeve");
                                   })}));
  // The 3.5 second delay outlasts the intro: letter 7 waits 1.75, drops for 1 and pulses for 0.4,
  // finishing at 3.15.
  schedule([this](float) { IdealEffectTitle(); }, 4, eng::Node::REPEAT_FOREVER, 3.5f,
           "IdealEffectTitle");
  enableGameInput();
  return true;
}

// The last pulse ends 2.65 seconds after the call, inside the four-second interval, so rounds do
// not overlap. A longer kLetterStep or later word delays must keep to that limit.
void MainScreen::IdealEffectTitle() {
  for (int i = 1; i <= kLetterCount; ++i) letters_[i]->runAction(pulse(kLetterStep * i, 1.1f));
  titleTindalo_->runAction(pulse(2, 0.9f));
  titlePhone_->runAction(pulse(2.25f, 0.9f));
}

void MainScreen::onTouchBegan(eng::Vec2 p) {
  if (!BoBx(playButton_, p)) return;
  // Comes before the half-second wait, so touch is switched off while the scene change is pending.
  TouchOff();
  fingerprint_->setScale(1);
  sound_->PlaySound("PhoneUnlcok.mp3");
  scheduleOnce(
      [](float) {
        // The level scene is built only now because its init switches the music and sets
        // whichMainLevelSelected to 2, which would otherwise happen while this screen is still
        // showing.
        if (eng::Scene* levels = LevelScreen::createScene())
          eng::Director::getInstance()->replaceScene(levels, 0.5f);
      },
      0.5f, "ToLevelScreen");
}
