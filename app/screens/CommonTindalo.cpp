/*
 * Draws the phone frame around every screen and runs what lies on top of it: back button, progress
 * bar, and the exit, hint and complete popups. whichMainLevelSelected decides what going back
 * means, while whichPhoneLevelSelected picks the game to start and the hint to show. Opening a
 * popup raises a global flag that other layers read to ignore touches, and init clears these flags
 * for a new screen. Popups are retained in member slots, so their pointers stay valid after they
 * leave the scene. Both globals must be set before the overlay is created or a popup opened.
 */
#include "app/screens/CommonTindalo.h"

#include <cstdio>

#include "app/GameApplication.h"
#include "app/bridge.h"
#include "app/globals.h"
#include "app/level_table.h"
#include "app/screens/LevelScreen.h"
#include "app/screens/MainScreen.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "toolkit/action_helpers.h"
#include "toolkit/node_helpers.h"
#include "toolkit/setting_penal.h"

namespace {

constexpr float kParked = 12345678848.f;  // far outside the design area, culled
constexpr const char* kFont = "ANJA ELIANE.TTF";
constexpr const char* kTapSound = "button_tap_5.mp3";
constexpr const char* kTouchEffect = "TouchEffect.plist";

const eng::Vec2 kBackButtonPos{120, 1134};
const eng::Vec2 kProgressShown{384, 1134};
const eng::Vec2 kProgressHidden{384, 1334};
const eng::Vec2 kProgressTimerPos{156, 37};
constexpr float kMarkerY = 37;
// Marks the slide of the progress bar so that showing and hiding can each cancel the other's
// unfinished move.
constexpr int kProgressMoveTag = 7001;

struct HeadPart {
  const char* file;
  eng::Vec2 pos;
};
const HeadPart kFace{"CommonMobile_Anim_1.png", {384, 713}};
const HeadPart kHorn{"CommonMobile_UniHorn_1.png", {384, 1302}};
const HeadPart kEyes{"CommonMobile_EyeOpen.png", {379, 1256}};
const HeadPart kMouth{"CommonMobile_Mouth.png", {383, 1222}};
constexpr int kHeadZ = 25;

// The games whose hint popup shows an animation and a text of their own.
struct HintContent {
  // Compared with whichPhoneLevelSelected; a game without an entry gets the placeholder text and
  // no animation.
  int game;
  const char* framePrefix;
  int frameCount;
  float secondsPerFrame;
  float frameLift;  // the frame moves this far up
  const char* text;
};
constexpr HintContent kHintContents[] = {
    {22, "ButterflyCatch_Hint_", 3, 0.5f, 75, "Tap on the butterfly to catch it"},
    {23, "CloundJumpHint_", 6, 0.5f, 0, "Tap arrow buttons to jump over the clouds"},
    {25, "FoodCatch_Hint_Frame_", 8, 0.5f, 0, "Catch the falling food"},
    {30, "Ball_Blaster_Hint_", 5, 0.5f, 0, "Tap to shoot balls and destory objects"},
};
constexpr const char* kHintPlaceholder = "THIS IS THE HINT PLAY AS DISCRBED";

const eng::Vec2 kStarPositions[] = {{264, 583}, {384, 583}, {504, 583}};
constexpr float kStarDelays[] = {0.25f, 0.5f, 0.75f};

eng::Vec2 centreOf(const eng::Node* n) {
  // Child positions count from the parent's lower left corner, so half the size is the middle.
  return {n->getContentSize().width / 2, n->getContentSize().height / 2};
}

// Wobble: -20, +20, +20, -20 degrees, 0.25 s each.
eng::Action* markerWobble() {
  // The turns add up to zero, so the marker is upright again after one second and repeated wobbles
  // do not tilt it.
  return eng::Sequence::create({eng::RotateBy::create(0.25, -20), eng::RotateBy::create(0.25, 20),
                                eng::RotateBy::create(0.25, 20), eng::RotateBy::create(0.25, -20)});
}

void squashOnce(eng::Node* n) { ActionSmartSimpleJelly(n, 0.9f, 1.1f, 0.9f, 1.1f, 0.5f, 0, 1); }

bool isOneOfCameraGames() { return whichPhoneLevelSelected == 2 || whichPhoneLevelSelected == 4; }

// A popup layer: transparent with cascading opacity, fading in over 0.5 s.
eng::Layer* makePopupLayer() {
  eng::Layer* l = eng::Layer::create();
  if (!l) return nullptr;
  // Without cascading, the fade would change the layer alone and its sprites would appear at full
  // strength at once.
  l->setCascadeOpacityEnabled(true);
  l->setOpacity(0);
  l->runAction(eng::FadeTo::create(0.5, 255));
  return l;
}

}  // namespace

