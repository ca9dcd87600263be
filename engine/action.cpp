#include "engine/action.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/node.h"

namespace eng {

// --- Action ---

void Action::startWithTarget(Node* target) { target_ = target; }

void Action::stop() { target_ = nullptr; }

// --- ActionInterval ---

bool ActionInterval::initWithDuration(double d) {
  duration_ = (d > kTimeEpsilon) ? d : 0;  // also turns NaN into 0
  return true;
}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0;
  firstStep_ = true;
  done_ = false;
}

double ActionInterval::step(double dt) {
  if (done_) return dt;
  if (!target_) {
    done_ = true;
    return 0;
  }
  if (!(dt > 0)) dt = 0;
  firstStep_ = false;
  elapsed_ += dt;
  if (elapsed_ >= duration_ - kTimeEpsilon) {
    double left = std::max(0.0, elapsed_ - duration_);
    elapsed_ = duration_;
    done_ = true;
    update(1.0f);
    return left;
  }
  update(float(elapsed_ / duration_));
  return 0;
}

// --- ActionInstant ---

void ActionInstant::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  done_ = false;
}

double ActionInstant::step(double dt) {
  if (done_) return dt;
  done_ = true;
  if (target_) execute();
  return (dt > 0) ? dt : 0;
}

// --- ActionManager ---

namespace {

// A paused scene (the outgoing one during a fade) pauses only its root, so the whole chain
// of ancestors decides whether a node's actions step.
bool stepsNow(const Node* n) {
  if (!n->isRunning()) return false;
  for (; n; n = n->getParent())
    if (n->isPaused()) return false;
  return true;
}

}  // namespace

ActionManager::~ActionManager() { removeAll(); }

void ActionManager::addAction(Action* action, Node* target) {
  if (!action || !target) return;
  if (action->attached_) {
    logWarning("an action that is already running was run again; ignored");
    return;
  }
  action->retain();
  action->attached_ = true;
  entries_.push_back(Entry{action, target, false, true, stepping_ ? chain_ + 1 : 0});
  ++counts_[target];
  ++live_;
  // Start values are read at the first step, in the frame's action step, so an action run
  // from an update after others already wrote the property this frame starts from what
  // they wrote (the later write wins, and a shrink given again each frame still shrinks).
  action->target_ = target;
}

void ActionManager::detach(size_t i) {
  Entry& e = entries_[i];
  if (e.removed) return;
  e.removed = true;
  dirty_ = true;
  --live_;
  auto it = counts_.find(e.target);
  if (it != counts_.end() && --it->second == 0) counts_.erase(it);
  Action* a = e.action;
  a->attached_ = false;
  a->stop();
  if (!stepping_) {
    // Outside a step nothing is executing inside the action, so it can go now.
    e.action = nullptr;
    a->release();
  }
}

void ActionManager::removeAction(Action* action) {
  if (!action || !action->attached_) return;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].removed && entries_[i].action == action) {
      detach(i);
      return;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  if (!counts_.contains(target)) return;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].removed && entries_[i].target == target) detach(i);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  if (!counts_.contains(target)) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (!e.removed && e.target == target && e.action->getTag() == tag) {
      detach(i);
      return;
    }
  }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
  if (!counts_.contains(target)) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (!e.removed && e.target == target && e.action->getTag() == tag) detach(i);
  }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  if (!counts_.contains(target)) return nullptr;
  for (const Entry& e : entries_)
    if (!e.removed && e.target == target && e.action->getTag() == tag) return e.action;
  return nullptr;
}

size_t ActionManager::numberOfRunningActions(const Node* target) const {
  auto it = counts_.find(target);
  return it == counts_.end() ? 0 : it->second;
}

void ActionManager::removeAll() {
  for (size_t i = 0; i < entries_.size(); ++i) detach(i);
  if (!stepping_) compact();
}

void ActionManager::compact() {
  size_t out = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.removed) {
      if (e.action) e.action->release();
      continue;
    }
    entries_[out++] = e;
  }
  entries_.resize(out);
  dirty_ = false;
}

void ActionManager::update(double dt) {
  if (stepping_) return;  // a step never runs inside another
  if (!(dt > 0)) dt = 0;
  stepping_ = true;
  // Entries appended while stepping (a callback that runs an action) are reached by this
  // loop too, so they take their first step in this frame; chains of such starts are cut
  // after kMaxChain so a callback that restarts itself cannot hang the frame.
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.removed) continue;
    if (e.chain > kMaxChain) {
      e.chain = 0;  // first step next frame
      continue;
    }
    if (!stepsNow(e.target)) continue;
    double d = e.fresh ? 0.0 : dt;
    if (e.fresh) e.action->startWithTarget(e.target);
    e.fresh = false;
    chain_ = e.chain;
    e.chain = 0;
    Action* a = e.action;
    a->step(d);
    // entries_ may have grown (and moved) during the step.
    if (!entries_[i].removed && a->isDone()) detach(i);
  }
  chain_ = 0;
  stepping_ = false;
  if (dirty_) compact();
}

}  // namespace eng
