/*
 * Shows a timed loading screen and then replaces it with MainScreen. The bar follows the clock,
 * not real loading work: init() places the pictures, starts their actions and sets three one-shot
 * timers, which play a voice at 0.5 s, preload effects at 4 s and change the scene at
 * loadingTime_, 5 s.
 */
#include "app/screens/StartScreen.h"

#include "app/GameApplication.h"
#include "app/globals.h"
#include "app/screens/MainScreen.h"
#include "engine/actions.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "toolkit/action_helpers.h"
#include "toolkit/node_helpers.h"

namespace {

// Voices of the calling games, warmed up while the bar fills.
constexpr const char* kPreloadedEffects[] = {
    "ContactAnimalSound_1.mp3",  "ContactAnimalSound_2.mp3", "ContactAnimalSound_3.mp3",
    "ContactAnimalSound_6.mp3",  "ContactAnimalSound_4.mp3", "ContactAnimalSound_5.mp3",
    "ContactAnimalSound_7.mp3",  "ContactAnimalSound_8.mp3", "ContactAnimalSound_9.mp3",
    "ContactAnimalSound_10.mp3",
};
// Must stay below loadingTime_ so the preload comes before the scene change; 4 of 5 s leaves one
// second.
constexpr float kPreloadAfter = 4;  // seconds
constexpr float kInviteAfter = 0.5f;

}  // namespace

eng::Scene* StartScreen::createScene() { return createGameScene<StartScreen>("StartScreen"); }

bool StartScreen::init() {
  GameApplication::storeScreenName("StartScreen");
  whichMainLevelSelected = 0;
  // On failure no picture or timer is added, but the stored screen name and whichMainLevelSelected
  // have already changed.
  if (!initGameLayer()) return false;  // "rectads", placement and the shared layers

  background_ = createSprite(this, "LevelScreen_Bg.png", 1, 1, {384, 683});
  rainbow_ = createCirclePT(this, "LoadingScreen_Rainbow.png", true, 100, 1, {384, 803});
  rainbow_->setOpacity(0);
  // Ends at 4.5 s, half a second before the screen changes.
  rainbow_->runAction(eng::FadeIn::create(loadingTime_ - 0.5f));
  barBack_ = createSprite(this, "LoadingScreen_Back.png", 1, 1, {384, 683});
  barFront_ = createBarPT(this, "LoadingScreen_Front.png", 2, 0, 1, {382.5f, 684});
  barFront_->runAction(eng::ProgressTo::create(loadingTime_, 100));
  caption_ = createSprite(this, "LoadingScreen_Loading-1.png", 1, 1, {384, 583});
  caption_->runAction(rActionAnimate("LoadingScreen_Loading-", 3, 0.5f, -1));
  unicorn_ = createSprite(this, "LoadingScreen_unicorn.png", 1, 1, {198, 818});
  // Travels 370 units in the same 5 s as the bar.
  unicorn_->runAction(eng::MoveTo::create(loadingTime_, {568, 818}));

  scheduleOnce([this](float) { sound_->PlaySound("letsPlayTindalo.mp3"); }, kInviteAfter,
               "LetsPlay");
  scheduleOnce(
      [](float) {
        for (const char* f : kPreloadedEffects) eng::AudioEngine::instance().preloadEffect(f);
      },
      kPreloadAfter, "Preload");
  scheduleOnce([this](float) { RedirectToMs(); }, loadingTime_, "RedirectToMs");
  return true;
}

void StartScreen::RedirectToMs() {
  // A null scene leaves the loading screen up, as the timer that calls this fires once.
  if (eng::Scene* title = MainScreen::createScene())
    eng::Director::getInstance()->replaceScene(title, 0.1f);
}
