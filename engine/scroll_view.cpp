/*
 * Scrolls content vertically inside a clipped window by moving one inner container, which holds
 * the children added here. The state that matters is the container's y: it runs from a negative
 * minimum, where the top shows, up to 0, where the bottom shows. Own touches arrive through the
 * listener and presses taken over from buttons through childTouchMoved; both end in dragTo. Timed
 * scrolls and the return after an over-drag share the auto fields, which update() advances.
 * Drawing narrows SDL's clip rectangle around the children and then restores the caller's.
 */
#include "engine/scroll_view.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/button.h"
#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "engine/renderer.h"

namespace eng {

namespace {

// Share of a drag beyond an end that the content follows while bouncing is on.
constexpr float kOverDragFollow = 0.5f;

// A pixel coordinate that is safe to turn into an int.
int pixelClamp(float v, int lo, int hi) {
  if (!(v > float(lo))) return lo;  // also NaN
  if (!(v < float(hi))) return hi;
  return int(v);
}

}  // namespace

ScrollView* ScrollView::create() { return createAutoreleased<ScrollView>(); }

bool ScrollView::init() {
  if (!Node::init()) return false;
  inner_ = Node::create();
  if (!inner_) return false;
  // Node's version is named explicitly because the override here would add inner_ to itself.
  Node::addChild(inner_, 0);  // the one child of its own; the others go into it
  listener_ = EventListenerTouchOneByOne::create();
  if (!listener_) return false;
  listener_->retain();
  listener_->swallowTouches = true;
  // The listener is removed in the destructor, so it never outlives `this`.
  listener_->onTouchBegan = [this](Touch* t) {
    if (!touchable(t->getLocation())) return false;
    beginOwnDrag(t);
    return true;
  };
  listener_->onTouchMoved = [this](Touch* t) { dragTo(t); };
  listener_->onTouchEnded = [this](Touch*) { endDrag(); };
  listener_->onTouchCancelled = [this](Touch*) { endDrag(); };
  return true;
}

ScrollView::~ScrollView() {
  // init() can fail before the listener exists, so there may be nothing to remove or release.
  if (!listener_) return;
  Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
  listener_->release();
}

void ScrollView::onEnter() {
  Node::onEnter();
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_,
                                                                                        this);
  scheduleUpdate();
}

// --- children go to the container ---

void ScrollView::addChild(Node* child) { inner_->addChild(child); }
void ScrollView::addChild(Node* child, int z) { inner_->addChild(child, z); }
void ScrollView::addChild(Node* child, int z, int tag) { inner_->addChild(child, z, tag); }
void ScrollView::addChild(Node* child, int z, const std::string& name) {
  inner_->addChild(child, z, name);
}

// Children of the container are removed there and others fall through to Node. The container
// itself is refused, since nearly every method dereferences inner_.
void ScrollView::removeChild(Node* child, bool cleanup) {
  if (!child || child == inner_) return;
  if (child->getParent() == inner_)
    inner_->removeChild(child, cleanup);
  else
    Node::removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
  inner_->removeAllChildrenWithCleanup(cleanup);
}

// --- geometry ---

void ScrollView::setContentSize(const Size& s) {
  if (!inner_) {  // during construction
    Node::setContentSize(s);
    return;
  }
  const Size inner = inner_->getContentSize();
  // Distance from the window's top up to the container's top. With a window 100 high and a
  // container of 300 at y -200 it is 0; growing the window to 150 then gives y = 150 - 300 + 0 =
  // -150, still the top.
  const float fromTop = inner_->getPositionY() + inner.height - getContentSize().height;
  Node::setContentSize(s);
  // The container is never smaller than the window; what showed at the top stays there.
  Size grown(std::max(inner.width, s.width), std::max(inner.height, s.height));
  inner_->setContentSize(grown);
  // Both sizes must be set by now, because minInnerY() reads them.
  setInnerY(std::clamp(s.height - grown.height + fromTop, minInnerY(), maxInnerY()));
}

void ScrollView::setInnerContainerSize(const Size& s) {
  const Size view = getContentSize();
  const float fromTop = inner_->getPositionY() + inner_->getContentSize().height - view.height;
  Size grown(std::max(s.width, view.width), std::max(s.height, view.height));
  inner_->setContentSize(grown);
  // A window of 100 over a container of 300 at y -150 has fromTop 50; resizing the container to
  // 400 gives y = 100 - 400 + 50 = -250, so the same part below the top stays in view.
  setInnerY(std::clamp(view.height - grown.height + fromTop, minInnerY(), maxInnerY()));
}

Size ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }

// The y at which both top edges meet: a window of 100 over a container of 300 gives -200. Capping
// at 0 keeps the minimum from exceeding maxInnerY(), which std::clamp requires.
float ScrollView::minInnerY() const {
  return std::min(0.0f, getContentSize().height - inner_->getContentSize().height);
}

