// The phone-frame overlay (z-order 200 on every screen): phone body, animated unicorn
// head, back button, progress bar, the exit, hint and complete popups, and the start of the
// chosen game through the level table.
#pragma once

#include <string>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/particle_system.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"

class CommonTindalo : public eng::Layer {
 public:
  static CommonTindalo* create();
  bool init() override;
  ~CommonTindalo() override;  // releases the popup layers it keeps

  void FuncRedirectTolevel();  // starts game whichPhoneLevelSelected
  void ShowProgressBar();
  void HideProgressBar();
  void setProgressValue(float percent);  // above 100 is set as 100
  float getProgressValue() const;
  void TouchOn();
  void TouchOff();
  void ShowExitPop();
  void ShowHintPop();
  void ShowCompletePopup();
  void FixedUpdate(float dt);     // every 0.1 s: progress marker and milestones
  void update(float) override {}  // scheduled per frame; nothing to do

  // For the games that close the hint popup themselves.
  eng::Layer* hintPopup() const { return hintPop_; }
  eng::Sprite* hintCloseButton() const { return hintClose_; }
  eng::Label* hintLabel() const { return hintLabel_; }
  eng::Node* backButton() const { return backBtn_; }
  eng::Node* progressGroup() const { return progressGroup_; }
  eng::ProgressTimer* progressTimer() const { return progress_; }
  eng::Sprite* progressMarker() const { return marker_; }
  eng::Layer* exitPopup() const { return exitPop_; }
  eng::Layer* completePopup() const { return completePop_; }
  eng::Sprite* completeMenuButton() const { return menuBtn_; }
  eng::Sprite* completeRestartButton() const { return restartBtn_; }
  eng::Button* exitYesButton() const { return exitYes_; }
  eng::Button* exitNoButton() const { return exitNo_; }
  eng::Sprite* hintFrame() const { return hintFrame_; }

  std::string screenName(int number) const;  // the screen-name table ("" outside 1..35)

 private:
  void onTouchesBegan(eng::Vec2 p);
  void onTouchesEnded(eng::Vec2 p);
  void onCompletePopupTouch(eng::Vec2 p);
  void onExitYes();
  void onExitNo();
  // Popups are retained while the overlay lives, so the pointers above stay valid after a
  // game has closed and removed one.
  void keepPopup(eng::Layer*& slot, eng::Layer* popup, int zOrder);
  bool isOpen(const eng::Layer* popup) const { return popup && popup->getParent() == this; }
  std::string screenNames_[100];
  eng::Sprite* backBtn_ = nullptr;
  eng::Sprite* progressGroup_ = nullptr;
  eng::ProgressTimer* progress_ = nullptr;
  eng::Sprite* progressFront_ = nullptr;
  eng::Sprite* marker_ = nullptr;
  bool halfReached_ = false, fullReached_ = false;
  eng::Sprite* frame_ = nullptr;
  eng::Sprite* face_ = nullptr;
  eng::Sprite* horn_ = nullptr;
  eng::Sprite* eyes_ = nullptr;
  eng::Sprite* mouth_ = nullptr;
  eng::ParticleSystem* stars_ = nullptr;
  eng::Layer* hintPop_ = nullptr;
  eng::Sprite* hintClose_ = nullptr;
  eng::Label* hintLabel_ = nullptr;
  eng::Layer* completePop_ = nullptr;
  eng::Sprite* menuBtn_ = nullptr;
  eng::Sprite* restartBtn_ = nullptr;
  eng::Layer* exitPop_ = nullptr;
  eng::Button* exitYes_ = nullptr;
  eng::Button* exitNo_ = nullptr;
  eng::Sprite* hintFrame_ = nullptr;
  bool leaving_ = false;  // a complete-popup button has started the next scene
};