CommonTindalo* CommonTindalo::create() { return eng::createAutoreleased<CommonTindalo>(); }

CommonTindalo::~CommonTindalo() {
  // Gives back the reference keepPopup took for each slot.
  for (eng::Layer* p : {hintPop_, completePop_, exitPop_})
    if (p) p->release();
}

// popup must not be null. The slot holds its own reference besides the parent's, so the popup
// survives being removed from the scene, and the slot never points to a destroyed layer. Replacing
// a slot drops only the old reference; it does not detach the old popup.
void CommonTindalo::keepPopup(eng::Layer*& slot, eng::Layer* popup, int zOrder) {
  if (slot) slot->release();
  slot = popup;
  popup->retain();
  addChild(popup, zOrder);
}

bool CommonTindalo::init() {
  if (!eng::Layer::init()) return false;
  setSharedPreferencesBool("rectads", false);

  auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
  auto* keys = eng::EventListenerKeyboard::create();
  // The back key takes the same route as the on-screen button, so ShowExitPop has to cope with
  // every kind of screen.
  keys->onKeyReleased = [this](eng::KeyCode k) {
    if (k == eng::KeyCode::Back || k == eng::KeyCode::Escape) ShowExitPop();
  };
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
  auto* touches = eng::EventListenerTouchAllAtOnce::create();
  touches->onTouchesBegan = [this](const std::vector<eng::Touch*>& ts) {
    // Only the first touch of a batch counts, converted to the overlay's own coordinates, in which
    // the buttons are placed.
    if (!ts.empty()) onTouchesBegan(convertToNodeSpace(ts.front()->getLocation()));
  };
  touches->onTouchesEnded = [this](const std::vector<eng::Touch*>& ts) {
    if (!ts.empty()) onTouchesEnded(convertToNodeSpace(ts.front()->getLocation()));
  };
  // Must follow the assignment above, since it copies that handler.
  touches->onTouchesCancelled = touches->onTouchesEnded;
  dispatcher->addEventListenerWithSceneGraphPriority(touches, this);

  // Fills entries 1 to 35, indexed by game number.
  for (int i = 1; i <= kLevelCount; ++i)
    if (const LevelEntry* e = findLevel(i)) screenNames_[i] = e->name;

  // Back button; its icon squashes every few seconds.
  backBtn_ = createSprite(this, "Ui_Button.png", 1, 1, kBackButtonPos);
  eng::Sprite* icon = createSprite(backBtn_, "Ui_Back.png", 1, 1, centreOf(backBtn_));
  ActionSmartSimpleJelly(icon, 0.9f, 1.1f, 0.9f, 1.1f, 0.5f, 3, -1);
  // Loading and title screens have no back button. It is shrunk and moved away rather than left
  // out, because later code uses the pointer without a null check.
  if (whichMainLevelSelected <= 1) {
    backBtn_->setScale(0);
    backBtn_->setPosition(kParked, kParked);
  }

  // Starts 200 units above its shown place, until ShowProgressBar slides it down.
  progressGroup_ = createSprite(this, "ProgressBarBack.png", 1, 1, kProgressHidden);
  progress_ = createBarPT(progressGroup_, "ProgressBarProgress.png", 2, 0, 1, kProgressTimerPos);
  progressFront_ =
      createSprite(progressGroup_, "ProgressBarFront.png", 1, 1, centreOf(progressGroup_));
  marker_ =
      createSprite(progressGroup_, "ProgressBarUnicorn_1.png", 1, 1, centreOf(progressGroup_));
  halfReached_ = fullReached_ = false;

  frame_ = createSprite(this, "Main_Play_BG_2.png", 1, 1, {384, 683});
  frame_->setLocalZOrder(-1);

  face_ = createSprite(this, kFace.file, 1, 1, kFace.pos);
  horn_ = createSprite(this, kHorn.file, 1, 1, kHorn.pos);
  eyes_ = createSprite(this, kEyes.file, 1, 1, kEyes.pos);
  mouth_ = createSprite(this, kMouth.file, 1, 1, kMouth.pos);
  // One common level keeps the four head parts together, above the popups at 20 but below the exit
  // popup at 30.
  for (eng::Node* n : {face_, horn_, eyes_, mouth_}) n->setLocalZOrder(kHeadZ);
  face_->runAction(eng::RepeatForever::create(eng::Sequence::create(
      {eng::DelayTime::create(2), rActionAnimate("CommonMobile_Anim_", 2, 2, 1)})));
  // The eye picture changes for half a second after every five seconds, so the cycle lasts 5.5
  // seconds.
  eyes_->runAction(eng::RepeatForever::create(eng::Sequence::create(
      {eng::DelayTime::create(5), rActSetTexture(eyes_, "CommonMobile_Eye.png"),
       eng::DelayTime::create(0.5), rActSetTexture(eyes_, "CommonMobile_EyeOpen.png")})));
  horn_->runAction(eng::RepeatForever::create(eng::Sequence::create(
      {eng::DelayTime::create(2), rActionAnimate("CommonMobile_UniHorn_", 6, 0.1f, 1)})));

  isCompletePopShowing = false;
  isHintPopShowing = false;
  // The exit flag is cleared later than the other two. onExitYes leaves it set, so touches carried
  // over from the previous screen cannot reopen the exit popup during the first half second.
  runAction(eng::Sequence::create({eng::DelayTime::create(0.5), rActSetBool(&isExitShow, false)}));

  stars_ = createParticle(this, "bedroom_PinkColorstars.plist", 1, 0, {384, 683},
                          eng::ParticleSystem::DURATION_INFINITY);

  scheduleUpdate();
  // Ten checks a second are enough to move the marker and notice the half and full marks.
  schedule([this](float dt) { FixedUpdate(dt); }, 0.1f, "FixedUpdate");
  // The dispatcher outlives the scene, so a TouchOff left by the previous screen would otherwise
  // still be in force.
  TouchOn();
  return true;
}

