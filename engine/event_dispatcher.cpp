/*
 * Routes touches and key presses to listeners attached to nodes of the running scene, the topmost
 * node first. Each dispatch asks orderedListeners for a snapshot that holds its own references,
 * then checks every listener again just before calling it, because a handler may remove listeners,
 * pause nodes or change scenes. Two lists carry state from one touch dispatch to the next: claims_
 * links a touch id to the listeners that accepted its start, and unseen_ holds ids whose start was
 * dropped while input was off. Claims are raw pointers, so they must be erased before the listener
 * they name is released.
 */
#include "engine/event_dispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/director.h"
#include "engine/node.h"
#include "engine/scheduler.h"

namespace eng {

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
  return createAutoreleased<EventListenerTouchAllAtOnce>();
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
  return createAutoreleased<EventListenerTouchOneByOne>();
}

EventListenerKeyboard* EventListenerKeyboard::create() {
  return createAutoreleased<EventListenerKeyboard>();
}

namespace {

// Draw order of every node of the tree: the same walk as drawing (negative z children,
// the node, the rest; equal z in arrival order). Higher index = drawn later = on top.
void numberInDrawOrder(const Node* node, std::unordered_map<const Node*, size_t>& order) {
  // The children are copied so that sorting leaves the node's own list alone. With children at z
  // 2, -1 and 0, none having children, the -1 child gets index 0, the node 1, the z 0 child 2 and
  // the z 2 child 3.
  std::vector<const Node*> kids(node->getChildren().begin(), node->getChildren().end());
  std::stable_sort(kids.begin(), kids.end(), [](const Node* a, const Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder();
  });
  size_t i = 0;
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) numberInDrawOrder(kids[i], order);
  // The map's size is the count of nodes numbered so far, which makes it the next free index.
  order.emplace(node, order.size());
  for (; i < kids.size(); ++i) numberInDrawOrder(kids[i], order);
}

// A listener answers only while it is attached, switched on, and its node is active in
// the running scene. Checked again before every call: a handler may pause or change scenes.
bool answers(const EventListener* l) {
  // Removal sets node_ to null, so this test must come before the node is used below.
  if (!l->isEnabled() || !l->getNode()) return false;
  const Node* n = l->getNode();
  if (!Scheduler::isActive(n)) return false;
  const Scene* running = Director::getInstance()->getRunningScene();
  return running && n->getScene() == running;
}

}  // namespace

EventDispatcher::~EventDispatcher() { removeAllEventListeners(); }

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* l, Node* node) {
  if (!l || !node) return;
  // A listener belongs to one node at a time: adding it again, even with another node, keeps the
  // first attachment.
  for (const Entry& e : listeners_)
    if (e.listener == l) return;
  l->retain();
  l->node_ = node;
  // Cleared so that a listener removed earlier can be attached again.
  l->removed_ = false;
  listeners_.push_back({l});
}

void EventDispatcher::removeEventListener(EventListener* l) {
  if (!l) return;
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [l](const Entry& e) { return e.listener == l; });
  if (it == listeners_.end()) return;
  // Claims hold no reference, so they go before the release below can destroy the listener.
  std::erase_if(claims_, [l](const auto& c) { return c.second == l; });
  listeners_.erase(it);
  l->removed_ = true;
  l->node_ = nullptr;
  l->release();  // a dispatch in progress holds its own reference
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
  if (!node) return;
  // Collected first because removeEventListener erases from listeners_, which would break a loop
  // running over it. Each pointer stays valid until its turn, since its entry still holds a
  // reference.
  std::vector<EventListener*> doomed;
  for (const Entry& e : listeners_)
    if (e.listener->node_ == node) doomed.push_back(e.listener);
  for (EventListener* l : doomed) removeEventListener(l);
  if (recursive)
    for (Node* c : node->getChildren()) removeEventListenersForTarget(c, true);
}

void EventDispatcher::removeAllEventListeners() {
  claims_.clear();
  unseen_.clear();
  std::vector<Entry> all;
  // The swap empties listeners_ before anything is released, so code run by a listener's
  // destruction finds no half-released entries.
  all.swap(listeners_);
  for (Entry& e : all) {
    e.listener->removed_ = true;
    e.listener->node_ = nullptr;
    e.listener->release();
  }
}

size_t EventDispatcher::listenerCount() const { return listeners_.size(); }

EventDispatcher::Ordered EventDispatcher::orderedListeners(bool touch) const {
  Ordered out;
  const Scene* running = Director::getInstance()->getRunningScene();
  if (!running || listeners_.empty()) return out;
  // Numbered afresh for each dispatch, so changes of z order or parent count from the next event
  // on.
  std::unordered_map<const Node*, size_t> order;
  numberInDrawOrder(running, order);

  struct Ranked {
    EventListener* l;
    size_t nodeOrder;
    size_t added;
  };
  std::vector<Ranked> ranked;
  for (size_t i = 0; i < listeners_.size(); ++i) {
    EventListener* l = listeners_[i].listener;
    auto it = order.find(l->node_);
    // A node missing from the map is not in the running scene's tree, so its listener is left out.
    if (it == order.end() || !answers(l)) continue;
    ranked.push_back({l, it->second, i});
  }
  // Topmost node first; listeners of one node in the order they were added.
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    // std::sort does not keep equal items in order, so the position in listeners_ settles ties
    // within one node.
    if (a.nodeOrder != b.nodeOrder) return a.nodeOrder > b.nodeOrder;
    return a.added < b.added;
  });
  for (const Ranked& r : ranked) {
    if (touch) {
      if (auto* o = dynamic_cast<EventListenerTouchOneByOne*>(r.l))
        out.oneByOne.emplace_back(o);
      else if (auto* a = dynamic_cast<EventListenerTouchAllAtOnce*>(r.l))
        out.allAtOnce.emplace_back(a);
    } else if (auto* k = dynamic_cast<EventListenerKeyboard*>(r.l)) {
      out.keyboard.emplace_back(k);
    }
  }
  return out;
}

