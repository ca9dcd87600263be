#include "engine/scheduler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/director.h"
#include "engine/node.h"

namespace eng {

namespace {

// Frame sums like 6 x (1/60) land a hair below 0.1, and 1.f / 60 reads a hair above a frame;
// this absorbs both without ever absorbing a real frame.
constexpr double kEpsilon = 1e-6;

// 0.1f is 0.100000001490116...; taken as 0.1 so that 0.1 s is exactly 6 frames at 60 Hz.
double secondsFromFloat(float s) {
  if (!std::isfinite(s) || s <= 0) return 0;
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, s);
  if (res.ec != std::errc()) return s;
  *res.ptr = '\0';
  return std::strtod(buf, nullptr);
}

}  // namespace

bool Scheduler::isActive(const Node* target) {
  if (!target || !target->isRunning()) return false;
  for (const Node* n = target; n; n = n->getParent())
    if (n->isPaused()) return false;
  return true;
}

// An entry made inside the scheduler step, or after it in the same frame (an action's
// callback), counts from this frame; one made before it (input, scene set-up, between
// frames) counts from the coming step.
bool Scheduler::armsNow(const Node* target) const {
  if (!isActive(target)) return false;
  if (inUpdate_) return true;
  Director* d = Director::getInstance();
  if (d->getScheduler() != this) return true;
  return lastUpdateFrame_ == d->frameCount();
}

void Scheduler::scheduleUpdate(Node* target) {
  if (!target || isUpdateScheduled(target)) return;
  updaters_.push_back({target, false, armsNow(target)});
}

void Scheduler::unscheduleUpdate(Node* target) {
  for (auto& u : updaters_)
    if (u.target == target && !u.removed) {
      u.removed = true;
      dirty_ = true;
    }
  if (!inUpdate_) compact();
}

bool Scheduler::isUpdateScheduled(const Node* target) const {
  for (const auto& u : updaters_)
    if (u.target == target && !u.removed) return true;
  return false;
}

void Scheduler::schedule(Node* target, const std::string& key, std::function<void(float)> cb,
                         float interval, unsigned repeat, float delay) {
  if (!target || !cb) return;
  // A re-armed key goes to the end as a new entry; the old one may be the callback running now.
  for (auto& t : timers_)
    if (t->target == target && !t->removed && t->key == key) {
      t->removed = true;
      dirty_ = true;
    }
  auto t = std::make_unique<Timer>();
  t->target = target;
  t->key = key;
  t->cb = std::move(cb);
  t->interval = secondsFromFloat(interval);
  t->firstWait = delay > 0 ? secondsFromFloat(delay) : t->interval;
  t->elapsed = 0;
  t->repeat = repeat;
  t->fired = 0;
  t->removed = false;
  t->armed = armsNow(target);
  timers_.push_back(std::move(t));
  if (!inUpdate_) compact();
}

void Scheduler::unschedule(Node* target, const std::string& key) {
  for (auto& t : timers_)
    if (t->target == target && !t->removed && t->key == key) {
      t->removed = true;
      dirty_ = true;
    }
  if (!inUpdate_) compact();
}

void Scheduler::unscheduleAll(Node* target) {
  if (!target) return;
  for (auto& t : timers_)
    if (t->target == target && !t->removed) {
      t->removed = true;
      dirty_ = true;
    }
  for (auto& u : updaters_)
    if (u.target == target && !u.removed) {
      u.removed = true;
      dirty_ = true;
    }
  if (!inUpdate_) compact();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
  for (const auto& t : timers_)
    if (t->target == target && !t->removed && t->key == key) return true;
  return false;
}

size_t Scheduler::timerCount() const {
  return size_t(
      std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->removed; }));
}

void Scheduler::compact() {
  if (!dirty_) return;
  std::erase_if(timers_, [](const auto& t) { return t->removed; });
  std::erase_if(updaters_, [](const Updater& u) { return u.removed; });
  dirty_ = false;
}

void Scheduler::update(double dt) {
  if (inUpdate_) return;
  inUpdate_ = true;
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;

  // Entries added during this step sit past these counts and wait for a later frame.
  const size_t updaterCount = updaters_.size();
  for (size_t i = 0; i < updaterCount; ++i) {
    Updater& u = updaters_[i];
    if (u.removed || !isActive(u.target)) continue;
    if (!u.armed) {
      u.armed = true;
      continue;
    }
    u.target->update(float(dt));  // may add updaters: `u` is not used after this
  }

  const size_t timerCount = timers_.size();
  for (size_t i = 0; i < timerCount; ++i) {
    Timer* t = timers_[i].get();  // stays alive until compaction, after the step
    if (t->removed || !isActive(t->target)) continue;
    if (!t->armed) {
      t->armed = true;
      continue;
    }
    t->elapsed += dt;
    const double wait = t->fired == 0 ? t->firstWait : t->interval;
    if (t->elapsed + kEpsilon < wait) continue;
    const float sinceLast = float(t->elapsed);
    // Keep the remainder so repeated calls do not drift; a sliver below zero is the
    // epsilon, not a debt. Intervals shorter than a frame call once per frame.
    t->elapsed = std::max(0.0, t->elapsed - wait);
    if (t->interval <= 0)
      t->elapsed = 0;
    else if (t->elapsed >= t->interval)
      t->elapsed = std::fmod(t->elapsed, t->interval);
    ++t->fired;
    if (t->repeat != Node::REPEAT_FOREVER && t->fired > t->repeat) {
      t->removed = true;
      dirty_ = true;
    }
    t->cb(sinceLast);
  }

  inUpdate_ = false;
  if (Director::getInstance()->getScheduler() == this)
    lastUpdateFrame_ = Director::getInstance()->frameCount();
  compact();
}

}  // namespace eng