std::string CommonTindalo::screenName(int number) const {
  // Keeps the index inside the range the table accepts; other numbers give an empty name.
  if (number < 0 || number >= 100) return "";
  return screenNames_[number];
}

// --- progress bar ---

void CommonTindalo::ShowProgressBar() {
  // Rearms both milestones, so their animations can play again for another round.
  halfReached_ = fullReached_ = false;
  progressGroup_->stopActionByTag(kProgressMoveTag);
  eng::Action* a = eng::EaseBackOut::create(eng::MoveTo::create(1, kProgressShown));
  a->setTag(kProgressMoveTag);
  progressGroup_->runAction(a);
}

void CommonTindalo::HideProgressBar() {
  progressGroup_->stopActionByTag(kProgressMoveTag);
  eng::Action* a = eng::EaseBackOut::create(eng::MoveTo::create(1, kProgressHidden));
  a->setTag(kProgressMoveTag);
  progressGroup_->runAction(a);
}

void CommonTindalo::setProgressValue(float percent) {
  // Values above 100 are cut to 100, which still triggers the full mark; there is no lower limit
  // here.
  progress_->setPercentage(percent > 100 ? 100 : percent);
}

float CommonTindalo::getProgressValue() const { return progress_->getPercentage(); }

void CommonTindalo::FixedUpdate(float) {
  const float percent = progress_->getPercentage();
  // The marker follows the end of the filled part with an offset of 7: a bar 300 wide at 50
  // percent puts it at 157.
  marker_->setPosition(progress_->getContentSize().width * percent / 100 + 7, kMarkerY);
  // The two latches let each milestone fire once per round. Because of the else, a jump from 0 to
  // 100 fires the half mark on this tick and the full mark on the next, a tenth of a second later.
  if (!halfReached_ && percent >= 50) {
    halfReached_ = true;
    marker_->runAction(eng::Sequence::create({eng::ScaleTo::create(0.5, 1.25f),
                                              rActSetTexture(marker_, "ProgressBarUnicorn_2.png"),
                                              markerWobble(), eng::ScaleTo::create(0.5, 1)}));
  } else if (!fullReached_ && percent >= 100) {
    fullReached_ = true;
    // Drops 50 units and grows, holds for a second, then reverses both, so the bar ends where it
    // began.
    progressGroup_->runAction(eng::Sequence::create(
        {eng::Spawn::create(
             {eng::MoveBy::create(0.25, {0, -50}), eng::ScaleTo::create(0.25, 1.1f)}),
         eng::DelayTime::create(1),
         eng::Spawn::create({eng::MoveBy::create(0.25, {0, 50}), eng::ScaleTo::create(0.25, 1)})}));
    marker_->runAction(eng::Sequence::create({eng::ScaleTo::create(0.25, 1.25f),
                                              rActSetTexture(marker_, "ProgressBarUnicorn_3.png"),
                                              markerWobble(), eng::ScaleTo::create(0.25, 1)}));
  }
}

