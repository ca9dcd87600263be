// Action base classes and the action manager. Timing rules:
// - an action started during a frame takes its first step (no time elapsed) in that frame's
//   action step; it ends on the first frame at or after start + duration and its last step
//   lands exactly on the end value;
// - step() returns the time left over past the end, so sequences and repeats pass it on;
// - actions step in the order they were started; a later write to the same property wins.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/ref.h"

namespace eng {

class Node;

// Times within this of an end count as reaching it, so 18 steps of 1/60 s make 0.3 s.
inline constexpr double kTimeEpsilon = 1e-9;

class Action : public Ref {
 public:
  static constexpr int INVALID_TAG = -1;
  // Called once when the action is attached to (or restarted on) target.
  virtual void startWithTarget(Node* target);
  // Advances by dt seconds (dt may be 0) and returns the leftover past the end (0 while
  // running). After the call that finishes it, isDone() is true.
  virtual double step(double dt) = 0;
  virtual bool isDone() const = 0;
  virtual void stop();  // detaches; does not apply an end value
  virtual double getDuration() const { return 0; }

  Node* getTarget() const { return target_; }
  int getTag() const { return tag_; }
  void setTag(int t) { tag_ = t; }

 protected:
  Action() = default;
  Node* target_ = nullptr;  // weak: the manager drops actions of freed nodes
  int tag_ = INVALID_TAG;

 private:
  friend class ActionManager;
  bool attached_ = false;  // held by the manager; running it a second time is ignored
};

// Actions with a duration; progress t in [0, 1] drives update(t).
class ActionInterval : public Action {
 public:
  double getDuration() const override { return duration_; }
  void startWithTarget(Node* target) override;
  double step(double dt) override;  // accumulates elapsed; calls update(clamped t)
  bool isDone() const override { return done_; }
  virtual void update(float t) = 0;  // t == 1 exactly on the last step
  double getElapsed() const { return elapsed_; }

 protected:
  bool initWithDuration(double d);
  double duration_ = 0;
  double elapsed_ = 0;
  bool firstStep_ = true;
  bool done_ = false;
};

// Instant actions complete on their first step and pass the whole dt on.
class ActionInstant : public Action {
 public:
  void startWithTarget(Node* target) override;
  double step(double dt) override;  // calls execute() once
  bool isDone() const override { return done_; }
  virtual void execute() = 0;

 protected:
  bool done_ = false;
};

// Steps every running action once per frame, in start order; skips (does not step) actions
// whose node is not running or is paused.
class ActionManager {
 public:
  ActionManager() = default;
  ~ActionManager();
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;

  void addAction(Action* action, Node* target);  // retains; starts it at once
  void removeAction(Action* action);
  void removeAllActionsFromTarget(Node* target);
  void removeActionByTag(int tag, Node* target);  // first one with that tag
  void removeAllActionsByTag(int tag, Node* target);
  Action* getActionByTag(int tag, const Node* target) const;
  size_t numberOfRunningActions(const Node* target) const;
  void update(double dt);
  size_t totalCount() const { return live_; }  // attached actions of all nodes
  void removeAll();                            // every action of every node (director reset)

 private:
  // Starts made by callbacks of actions that were themselves started in the same frame's
  // step take their first step in that step only up to this depth; deeper ones wait a frame.
  static constexpr int kMaxChain = 16;
  struct Entry {
    Action* action;  // retained; null once released
    Node* target;
    bool removed;
    bool fresh;  // the first step takes no time
    int chain;
  };
  void detach(size_t index);
  void compact();
  std::vector<Entry> entries_;                      // start order
  std::unordered_map<const Node*, size_t> counts_;  // attached actions per node
  size_t live_ = 0;
  bool stepping_ = false;
  bool dirty_ = false;
  int chain_ = 0;
};

}  // namespace eng