// Drops l's claim on the touch, or the claims of all listeners on it when l is null.
void EventDispatcher::releaseClaim(int touchId, const EventListener* l) {
  std::erase_if(claims_, [&](const auto& c) {
    return c.first == touchId && (l == nullptr || c.second == l);
  });
}

bool EventDispatcher::isClaimedBy(const EventListenerTouchOneByOne* l, int touchId) const {
  for (const auto& c : claims_)
    if (c.first == touchId && c.second == l) return true;
  return false;
}

void EventDispatcher::cancelClaim(EventListenerTouchOneByOne* l, Touch* t) {
  if (!l || !t || !isClaimedBy(l, t->id)) return;
  // The handler may remove l from the dispatcher, so this reference keeps it alive until the call
  // returns. The claim is released before the call, so a nested cancelClaim for the same touch
  // does nothing.
  RefPtr<EventListenerTouchOneByOne> keep(l);
  releaseClaim(t->id, l);
  if (l->onTouchCancelled && !l->removed_) l->onTouchCancelled(t);
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touchesIn) {
  const bool finishing = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  auto unseen = [this](int id) { return std::find(unseen_.begin(), unseen_.end(), id); };
  // With input off no handler runs, but the bookkeeping goes on. A move changes nothing here, so a
  // touch claimed earlier still reaches its claimants if input returns before it ends.
  if (!enabled_ || blocked_) {
    for (const Touch* t : touchesIn) {
      if (!t) continue;
      if (phase == TouchPhase::Began && unseen(t->id) == unseen_.end()) unseen_.push_back(t->id);
      if (finishing) {
        releaseClaim(t->id, nullptr);
        if (auto it = unseen(t->id); it != unseen_.end()) unseen_.erase(it);
      }
    }
    return;
  }
  std::vector<Touch*> touches;
  for (Touch* t : touchesIn) {
    if (!t) continue;
    auto it = unseen(t->id);
    // If touch 3 began while input was off, its later moves are skipped and its end is skipped and
    // forgets the id. A new start of id 3 also clears the old mark, but is delivered.
    if (it != unseen_.end()) {
      if (phase == TouchPhase::Began || finishing) unseen_.erase(it);
      if (phase != TouchPhase::Began) continue;
    }
    touches.push_back(t);
  }
  if (touches.empty()) return;
  std::stable_sort(touches.begin(), touches.end(),
                   [](const Touch* a, const Touch* b) { return a->id < b->id; });

  ++dispatching_;
  Ordered ordered = orderedListeners(true);

  for (Touch* t : touches) {
    if (phase == TouchPhase::Began) {
      // A touch id that begins again starts with no claimant.
      releaseClaim(t->id, nullptr);
      // The first claimant with swallowTouches on ends the search. If the top listener claims with
      // it off and the second claims with it on, both hold the touch and a third is not asked.
      for (auto& l : ordered.oneByOne) {
        if (l->removed_ || !answers(l.get()) || !l->onTouchBegan) continue;
        if (!l->onTouchBegan(t)) continue;
        if (l->removed_) continue;  // removed itself while claiming
        claims_.emplace_back(t->id, l.get());
        if (l->swallowTouches) break;
      }
      continue;
    }
    // Copy: handlers may cancel or remove claims.
    std::vector<EventListenerTouchOneByOne*> holders;
    for (const auto& c : claims_)
      if (c.first == t->id) holders.push_back(c.second);
    for (EventListenerTouchOneByOne* raw : holders) {
      // An earlier holder's handler may have cancelled this claim or removed the listener. Only
      // the pointer's value is compared here; a claim that still exists means the listener is
      // still retained, so taking a reference next is valid.
      if (!isClaimedBy(raw, t->id)) continue;
      RefPtr<EventListenerTouchOneByOne> l(raw);
      // Released before the handler runs, so isClaimedBy is already false inside an ended or
      // cancelled handler.
      if (finishing) releaseClaim(t->id, raw);
      if (l->removed_ || !answers(raw)) continue;
      // A copy of the callback is called, so a handler may replace the listener's own callback
      // while it runs.
      auto fn = phase == TouchPhase::Moved   ? l->onTouchMoved
                : phase == TouchPhase::Ended ? l->onTouchEnded
                                             : l->onTouchCancelled;
      if (fn) fn(t);
    }
    if (finishing) releaseClaim(t->id, nullptr);
  }

  for (auto& l : ordered.allAtOnce) {
    if (l->removed_ || !answers(l.get())) continue;
    auto fn = phase == TouchPhase::Began   ? l->onTouchesBegan
              : phase == TouchPhase::Moved ? l->onTouchesMoved
              : phase == TouchPhase::Ended ? l->onTouchesEnded
                                           : l->onTouchesCancelled;
    if (fn) fn(touches);
  }
  --dispatching_;
}

// Keys have no claims: each answering keyboard listener gets the event, topmost first, and none
// can stop it for the others.
void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
  if (!enabled_ || blocked_) return;
  ++dispatching_;
  Ordered ordered = orderedListeners(false);
  for (auto& l : ordered.keyboard) {
    if (l->removed_ || !answers(l.get())) continue;
    auto fn = pressed ? l->onKeyPressed : l->onKeyReleased;
    if (fn) fn(key);
  }
  --dispatching_;
}

}  // namespace eng
