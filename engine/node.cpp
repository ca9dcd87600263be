#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "engine/action.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"

namespace eng {

namespace {

long gLiveNodes = 0;
// Arrival stamps are global so that a node moved between parents still sorts by when it
// arrived; 64 bits never wrap in practice.
uint64_t gArrivalCounter = 0;

// Beyond this a coordinate is a node parked out of the way (games park at about 1.2e10),
// not something on screen; float precision is gone there anyway.
constexpr float kFarAway = 1e9f;

// Sine and cosine of a clockwise angle in degrees, exact at multiples of 90 so that boxes of
// quarter-turned nodes land on whole numbers (hit tests use closed edges).
void sinCosDegrees(float degrees, float& s, float& c) {
  double d = std::fmod(double(degrees), 360.0);
  if (d < 0) d += 360.0;
  if (d == 0) {
    s = 0, c = 1;
  } else if (d == 90) {
    s = 1, c = 0;
  } else if (d == 180) {
    s = 0, c = -1;
  } else if (d == 270) {
    s = -1, c = 0;
  } else {
    double r = d * std::numbers::pi / 180.0;
    s = float(std::sin(r));
    c = float(std::cos(r));
  }
}

uint8_t mul255(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

}  // namespace

// --- construction ---

Node::Node() { ++gLiveNodes; }

Node* Node::create() {
  // The constructor is protected, so the shared factory cannot reach it.
  Node* n = new (std::nothrow) Node();
  if (!n) return nullptr;
  n->autorelease();
  return n;
}

long Node::liveCount() { return gLiveNodes; }

Node::~Node() {
  Director* d = Director::getInstance();
  d->getActionManager()->removeAllActionsFromTarget(this);
  d->getScheduler()->unscheduleAll(this);
  d->getEventDispatcher()->removeEventListenersForTarget(this, false);
  std::vector<Node*> kids;
  kids.swap(children_);
  for (Node* c : kids) {
    c->parent_ = nullptr;
    c->release();
  }
  --gLiveNodes;
}

// --- hierarchy ---

void Node::addChild(Node* child) {
  if (child) addChild(child, child->localZOrder_);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
  if (!child) return;
  child->tag_ = tag;
  addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
  if (!child) return;
  child->name_ = name;
  addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder) {
  if (!child || child == this || child->parent_) return;  // a node has one parent
  // A node cannot become its own descendant.
  for (Node* p = parent_; p; p = p->parent_)
    if (p == child) return;
  child->retain();
  child->localZOrder_ = localZOrder;
  child->orderOfArrival_ = ++gArrivalCounter;
  child->parent_ = this;
  children_.push_back(child);
  reorderDirty_ = true;
  markDirty();
  if (running_) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

void Node::detachChild(size_t index, bool cleanup) {
  Node* child = children_[index];
  // Keep it alive through onExit/cleanup; those may run game callbacks.
  RefPtr<Node> keep(child);
  if (child->running_) child->onExit();
  if (cleanup) child->cleanup();
  // The callbacks above may have moved things around.
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->parent_ = nullptr;
  child->release();
  markDirty();
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->parent_ != this) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  detachChild(size_t(it - children_.begin()), cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  for (auto& c : getChildrenSnapshot()) removeChild(c.get(), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
  if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

Node* Node::getChildByTag(int tag) const {
  for (Node* c : children_)
    if (c->tag_ == tag) return c;
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (Node* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

std::vector<RefPtr<Node>> Node::getChildrenSnapshot() const {
  return std::vector<RefPtr<Node>>(children_.begin(), children_.end());
}

Scene* Node::getScene() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- properties ---

void Node::setPosition(const Vec2& p) {
  if (p == position_) return;
  position_ = p;
  markDirty();
}

void Node::setAnchorPoint(const Vec2& a) {
  if (a == anchor_) return;
  anchor_ = a;
  markDirty();
}

Vec2 Node::getAnchorPointInPoints() const {
  return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
}

void Node::setContentSize(const Size& s) {
  if (s == contentSize_) return;
  contentSize_ = s;
  markDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool v) {
  if (v == ignoreAnchorForPosition_) return;
  ignoreAnchorForPosition_ = v;
  markDirty();
}

void Node::setScale(float s) { setScale(s, s); }

void Node::setScale(float sx, float sy) {
  if (sx == scaleX_ && sy == scaleY_) return;
  scaleX_ = sx;
  scaleY_ = sy;
  markDirty();
}

void Node::setScaleX(float s) { setScale(s, scaleY_); }
void Node::setScaleY(float s) { setScale(scaleX_, s); }

void Node::setRotation(float degrees) {
  if (degrees == rotationX_ && degrees == rotationY_) return;
  rotationX_ = rotationY_ = degrees;
  markDirty();
}

void Node::setRotationSkewX(float degrees) {
  if (degrees == rotationX_) return;
  rotationX_ = degrees;
  markDirty();
}

void Node::setRotationSkewY(float degrees) {
  if (degrees == rotationY_) return;
  rotationY_ = degrees;
  markDirty();
}

void Node::setSkewX(float degrees) {
  if (degrees == skewX_) return;
  skewX_ = degrees;
  markDirty();
}

void Node::setSkewY(float degrees) {
  if (degrees == skewY_) return;
  skewY_ = degrees;
  markDirty();
}

void Node::setVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  markDirty();
}

void Node::setOpacity(uint8_t o) {
  if (o == opacity_) return;
  opacity_ = o;
  markDirty();
}

uint8_t Node::getDisplayedOpacity() const {
  if (parent_ && parent_->cascadeOpacity_) return mul255(opacity_, parent_->getDisplayedOpacity());
  return opacity_;
}

void Node::setColor(const Color3B& c) {
  if (c == color_) return;
  color_ = c;
  markDirty();
}

Color3B Node::getDisplayedColor() const {
  if (parent_ && parent_->cascadeColor_) {
    Color3B p = parent_->getDisplayedColor();
    return {mul255(color_.r, p.r), mul255(color_.g, p.g), mul255(color_.b, p.b)};
  }
  return color_;
}

void Node::setLocalZOrder(int z) {
  if (z == localZOrder_) return;
  localZOrder_ = z;
  // A reordered node goes last among its new equals, as if it had just arrived.
  orderOfArrival_ = ++gArrivalCounter;
  if (parent_) {
    parent_->reorderDirty_ = true;
    parent_->markDirty();
  }
}

// --- geometry ---

AffineTransform Node::getNodeToParentTransform() const {
  float sx, cx, sy, cy;
  sinCosDegrees(rotationX_, sx, cx);
  sinCosDegrees(rotationY_, sy, cy);
  // Clockwise rotation of each axis (y up): the x axis goes to (cos, -sin), the y axis to
  // (sin, cos).
  AffineTransform r{cx, -sx, sy, cy, 0, 0};
  AffineTransform m = r;
  if (skewX_ != 0 || skewY_ != 0) {
    double kx = double(skewX_) * std::numbers::pi / 180.0;
    double ky = double(skewY_) * std::numbers::pi / 180.0;
    AffineTransform k{1, float(std::tan(ky)), float(std::tan(kx)), 1, 0, 0};
    m = r * k;
  }
  m = m * AffineTransform::scaling(scaleX_, scaleY_);
  Vec2 ap = getAnchorPointInPoints();
  Vec2 origin = position_;
  if (ignoreAnchorForPosition_) origin += ap;
  m = AffineTransform::translation(origin.x, origin.y) * m;
  if (ap.x != 0 || ap.y != 0) m = m * AffineTransform::translation(-ap.x, -ap.y);
  return m;
}

AffineTransform Node::getNodeToWorldTransform() const {
  AffineTransform t = getNodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
  return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
  return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
  return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
  return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
  AffineTransform t = getNodeToParentTransform();
  // A flattened node covers no area whatever its rotation: nothing can hit it.
  if (scaleX_ == 0 || scaleY_ == 0) return Rect(t.apply(getAnchorPointInPoints()), Size());
  return t.applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- actions ---

Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  Director::getInstance()->getActionManager()->addAction(action, this);
  return action;
}

void Node::stopAllActions() {
  Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
  if (action && action->getTarget() == this)
    Director::getInstance()->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
  Director::getInstance()->getActionManager()->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
  Director::getInstance()->getActionManager()->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
  return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
  return Director::getInstance()->getActionManager()->numberOfRunningActions(this);
}

// --- scheduler ---

void Node::scheduleUpdate() { Director::getInstance()->getScheduler()->scheduleUpdate(this); }

void Node::unscheduleUpdate() { Director::getInstance()->getScheduler()->unscheduleUpdate(this); }

void Node::schedule(const std::function<void(float)>& cb, float interval, unsigned repeat,
                    float delay, const std::string& key) {
  Director::getInstance()->getScheduler()->schedule(this, key, cb, interval, repeat, delay);
}

void Node::schedule(const std::function<void(float)>& cb, float interval, const std::string& key) {
  schedule(cb, interval, REPEAT_FOREVER, 0, key);
}

void Node::scheduleOnce(const std::function<void(float)>& cb, float delay, const std::string& key) {
  // The delay alone decides the one call; a zero delay still waits for a later frame.
  schedule(cb, 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
  Director::getInstance()->getScheduler()->unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
  return Director::getInstance()->getScheduler()->isScheduled(this, key);
}

void Node::unscheduleAllCallbacks() {
  Director::getInstance()->getScheduler()->unscheduleAll(this);
}

// --- lifecycle ---

void Node::onEnter() {
  if (running_) return;
  running_ = true;
  for (auto& c : getChildrenSnapshot())
    if (c->parent_ == this) c->onEnter();
}

void Node::onExit() {
  if (!running_) return;
  running_ = false;
  for (auto& c : getChildrenSnapshot())
    if (c->parent_ == this) c->onExit();
}

void Node::cleanup() {
  stopAllActions();
  unscheduleAllCallbacks();
  for (auto& c : getChildrenSnapshot())
    if (c->parent_ == this) c->cleanup();
}

void Node::pause() { paused_ = true; }

void Node::resume() { paused_ = false; }

// --- drawing ---

void Node::sortChildrenIfNeeded() {
  if (!reorderDirty_) return;
  reorderDirty_ = false;
  std::sort(children_.begin(), children_.end(), [](const Node* l, const Node* r) {
    if (l->localZOrder_ != r->localZOrder_) return l->localZOrder_ < r->localZOrder_;
    return l->orderOfArrival_ < r->orderOfArrival_;
  });
}

VisitState Node::childState(const VisitState& parent) const {
  VisitState s;
  s.worldTransform = parent.worldTransform * getNodeToParentTransform();
  bool cascadeO = parent_ && parent_->cascadeOpacity_;
  bool cascadeC = parent_ && parent_->cascadeColor_;
  s.parentOpacity = cascadeO ? mul255(opacity_, parent.parentOpacity) : opacity_;
  if (cascadeC) {
    const Color3B& p = parent.parentColor;
    s.parentColor = {mul255(color_.r, p.r), mul255(color_.g, p.g), mul255(color_.b, p.b)};
  } else {
    s.parentColor = color_;
  }
  return s;
}

bool Node::transformIsDrawable(const AffineTransform& t) const {
  for (float v : {t.a, t.b, t.c, t.d})
    if (!std::isfinite(v)) return false;
  return std::isfinite(t.tx) && std::isfinite(t.ty) && std::fabs(t.tx) < kFarAway &&
         std::fabs(t.ty) < kFarAway;
}

void Node::visit(Renderer& renderer, const VisitState& parent) {
  if (!visible_) return;
  VisitState self = childState(parent);
  // Parked nodes (and everything under them) are skipped before any drawing maths.
  if (!transformIsDrawable(self.worldTransform)) return;
  sortChildrenIfNeeded();
  if (children_.empty()) {
    draw(renderer, self);
    return;
  }
  // Drawing never changes the tree in our engine, but a draw that does (a label relayout
  // touching parents) must not invalidate the loop: iterate a retained copy.
  auto kids = getChildrenSnapshot();
  size_t i = 0;
  for (; i < kids.size() && kids[i]->localZOrder_ < 0; ++i) kids[i]->visit(renderer, self);
  draw(renderer, self);
  for (; i < kids.size(); ++i) kids[i]->visit(renderer, self);
}

void Node::clearSubtreeDirty() {
  if (!subtreeDirty_) return;
  subtreeDirty_ = false;
  for (Node* c : children_) c->clearSubtreeDirty();
}

// Invariant: the ancestors of a dirty node are dirty, so the walk stops at the first one
// already marked.
void Node::markDirty() {
  for (Node* n = this; n && !n->subtreeDirty_; n = n->parent_) n->subtreeDirty_ = true;
}

// --- Layer and Scene ---

Layer* Layer::create() { return createAutoreleased<Layer>(); }

bool Layer::init() {
  setContentSize(Director::getInstance()->getWinSize());
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setIgnoreAnchorPointForPosition(true);
  return true;
}

Scene* Scene::create() { return createAutoreleased<Scene>(); }

bool Scene::init() {
  // A screen's set-up runs between making its scene and running it; the loops it starts
  // there are its own (the director stops every other loop when this scene takes over).
  AudioEngine::instance().setScope(this);
  setContentSize(Director::getInstance()->getWinSize());
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setIgnoreAnchorPointForPosition(true);
  return true;
}

}  // namespace eng
