// Scheduler: per-frame updates and timed callbacks, all tied to a target node; they stop
// when the node is freed or cleaned up and pause with it. A callback scheduled during a
// frame first runs on a later frame; unscheduling (even itself) inside a callback is safe.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Node;

class Scheduler {
 public:
  void scheduleUpdate(Node* target);  // calls target->update(dt) every frame
  void unscheduleUpdate(Node* target);
  void schedule(Node* target, const std::string& key, std::function<void(float)> cb,
                float interval, unsigned repeat, float delay);
  void unschedule(Node* target, const std::string& key);
  void unscheduleAll(Node* target);  // update and timers
  bool isScheduled(const Node* target, const std::string& key) const;
  // Frame step: per-frame updates in scheduling order, then timers in scheduling order.
  void update(double dt);
  size_t timerCount() const;

 private:
  struct Timer {
    Node* target;
    std::string key;
    std::function<void(float)> cb;
    double interval, delay, elapsed;
    unsigned repeat, fired;
    bool useDelay, removed, fresh;
  };
  struct Updater {
    Node* target;
    bool removed, fresh;
  };
  std::vector<Timer> timers_;
  std::vector<Updater> updaters_;
  bool inUpdate_ = false;
};

}  // namespace eng
