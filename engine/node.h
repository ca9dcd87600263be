// Node: the scene-graph element. Position is where the anchor point sits in the parent;
// transform = translate(position) * rotate(clockwise degrees) * skew * scale *
// translate(-anchor in points). Children draw by local z-order, then arrival order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"

namespace eng {

class Action;
class Renderer;
class Scene;

// Drawing state handed down the tree while visiting.
struct VisitState {
  AffineTransform worldTransform;  // node to world (engine units)
  uint8_t parentOpacity = 255;     // the parent's displayed opacity
  Color3B parentColor;             // the parent's displayed colour
};

class Node : public Ref {
 public:
  static Node* create();
  virtual bool init() { return true; }
  ~Node() override;

  // Number of Node objects alive in the process; tests use it to prove scenes free everything.
  static long liveCount();

  // --- hierarchy. A parent retains its children. ---
  virtual void addChild(Node* child);  // keeps the child's local z-order
  virtual void addChild(Node* child, int localZOrder);
  virtual void addChild(Node* child, int localZOrder, int tag);
  virtual void addChild(Node* child, int localZOrder, const std::string& name);
  // Removing a node that is not a child (or removing twice) does nothing. cleanup stops the
  // child's actions and scheduled calls (recursively).
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeFromParentAndCleanup(bool cleanup);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeChildByName(const std::string& name, bool cleanup = true);
  Node* getChildByTag(int tag) const;  // first child with that tag, or null
  Node* getChildByName(const std::string& name) const;
  const std::vector<Node*>& getChildren() const { return children_; }
  // Retained copy, safe to iterate while callbacks add or remove children.
  std::vector<RefPtr<Node>> getChildrenSnapshot() const;
  size_t getChildrenCount() const { return children_.size(); }
  Node* getParent() const { return parent_; }
  Scene* getScene() const;  // the scene this node is in, or null

  // --- properties ---
  virtual void setPosition(const Vec2& p);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return position_; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }

  virtual void setAnchorPoint(const Vec2& a);  // normalised to the content size
  const Vec2& getAnchorPoint() const { return anchor_; }
  Vec2 getAnchorPointInPoints() const;
  virtual void setContentSize(const Size& s);
  const Size& getContentSize() const { return contentSize_; }
  // Layers and scenes: position names the lower-left corner; the anchor stays the pivot.
  void setIgnoreAnchorPointForPosition(bool v);
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }

  virtual void setScale(float s);  // both axes
  void setScale(float sx, float sy);
  virtual void setScaleX(float s);
  virtual void setScaleY(float s);
  float getScale() const { return scaleX_; }  // the x scale (games use uniform scales)
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  virtual void setRotation(float degrees);  // clockwise positive; sets both rotation axes
  float getRotation() const { return rotationX_; }
  void setRotationSkewX(float degrees);  // rotation of the node's x axis only
  void setRotationSkewY(float degrees);  // rotation of the node's y axis only
  float getRotationSkewX() const { return rotationX_; }
  float getRotationSkewY() const { return rotationY_; }
  void setSkewX(float degrees);
  void setSkewY(float degrees);
  float getSkewX() const { return skewX_; }
  float getSkewY() const { return skewY_; }

  virtual void setVisible(bool v);
  bool isVisible() const { return visible_; }
  virtual void setOpacity(uint8_t o);  // 0..255, the node's own value
  uint8_t getOpacity() const { return opacity_; }
  uint8_t getDisplayedOpacity() const;  // own value times the parent's where cascading is on
  virtual void setColor(const Color3B& c);
  const Color3B& getColor() const { return color_; }
  Color3B getDisplayedColor() const;
  void setCascadeOpacityEnabled(bool v) { cascadeOpacity_ = v; }
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  void setCascadeColorEnabled(bool v) { cascadeColor_ = v; }
  bool isCascadeColorEnabled() const { return cascadeColor_; }

  void setLocalZOrder(int z);
  int getLocalZOrder() const { return localZOrder_; }
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  void setName(const std::string& name) { name_ = name; }
  const std::string& getName() const { return name_; }
  void setUserData(void* p) { userData_ = p; }
  void* getUserData() const { return userData_; }

  // --- geometry ---
  virtual AffineTransform getNodeToParentTransform() const;
  AffineTransform getNodeToWorldTransform() const;
  AffineTransform getWorldToNodeTransform() const;
  Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
  // Axis-aligned box of the content rect under the node-to-parent transform. Empty at scale 0.
  virtual Rect getBoundingBox() const;

  // --- actions (stepped only while the node is in the running scene) ---
  Action* runAction(Action* action);  // retains it; returns it
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  void stopAllActionsByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t getNumberOfRunningActions() const;  // > 0 means "runs an action"

  // --- scheduler (calls die with the node) ---
  void scheduleUpdate();  // update(dt) every frame
  void unscheduleUpdate();
  virtual void update(float dt) { (void)dt; }
  // First call after `delay` seconds, or after `interval` when delay <= 0; then every
  // `interval`; repeat = further calls after the first (REPEAT_FOREVER for no end).
  // Scheduling an existing key re-arms it, counted from now.
  void schedule(const std::function<void(float)>& cb, float interval, unsigned repeat, float delay,
                const std::string& key);
  void schedule(const std::function<void(float)>& cb, float interval, const std::string& key);
  void scheduleOnce(const std::function<void(float)>& cb, float delay, const std::string& key);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  void unscheduleAllCallbacks();  // includes the per-frame update
  static constexpr unsigned REPEAT_FOREVER = 0xffffffffu;

  // --- lifecycle: entered when its scene becomes the running scene or when added to a
  // running parent; exited when removed or when the scene leaves.
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish() {}
  virtual void onExit();
  virtual void cleanup();  // stops actions and schedules, recursively
  bool isRunning() const { return running_; }
  // Paused nodes keep their actions and schedules but do not step them, nor get input.
  void pause();
  void resume();
  bool isPaused() const { return paused_; }

  // --- drawing ---
  // visit(): culls, sorts children, draws negative-z children, itself, then the rest.
  virtual void visit(Renderer& renderer, const VisitState& parent);
  virtual void draw(Renderer& renderer, const VisitState& self) {
    (void)renderer;
    (void)self;
  }
  // True once this node or a descendant changed what it draws since clearSubtreeDirty().
  bool isSubtreeDirty() const { return subtreeDirty_; }
  void clearSubtreeDirty();
  void markDirty();  // marks this node and its ancestors

  // Type name for dumps and finding nodes by type ("Node", "Sprite", ...).
  virtual const char* typeName() const { return "Node"; }

 protected:
  Node();
  void sortChildrenIfNeeded();
  VisitState childState(const VisitState& parent) const;
  bool transformIsDrawable(const AffineTransform& t) const;  // finite, not parked far away

  std::vector<Node*> children_;
  Node* parent_ = nullptr;

 private:
  void setParent(Node* p) { parent_ = p; }
  void detachChild(size_t index, bool cleanup);

  Vec2 position_;
  Vec2 anchor_;
  Size contentSize_;
  float scaleX_ = 1, scaleY_ = 1;
  float rotationX_ = 0, rotationY_ = 0;
  float skewX_ = 0, skewY_ = 0;
  bool ignoreAnchorForPosition_ = false;
  bool visible_ = true;
  uint8_t opacity_ = 255;
  Color3B color_;
  bool cascadeOpacity_ = false;
  bool cascadeColor_ = false;
  int localZOrder_ = 0;
  uint64_t orderOfArrival_ = 0;
  bool reorderDirty_ = false;
  int tag_ = -1;  // no tag
  std::string name_;
  void* userData_ = nullptr;
  bool running_ = false;
  bool paused_ = false;
  bool subtreeDirty_ = true;
};

// A node the size of the window whose position names its lower-left corner.
class Layer : public Node {
 public:
  static Layer* create();
  bool init() override;
  const char* typeName() const override { return "Layer"; }
};

// The root of a running tree. name is what the director's scene-change event reports.
class Scene : public Node {
 public:
  static Scene* create();
  bool init() override;
  const char* typeName() const override { return "Scene"; }
};

}  // namespace eng
