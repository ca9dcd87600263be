// ScrollView widget (vertical): a clipped window of content size onto an inner container.
// Percent 0 is the top, 100 the bottom. Bounce, timed scrolls and a scroll bar.
#pragma once

#include "engine/node.h"

namespace eng {

class EventListenerTouchOneByOne;
class Button;
struct Touch;

class ScrollView : public Node {
 public:
  static ScrollView* create();
  bool init() override;
  ~ScrollView() override;

  void setInnerContainerSize(const Size& s);
  Size getInnerContainerSize() const;
  Node* getInnerContainer() const { return inner_; }
  void addChild(Node* child) override;  // children go to the inner container
  void addChild(Node* child, int z) override;
  void addChild(Node* child, int z, int tag) override;
  void addChild(Node* child, int z, const std::string& name) override;
  void removeChild(Node* child, bool cleanup = true) override;  // children of the container
  void removeAllChildrenWithCleanup(bool cleanup) override;     // empties the container
  void setContentSize(const Size& s) override;                  // the visible size
  void setBounceEnabled(bool b) { bounce_ = b; }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  void setScrollBarOpacity(uint8_t o) { barOpacity_ = o; }
  void setScrollBarEnabled(bool e) { barEnabled_ = e; }
  void setClippingEnabled(bool c) { clipping_ = c; }

  void jumpToPercentVertical(float percent);
  void scrollToPercentVertical(float percent, float seconds, bool attenuated);
  void jumpToTop() { jumpToPercentVertical(0); }
  void jumpToBottom() { jumpToPercentVertical(100); }
  void scrollToTop(float seconds, bool att) { scrollToPercentVertical(0, seconds, att); }
  void scrollToBottom(float seconds, bool att) { scrollToPercentVertical(100, seconds, att); }
  float getScrolledPercentVertical() const;
  bool isScrolling() const;

  // The visible rectangle in world coordinates (widgets outside it get no touch).
  Rect visibleWorldRect() const;

  void update(float dt) override;
  void onEnter() override;
  void visit(Renderer& renderer, const VisitState& parent) override;
  const char* typeName() const override { return "ScrollView"; }

  // Claims and drags: a press on a child widget that moves more than kDragThreshold turns
  // into a scroll (the widget's press is cancelled).
  static constexpr float kDragThreshold = 10;
  void childTouchMoved(Button* from, Touch* t);  // called by buttons inside
  void childTouchEnded(Button* from, Touch* t);  // the end of a touch taken over from a button
  // Seconds a bounce back to the nearest end takes after a release beyond it.
  static constexpr float kBounceBackSeconds = 0.3f;

 private:
  bool touchable(const Vec2& world) const;  // visible chain, enabled, inside the window
  void beginOwnDrag(Touch* t);
  void dragTo(Touch* t);
  void endDrag();
  void drawBar(Renderer& renderer, const AffineTransform& world);
  void setInnerY(float y);
  float minInnerY() const;
  float maxInnerY() const;
  Node* inner_ = nullptr;
  bool bounce_ = false, enabled_ = true, clipping_ = true, barEnabled_ = true;
  uint8_t barOpacity_ = 255;
  bool dragging_ = false;
  Vec2 dragStart_;
  float innerStartY_ = 0;
  float velocity_ = 0;
  float autoFrom_ = 0, autoTo_ = 0;
  double autoTime_ = 0, autoElapsed_ = 0;  // seconds; summed in double so frames add up
  bool autoScroll_ = false, autoAtten_ = false;
  EventListenerTouchOneByOne* listener_ = nullptr;  // retained
};

}  // namespace eng
