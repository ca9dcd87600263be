// Scheduler: per-frame updates and timed callbacks, all tied to a target node; they stop
// when the node is freed or cleaned up and pause with it. A callback scheduled during a
// frame first runs on a later frame; unscheduling (even itself) inside a callback is safe.
// Time of an entry counts from the first scheduler step in which its target is running and
// not paused (that step itself adds no time), or from the current frame when it is
// scheduled after this frame's scheduler step on an active target. So 0.1 s at 60 Hz fires
// 6 frames after the frame it was scheduled in. Entries of a target that is not running or
// has a paused ancestor (a paused scene) do not advance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Node;

class Scheduler {
 public:
  void scheduleUpdate(Node* target);  // calls target->update(dt) every frame
  void unscheduleUpdate(Node* target);
  // interval, delay: seconds (a float is taken at its shortest decimal value, 0.1f = 0.1).
  // repeat: further calls after the first, or Node::REPEAT_FOREVER. The first call comes
  // after `delay`, or after `interval` when delay <= 0. An existing key is re-armed.
  void schedule(Node* target, const std::string& key, std::function<void(float)> cb, float interval,
                unsigned repeat, float delay);
  void unschedule(Node* target, const std::string& key);
  void unscheduleAll(Node* target);  // update and timers
  bool isScheduled(const Node* target, const std::string& key) const;
  bool isUpdateScheduled(const Node* target) const;
  // Frame step: per-frame updates in scheduling order, then timers in scheduling order.
  // A timer calls at most once per frame; its callback gets the seconds since its last call.
  void update(double dt);
  size_t timerCount() const;  // live timers, updates not included

  // True when the target is running and neither it nor an ancestor is paused.
  static bool isActive(const Node* target);

 private:
  struct Timer {
    Node* target;
    std::string key;
    std::function<void(float)> cb;
    double interval, firstWait, elapsed;
    unsigned repeat, fired;
    bool removed, armed;
  };
  struct Updater {
    Node* target;
    bool removed, armed;
  };
  bool armsNow(const Node* target) const;
  void compact();

  std::vector<std::unique_ptr<Timer>> timers_;
  std::vector<Updater> updaters_;
  bool inUpdate_ = false;
  bool dirty_ = false;                       // entries marked removed wait for compaction
  uint64_t lastUpdateFrame_ = ~uint64_t(0);  // director frame of the last update
};

}  // namespace eng