float ScrollView::maxInnerY() const { return 0; }

void ScrollView::setInnerY(float y) {
  if (!std::isfinite(y)) return;
  inner_->setPosition(Vec2(inner_->getPositionX(), y));
}

Rect ScrollView::visibleWorldRect() const {
  const Size& s = getContentSize();
  return getNodeToWorldTransform().applyToRect(Rect(0, 0, s.width, s.height));
}

// --- percent scrolling (0 = top, 100 = bottom) ---

void ScrollView::jumpToPercentVertical(float percent) {
  autoScroll_ = false;
  const float p = std::isfinite(percent) ? std::clamp(percent, 0.0f, 100.0f) : 0.0f;
  // With a minimum of -200, 25 percent gives -150. At 100 the product would be a negative zero, so
  // the end value is taken directly.
  setInnerY(p == 100.0f ? maxInnerY() : minInnerY() * (1 - p / 100));
}

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
  // Written as a negation so that NaN also jumps, like zero and negative times.
  if (!(seconds > 0)) {
    jumpToPercentVertical(percent);
    return;
  }
  const float p = std::isfinite(percent) ? std::clamp(percent, 0.0f, 100.0f) : 0.0f;
  autoFrom_ = inner_->getPositionY();
  autoTo_ = p == 100.0f ? maxInnerY() : minInnerY() * (1 - p / 100);
  autoTime_ = double(seconds);
  autoElapsed_ = 0;
  autoAtten_ = attenuated;
  autoScroll_ = true;
}

float ScrollView::getScrolledPercentVertical() const {
  const float range = -minInnerY();
  // Content that fits has no range; returning 0 avoids dividing by zero.
  if (!(range > 0)) return 0;
  return std::clamp((inner_->getPositionY() - minInnerY()) / range * 100, 0.0f, 100.0f);
}

bool ScrollView::isScrolling() const { return dragging_ || autoScroll_; }

void ScrollView::update(float dt) {
  if (autoScroll_) {
    autoElapsed_ += dt;
    // The frame step arrives as a float; this absorbs its rounding.
    if (autoElapsed_ >= autoTime_ - 1e-6) {
      autoScroll_ = false;
      setInnerY(autoTo_);
    } else {
      float t = float(autoElapsed_ / autoTime_);
      // Cubic ease-out: halfway through the time, t = 0.5 becomes 1 - 0.125 = 0.875 of the way.
      if (autoAtten_) t = 1 - (1 - t) * (1 - t) * (1 - t);  // slows into the end
      setInnerY(autoFrom_ + (autoTo_ - autoFrom_) * t);
    }
    return;
  }
  // Released beyond an end (bouncing): come back to it.
  const float y = inner_->getPositionY();
  const float clamped = std::clamp(y, minInnerY(), maxInnerY());
  // The return reuses the timed scroll, so it starts moving on the next update and isScrolling()
  // stays true until it ends.
  if (!dragging_ && y != clamped) {
    autoFrom_ = y;
    autoTo_ = clamped;
    autoTime_ = kBounceBackSeconds;
    autoElapsed_ = 0;
    autoAtten_ = true;
    autoScroll_ = true;
  }
}

// --- touches ---

bool ScrollView::touchable(const Vec2& world) const {
  if (!enabled_) return false;
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible() || n->getScaleX() == 0 || n->getScaleY() == 0) return false;
  if (!visibleWorldRect().containsPoint(world)) return false;
  // A scroll view inside another one answers only within the outer window too.
  for (const Node* n = getParent(); n; n = n->getParent())
    if (auto* outer = dynamic_cast<const ScrollView*>(n))
      if (!outer->visibleWorldRect().containsPoint(world)) return false;
  return true;
}

void ScrollView::beginOwnDrag(Touch* t) {
  // Stays false until the first move, so a press alone neither counts as scrolling nor stops a
  // timed scroll.
  dragging_ = false;
  dragStart_ = t->getLocation();
  innerStartY_ = inner_->getPositionY();
}

void ScrollView::dragTo(Touch* t) {
  if (!enabled_) return;
  if (!dragging_) {
    dragging_ = true;
    autoScroll_ = false;
  }
  // Vertical only: the content follows the finger's height, measured in the parent of the
  // container so a scaled view scrolls by what the finger covers.
  const float dy = convertToNodeSpace(t->getLocation()).y - convertToNodeSpace(dragStart_).y;
  // Computed from the start of the drag rather than added to the last position, so over-drag
  // damping does not build up from move to move.
  float y = innerStartY_ + dy;
  const float lo = minInnerY(), hi = maxInnerY();
  if (bounce_) {
    // Only the excess is halved: a y of 30 with the end at 0 becomes 15.
    if (y > hi) y = hi + (y - hi) * kOverDragFollow;
    if (y < lo) y = lo + (y - lo) * kOverDragFollow;
  } else {
    y = std::clamp(y, lo, hi);
  }
  setInnerY(y);
}