// --- input ---

void CommonTindalo::TouchOn() {
  eng::Director::getInstance()->getEventDispatcher()->setEnabled(true);
}

void CommonTindalo::TouchOff() {
  eng::Director::getInstance()->getEventDispatcher()->setEnabled(false);
}

void CommonTindalo::onTouchesBegan(eng::Vec2 p) {
  // An open complete popup takes the touch before anything else. The back button responds only
  // when neither of the other popups is open, but the touch effect is drawn in either case.
  if (isCompletePopShowing) {
    onCompletePopupTouch(p);
  } else if (!isHintPopShowing && !isExitShow && BoBx(backBtn_, p)) {
    GameApplication::sendLevelCompleteStatus("BackBtn");
    PlaySound(kTapSound, false);
    squashOnce(backBtn_);
    ShowExitPop();
  }
  ShowParticle(this, kTouchEffect, p);
}

void CommonTindalo::onTouchesEnded(eng::Vec2 p) { ShowParticle(this, kTouchEffect, p); }

// --- the level table ---

void CommonTindalo::FuncRedirectTolevel() {
  const LevelEntry* level = findLevel(whichPhoneLevelSelected);
  // An unknown number or a game without a scene leaves all state untouched.
  if (!level || !level->createScene) return;
  // Holds when the player comes from the level screen. The flag is cleared on entry, so a restart
  // from the complete popup is not reported or counted again unless the flag has been set once
  // more.
  if (isFormLevelScreen) {
    GameApplication::storeScreenName(screenNames_[level->number]);
    isFormLevelScreen = false;
    // The old count is tested and then raised: 0 shows nothing, 1 shows an advert, 2 nothing, 3 an
    // advert, so every second entry has one.
    if (AdsCount++ % 2 == 1) GameApplication::showInterstitial();
  }
  const int previousKind = whichMainLevelSelected;
  // Set before the scene is built, because the new overlay reads it in init to decide whether to
  // show the back button.
  whichMainLevelSelected = 3;
  eng::Scene* scene = level->createScene();
  if (!scene) {
    whichMainLevelSelected = previousKind;  // stay on a screen whose back key still works
    return;
  }
  eng::Director::getInstance()->replaceScene(scene, 0.35f);
}

// --- exit popup ---

