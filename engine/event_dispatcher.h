// Input: touch listeners (all touches at once; one touch at a time for widgets) and key
// listeners. A listener works while its node is in the running scene and not paused. One
// enable switch turns all input off; the director also blocks input while a fade runs.
#pragma once

#include <functional>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"

namespace eng {

class Node;

struct Touch {
  int id = 0;
  Vec2 location;       // engine units, y up (world)
  Vec2 previous;       // location at the previous event
  Vec2 startLocation;  // where it began
  Vec2 getLocation() const { return location; }
  Vec2 getPreviousLocation() const { return previous; }
  Vec2 getStartLocation() const { return startLocation; }
  int getId() const { return id; }
};

enum class KeyCode { Back, Escape, Enter, Space, Other };
enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventListener : public Ref {
 public:
  Node* getNode() const { return node_; }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }

 protected:
  friend class EventDispatcher;
  Node* node_ = nullptr;  // weak; removed when the node dies
  bool enabled_ = true;
  bool removed_ = false;
};

class EventListenerTouchAllAtOnce : public EventListener {
 public:
  static EventListenerTouchAllAtOnce* create();
  bool init() { return true; }
  // Touches sorted by id (the first is the lowest id).
  std::function<void(const std::vector<Touch*>&)> onTouchesBegan, onTouchesMoved, onTouchesEnded,
      onTouchesCancelled;
};

class EventListenerTouchOneByOne : public EventListener {
 public:
  static EventListenerTouchOneByOne* create();
  bool init() { return true; }
  std::function<bool(Touch*)> onTouchBegan;  // true claims the touch
  std::function<void(Touch*)> onTouchMoved, onTouchEnded, onTouchCancelled;
  bool swallowTouches = true;  // a claimed touch is kept from listeners below
};

class EventListenerKeyboard : public EventListener {
 public:
  static EventListenerKeyboard* create();
  bool init() { return true; }
  std::function<void(KeyCode)> onKeyPressed, onKeyReleased;
};

class EventDispatcher {
 public:
  EventDispatcher() = default;
  ~EventDispatcher();  // releases every listener
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // The listener lives while its node lives; priority follows the node's draw order
  // (topmost first). Retains the listener; adding it twice does nothing.
  void addEventListenerWithSceneGraphPriority(EventListener* l, Node* node);
  void removeEventListener(EventListener* l);  // safe inside a handler
  void removeEventListenersForTarget(Node* node, bool recursive = false);
  void removeAllEventListeners();            // director reset
  void setEnabled(bool e) { enabled_ = e; }  // the one switch for all input
  bool isEnabled() const { return enabled_; }
  // Set by the director while a transition runs.
  void setBlocked(bool b) { blocked_ = b; }
  bool isBlocked() const { return blocked_; }

  // Called by the director at the start of a frame. One-by-one listeners are tried
  // topmost first and the first that claims a touch keeps it (swallowTouches off: later
  // ones may claim it too); moved, ended and cancelled go to the claimants only. Every
  // all-at-once listener (topmost first) then receives every touch. Touches are passed
  // sorted by id. Only listeners whose node is running with no paused ancestor, in the
  // running scene, are called. While disabled or blocked, input is dropped (an ended or
  // cancelled touch still releases its claims), and so is the rest of a touch that began
  // then: nobody sees a move or a lift of a touch whose start they never saw.
  void dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches);
  void dispatchKey(KeyCode key, bool pressed);
  // Releases l's claim of t and calls l->onTouchCancelled (a scroll view taking a drag
  // over a button). Does nothing when l does not hold t.
  void cancelClaim(EventListenerTouchOneByOne* l, Touch* t);
  bool isClaimedBy(const EventListenerTouchOneByOne* l, int touchId) const;
  size_t listenerCount() const;

 private:
  struct Entry {
    EventListener* listener;  // retained
  };
  struct Ordered {
    std::vector<RefPtr<EventListenerTouchOneByOne>> oneByOne;
    std::vector<RefPtr<EventListenerTouchAllAtOnce>> allAtOnce;
    std::vector<RefPtr<EventListenerKeyboard>> keyboard;
  };
  Ordered orderedListeners(bool touch) const;
  void releaseClaim(int touchId, const EventListener* l);
  std::vector<Entry> listeners_;
  std::vector<std::pair<int, EventListenerTouchOneByOne*>> claims_;  // touch id -> claimant
  std::vector<int> unseen_;  // touches that began while input was off: their rest is dropped
  bool enabled_ = true;
  bool blocked_ = false;
  int dispatching_ = 0;
};

}  // namespace eng