void ScrollView::endDrag() { dragging_ = false; }

void ScrollView::childTouchMoved(Button* from, Touch* t) {
  if (!enabled_) return;
  if (!dragging_) {
    // Measured in world units in any direction; exactly kDragThreshold still belongs to the
    // button.
    if (t->getLocation().distance(t->getStartLocation()) <= kDragThreshold) return;
    // The drag takes over from where the finger first went down.
    dragStart_ = t->getStartLocation();
    innerStartY_ = inner_->getPositionY();
    RefPtr<ScrollView> keep(this);
    if (from) from->cancelPress();
  }
  dragTo(t);
}

void ScrollView::childTouchEnded(Button*, Touch*) { endDrag(); }

// --- drawing ---

void ScrollView::visit(Renderer& renderer, const VisitState& parent) {
  if (!isVisible()) return;
  const AffineTransform world = parent.worldTransform * getNodeToParentTransform();
  if (!clipping_) {
    Node::visit(renderer, parent);
    drawBar(renderer, world);
    return;
  }
  const Size& s = getContentSize();
  const Rect px =
      renderer.viewTransform().applyToRect(world.applyToRect(Rect(0, 0, s.width, s.height)));
  const int tw = renderer.targetWidth(), th = renderer.targetHeight();
  SDL_Rect clip;
  clip.x = pixelClamp(std::floor(px.minX()), 0, tw);
  clip.y = pixelClamp(std::floor(px.minY()), 0, th);
  // Edges round outward and are clamped before subtracting: 10.3 to 50.2 gives x 10 and width 51 -
  // 10 = 41, keeping partly covered pixels.
  clip.w = pixelClamp(std::ceil(px.maxX()), 0, tw) - clip.x;
  clip.h = pixelClamp(std::ceil(px.maxY()), 0, th) - clip.y;
  SDL_Renderer* sdl = renderer.sdl();
  SDL_Rect outer{0, 0, 0, 0};
  const bool hadClip = sdl && SDL_RenderIsClipEnabled(sdl);
  if (hadClip) {
    SDL_RenderGetClipRect(sdl, &outer);
    SDL_Rect both;
    // Intersecting with the clip already set keeps a nested view inside its outer window. No
    // overlap gives an empty rectangle, which returns below before any clip state changes.
    if (!SDL_IntersectRect(&clip, &outer, &both)) both = SDL_Rect{0, 0, 0, 0};
    clip = both;
  }
  if (clip.w <= 0 || clip.h <= 0) return;  // nothing of it is on the target
  // Triangles batched so far belong to the old clip and must be sent before it changes; the flush
  // after drawing does the same for this view's own.
  renderer.flush();
  if (sdl) SDL_RenderSetClipRect(sdl, &clip);
  Node::visit(renderer, parent);
  drawBar(renderer, world);
  renderer.flush();
  if (sdl) SDL_RenderSetClipRect(sdl, hadClip ? &outer : nullptr);
}

void ScrollView::drawBar(Renderer& renderer, const AffineTransform& world) {
  if (!barEnabled_ || barOpacity_ == 0 || !isScrolling()) return;
  const Size view = getContentSize();
  const float innerH = inner_->getContentSize().height;
  if (!(innerH > view.height) || !(view.height > 0)) return;
  constexpr float kWidth = 4, kMargin = 2;
  // The bar takes the visible share of the window: 100 over 400 gives 25, with a floor of 8 so
  // that long content keeps a visible bar.
  const float h = std::max(view.height * view.height / innerH, 2 * kWidth);
  const float share = 1 - getScrolledPercentVertical() / 100;  // 1 at the top
  // With y up, share 1 puts the bar at the top: a window of 100 and a bar of 25 give y0 = 75.
  const float y0 = (view.height - h) * share;
  const float x1 = view.width - kMargin, x0 = x1 - kWidth;
  // Multiplied before dividing to keep precision: 128 and 128 give 16384 / 255 = 64.
  const uint8_t a = uint8_t(unsigned(barOpacity_) * getDisplayedOpacity() / 255);
  const Color4B c(128, 128, 128, a);
  const Vertex v[4] = {{world.apply(Vec2(x0, y0)), c, Vec2()},
                       {world.apply(Vec2(x1, y0)), c, Vec2()},
                       {world.apply(Vec2(x1, y0 + h)), c, Vec2()},
                       {world.apply(Vec2(x0, y0 + h)), c, Vec2()}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  renderer.drawTriangles(nullptr, v, 4, idx, 6);
}

}  // namespace eng