void CommonTindalo::ShowExitPop() {
  // Games 2 and 4 use the host's camera view, which is hidden so that it does not stay over what
  // comes next; onExitNo shows it again.
  if (isOneOfCameraGames() && CheckCamera) GameApplication::HideCamera();
  // Going back depends on the screen: loading ignores it, the title ends the program, the level
  // screen returns to the title, and a game goes on to ask for confirmation.
  switch (whichMainLevelSelected) {
    case 0:
      return;
    case 1:
      eng::Director::getInstance()->end();
      return;
    case 2:
      if (eng::Scene* title = MainScreen::createScene())
        eng::Director::getInstance()->replaceScene(title, 0.5f);
      return;
    case 3:
      break;
    default:
      return;
  }
  if (isOpen(exitPop_)) return;  // one exit popup at a time

  eng::Layer* pop = makePopupLayer();
  if (!pop) return;
  // Raised only once the layer exists; otherwise a failed creation would block input with no popup
  // to dismiss.
  isExitShow = true;
  PlaySound("Exit_oHNo.mp3", false);
  setSharedPreferencesBool("rectads", true);
  keepPopup(exitPop_, pop, 30);

  createSprite(pop, "CompletePop_Bg.png", 3, 3, {384, 683})->setOpacity(100);
  createSprite(pop, "CompletePop_Bg.png", 3, 3, {384, 683});
  eng::Sprite* ch = createSprite(pop, "Exit_CH-1.png", 0, 0, {384, 593});
  // Stays at scale zero until the layer has faded in; the frame animation below runs alongside on
  // the same sprite.
  ch->runAction(
      eng::Sequence::create({eng::DelayTime::create(0.5), eng::ScaleTo::create(0.25, 1)}));
  ch->runAction(rActionAnimate("Exit_CH-", 2, 0.5f, -1));
  eng::Label* text = createLabelWithDimension(pop, kFont, 50, "ARE YOU SURE YOU WANT TO EXIT?",
                                              {600, 50}, 1, 1, {384, 363});
  if (text) {
    text->setOpacity(0);
    text->runAction(eng::Sequence::create({eng::DelayTime::create(0.5), eng::FadeIn::create(0.5)}));
  }

  // Each row ties a picture to its handler and to the member that stores the button, through
  // pointers to members, so one loop builds both.
  struct ExitButton {
    const char* file;
    eng::Vec2 pos;
    float delay;
    void (CommonTindalo::*onPress)();
    eng::Button* CommonTindalo::*slot;
  };
  const ExitButton buttons[] = {
      {"Exit_Yes.png", {234, 243}, 0.5f, &CommonTindalo::onExitYes, &CommonTindalo::exitYes_},
      {"Exit_no.png", {534, 243}, 0.75f, &CommonTindalo::onExitNo, &CommonTindalo::exitNo_},
  };
  for (const ExitButton& b : buttons) {
    eng::Button* btn = eng::Button::create(b.file, b.file);
    if (!btn) continue;
    btn->setPressedActionEnabled(false);
    btn->setPosition(b.pos);
    btn->setScale(0);
    btn->runAction(rActionPopOpen(0.5f, b.delay));
    // Copied by value because the table is local and gone by the time the button is pressed.
    auto onPress = b.onPress;
    btn->addTouchEventListener([this, onPress](eng::Button*, eng::ButtonEvent e) {
      // Acts on release, so pressing down alone does nothing.
      if (e == eng::ButtonEvent::Ended) (this->*onPress)();
    });
    pop->addChild(btn);
    this->*b.slot = btn;
  }
}

void CommonTindalo::onExitYes() {
  GameApplication::sendLevelCompleteStatus("ExitPopY");
  PlaySound(kTapSound, false);
  // isExitShow and the stored "rectads" value are left as they are; the init of the next overlay
  // resets both.
  if (eng::Scene* levels = LevelScreen::createScene())
    eng::Director::getInstance()->replaceScene(levels, 0.25f);
}

void CommonTindalo::onExitNo() {
  // Undoes what ShowExitPop did: the stored flag, the camera view and the touch block. Anything
  // added there needs its reverse here.
  setSharedPreferencesBool("rectads", false);
  PlaySound(kTapSound, false);
  if (isOneOfCameraGames() && CheckCamera) GameApplication::ShowCamera();
  isExitShow = false;
  GameApplication::sendLevelCompleteStatus("ExitN");
  // This runs inside the listener of a button belonging to the popup. The slot's reference keeps
  // the layer and its button alive until the call returns.
  if (exitPop_) exitPop_->removeFromParent();
}

// --- hint popup ---

