/*
 * Turns a touch on a sprite into a press: Began, any Moved, then Ended or Canceled. tracking_
 * carries that state; it is set on a hit and cleared before the final event is reported. A
 * surrounding scroll view sees each move first and may call cancelPress, after which the button
 * passes the rest of the touch on to it. The listener is added in onEnter and removed in the
 * destructor.
 */
#include "engine/button.h"

#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "engine/scroll_view.h"

namespace eng {

Button* Button::create(const std::string& normal, const std::string& pressed) {
  return createAutoreleased<Button>(normal, pressed);
}

bool Button::init(const std::string& normal, const std::string& pressed) {
  if (!initWithFile(normal)) return false;
  normalFile_ = normal;
  pressedFile_ = pressed;
  listener_ = EventListenerTouchOneByOne::create();
  if (!listener_) return false;
  // Keeps the listener alive until the release in the destructor, whether or not onEnter ever
  // hands it to the dispatcher.
  listener_->retain();
  listener_->swallowTouches = true;
  // The listener lives no longer than the button (removed in the destructor), so a plain
  // pointer to it is safe.
  listener_->onTouchBegan = [this](Touch* t) { return onBegan(t); };
  listener_->onTouchMoved = [this](Touch* t) { onMoved(t); };
  listener_->onTouchEnded = [this](Touch* t) { onEnded(t); };
  listener_->onTouchCancelled = [this](Touch* t) { onCancelled(t); };
  return true;
}

Button::~Button() {
  if (!listener_) return;
  Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
  listener_->release();
}

void Button::onEnter() {
  Sprite::onEnter();
  // Adding again is harmless; it brings the listener back after a removal.
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_,
                                                                                        this);
}

ScrollView* Button::enclosingScrollView() const {
  for (Node* n = getParent(); n; n = n->getParent())
    if (auto* sv = dynamic_cast<ScrollView*>(n)) return sv;
  return nullptr;
}

bool Button::hitTest(const Vec2& world) const {
  // A zero scale has no inverse, so a point could not be brought into node space; such a button is
  // not hit.
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible() || n->getScaleX() == 0 || n->getScaleY() == 0) return false;
  const Size& size = getContentSize();
  if (!Rect(0, 0, size.width, size.height).containsPoint(convertToNodeSpace(world))) return false;
  if (ScrollView* sv = enclosingScrollView())
    if (!sv->visibleWorldRect().containsPoint(world)) return false;
  return true;
}

void Button::setHighlighted(bool on) {
  // Without this, each move inside would take the zoomed scale as the base again: 1, 1.1, 1.21.
  if (on == pressed_) return;
  pressed_ = on;
  if (!pressedFile_.empty() && pressedFile_ != normalFile_)
    setTexture(on ? pressedFile_ : normalFile_);
  if (!zoomOnPress_) return;
  if (on) {
    baseScaleX_ = getScaleX();
    baseScaleY_ = getScaleY();
    setScale(baseScaleX_ * kPressedZoom, baseScaleY_ * kPressedZoom);
  } else {
    setScale(baseScaleX_, baseScaleY_);
  }
}

void Button::report(ButtonEvent e) {
  if (!callback_) return;
  RefPtr<Button> keep(this);  // the handler may remove the button, or its whole scene
  Callback cb = callback_;    // and may replace its own handler
  cb(this, e);
}

bool Button::onBegan(Touch* t) {
  if (!enabled_ || !hitTest(t->getLocation())) return false;
  tracking_ = true;
  setHighlighted(true);
  report(ButtonEvent::Began);
  return true;
}

void Button::onMoved(Touch* t) {
  // Held for the whole method, since a handler run during the scroll view's call may drop the last
  // other reference while members are still read below.
  RefPtr<Button> keep(this);
  ScrollView* sv = enclosingScrollView();
  if (sv) sv->childTouchMoved(this, t);  // may cancel the press and scroll instead
  if (!tracking_) return;
  setHighlighted(hitTest(t->getLocation()));
  report(ButtonEvent::Moved);
}

void Button::onEnded(Touch* t) {
  if (!tracking_) {
    if (ScrollView* sv = enclosingScrollView()) sv->childTouchEnded(this, t);
    return;
  }
  tracking_ = false;
  // Worked out before the highlight goes, while the zoomed size still counts: a button 100 units
  // wide accepts the release over 110. One disabled during the press ends as Canceled.
  const bool inside = enabled_ && hitTest(t->getLocation());
  setHighlighted(false);
  report(inside ? ButtonEvent::Ended : ButtonEvent::Canceled);
}

void Button::onCancelled(Touch* t) {
  if (!tracking_) {
    if (ScrollView* sv = enclosingScrollView()) sv->childTouchEnded(this, t);
    return;
  }
  tracking_ = false;
  setHighlighted(false);
  report(ButtonEvent::Canceled);
}

void Button::cancelPress() {
  if (!tracking_) return;
  // Cleared before the report, so a handler that calls cancelPress again gets no second Canceled.
  tracking_ = false;
  setHighlighted(false);
  report(ButtonEvent::Canceled);
}

}  // namespace eng
