/*
 * Gives game layers their common set-up and input. initGameLayer places the layer in the window
 * and stacks the helper layers; enableGameInput then turns raw touches into design coordinates and
 * passes them to the virtual handlers. Input is switched through the Director's dispatcher, which
 * the overlay uses too.
 */
#include "app/game_layer.h"

#include <vector>

#include "app/globals.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/user_default.h"

namespace {

eng::EventDispatcher* dispatcher() { return eng::Director::getInstance()->getEventDispatcher(); }

const eng::Touch* firstTouch(const std::vector<eng::Touch*>& touches) {
  const eng::Touch* first = nullptr;
  for (const eng::Touch* t : touches)
    if (t && (!first || t->getId() < first->getId())) first = t;
  return first;
}

template <class T>
bool addLayer(eng::Node* parent, T*& member, int z) {
  member = T::create();
  if (!member) return false;
  parent->addChild(member, z);
  return true;
}

}  // namespace

bool GameLayer::initGameLayer() {
  if (!eng::Layer::init()) return false;
  eng::UserDefault::instance().setBoolForKey("rectads", false);
  eng::UserDefault::instance().flush();
  if (auto* keys = eng::EventListenerKeyboard::create()) {
    keys->onKeyReleased = [](eng::KeyCode) {};
    dispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
  }
  setAnchorPoint({0, 0});
  // The parent works in pixels, hence the physical margin. With the anchor at the corner, design x
  // maps to margin + x * finalSize: on a 1536 x 2048 window, 0 lands near 192 and 768 near 1344.
  setPosition(XSpaceToPaddingForPhysical, YSpaceToPaddingForPhysical);
  setScale(finalSize);
  // Stops at the first layer that fails, leaving the later members null.
  return addLayer(this, sound_, 100) && addLayer(this, particle_, 100) &&
         addLayer(this, hint_, 90) && addLayer(this, overlay_, 200);
}

void GameLayer::enableGameInput() {
  if (!touchListener_) {
    auto* l = eng::EventListenerTouchAllAtOnce::create();
    if (l) {
      // Calling through the member pointer still dispatches virtually, so a game's override is
      // reached.
      auto deliver = [this](void (GameLayer::*handler)(eng::Vec2)) {
        return [this, handler](const std::vector<eng::Touch*>& touches) {
          if (const eng::Touch* t = firstTouch(touches))
            (this->*handler)(convertToNodeSpace(t->getLocation()));
        };
      };
      l->onTouchesBegan = deliver(&GameLayer::onTouchBegan);
      l->onTouchesMoved = deliver(&GameLayer::onTouchMoved);
      l->onTouchesEnded = deliver(&GameLayer::onTouchEnded);
      l->onTouchesCancelled = deliver(&GameLayer::onTouchEnded);
      dispatcher()->addEventListenerWithSceneGraphPriority(l, this);
      touchListener_ = l;
    }
  }
  scheduleUpdate();
  dispatcher()->setEnabled(true);
}

void GameLayer::TouchOn() { dispatcher()->setEnabled(true); }

// Silences every listener on the shared dispatcher, including the overlay's back key, until
// something enables it again.
void GameLayer::TouchOff() { dispatcher()->setEnabled(false); }

// Tag 100 on the close button marks a close in progress, so a second tap during the fade
// does nothing.
bool GameLayer::closeHintPopupIfTapped(eng::Vec2 p) {
  if (!isHintPopShowing || !overlay_) return false;
  eng::Layer* popup = overlay_->hintPopup();
  eng::Sprite* close = overlay_->hintCloseButton();
  if (!popup || !close || close->getTag() == 100 || !close->getParent()) return false;
  // The bounding box is in the coordinates of the button's parent while p is in this layer's, so
  // the point goes through world space.
  eng::Vec2 local = close->getParent()->convertToNodeSpace(convertToWorldSpace(p));
  if (!close->getBoundingBox().containsPoint(local)) return false;
  close->setTag(100);
  // The flag clears after the fade, so games keep ignoring touches while the popup is still
  // visible.
  popup->runAction(eng::Sequence::create({eng::FadeTo::create(0.5, 0),
                                          eng::CallFunc::create([] { isHintPopShowing = false; }),
                                          eng::RemoveSelf::create()}));
  return true;
}