void CommonTindalo::ShowHintPop() {
  eng::Layer* pop = makePopupLayer();
  if (!pop) return;
  // Nothing in this class closes the hint; GameLayer::closeHintPopupIfTapped does so and clears
  // the flag.
  isHintPopShowing = true;
  keepPopup(hintPop_, pop, 20);

  createSprite(pop, "CompletePop_Bg.png", 1, 1, {384, 683});
  createSprite(pop, "HintPop_Rainbow.png", 1, 1, {384, 1043});
  createSprite(pop, "HintPop_Bg.png", 1, 1, {384, 683});
  hintFrame_ = eng::Sprite::create();
  hintFrame_->setPosition(384, 683);
  pop->addChild(hintFrame_);
  createSprite(pop, "HintPop_border-pop-up.png", 1, 1, {384, 683});
  // Made anew each time, so the tag that marks a close in progress does not carry over to the next
  // opening.
  hintClose_ = createSprite(pop, "HintPop_Close.png", 1, 1, {616, 994});
  eng::Sprite* title = createSprite(pop, "HintPop_Hint-Title-1.png", 1, 1, {394, 1028});
  title->runAction(rActionAnimate("HintPop_Hint-Title-", 2, 1, -1));
  eng::Sprite* panel = createSprite(pop, "HintPop_text-panel.png", 1, 1, {384, 460});
  hintLabel_ = createLabelWithDimension(panel, kFont, 100, kHintPlaceholder, {380, 130}, 1, 1,
                                        centreOf(panel));

  for (const HintContent& c : kHintContents) {
    if (c.game != whichPhoneLevelSelected) continue;
    // Game 22 lifts its frame by 75, from 683 to 758; the other entries leave it in the middle.
    hintFrame_->setPositionY(hintFrame_->getPositionY() + c.frameLift);
    hintFrame_->runAction(rActionAnimate(c.framePrefix, c.frameCount, c.secondsPerFrame, -1));
    if (hintLabel_) hintLabel_->setString(c.text);
  }
  if (hintLabel_) {
    // The action runs on the label it captures, so the label exists whenever the callback fires.
    // The text is read at that moment, half a second in, when the popup has finished fading in.
    eng::Label* label = hintLabel_;
    label->runAction(
        eng::Sequence::create({eng::DelayTime::create(0.5), eng::CallFunc::create([label] {
                                 TextToSpeechController::text_To_Speech(label->getString());
                               })}));
  }
}

// --- complete popup ---

void CommonTindalo::ShowCompletePopup() {
  if (isOpen(completePop_)) return;  // one complete popup per game
  GameApplication::sendLevelCompleteStatus("ComPopShow");
  isCompletePopShowing = true;
  eng::Layer* pop = makePopupLayer();
  if (!pop) return;
  keepPopup(completePop_, pop, 20);

  createSprite(pop, "CompletePop_Bg.png", 1, 1, {384, 683});
  createSprite(pop, "Comp_Pop_Rainbow.png", 1, 1, {384, 875});
  eng::Sprite* ch = createSprite(pop, "CompletePop_Complete Ch-1.png", 1, 1, {414, 883});
  ch->runAction(rActionAnimate("CompletePop_Complete Ch-", 3, 1, -1));
  createSprite(pop, "CompletePop_Back_Pop_Back.png", 1, 1, {384, 583});
  createSprite(pop, "CompletePop_Complete-Title.png", 1, 1, {384, 757});
  // The stars open one after another at 0.25, 0.5 and 0.75 s, followed by restart at 1.25 s and
  // menu at 1.5 s.
  for (int i = 0; i < 3; ++i) {
    eng::Sprite* star =
        createSprite(pop, "CompletePop_Complete-Pop-up-Star.png", 0, 0, kStarPositions[i]);
    star->runAction(rActionPopOpen(0.5f, kStarDelays[i]));
  }
  restartBtn_ = createSprite(pop, "Comp_Pop_Restart.png", 0, 0, {519, 385});
  restartBtn_->runAction(rActionPopOpen(0.5f, 1.25f));
  menuBtn_ = createSprite(pop, "Comp_Pop_Menu.png", 0, 0, {249, 385});
  menuBtn_->runAction(rActionPopOpen(0.5f, 1.5f));
}

void CommonTindalo::onCompletePopupTouch(eng::Vec2 p) {
  // The button pointers are set while building the popup, so the open test comes before they are
  // used. leaving_ lets the first choice win: a second tap during the transition cannot start
  // another scene change.
  if (leaving_ || !isOpen(completePop_)) return;
  if (BoBx(menuBtn_, p)) {
    leaving_ = true;
    PlaySound(kTapSound, false);
    squashOnce(menuBtn_);
    if (eng::Scene* levels = LevelScreen::createScene())
      eng::Director::getInstance()->replaceScene(levels, 0.5f);
  } else if (BoBx(restartBtn_, p)) {
    leaving_ = true;
    PlaySound(kTapSound, false);
    squashOnce(restartBtn_);
    // whichPhoneLevelSelected is unchanged, so this builds a fresh scene of the same game.
    FuncRedirectTolevel();
  }
}
