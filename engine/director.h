// Director: owns the running scene, the view, the scheduler, the action manager and the
// event dispatcher, and runs one frame at a time: deliver queued input; run scheduled calls
// and updates; step actions; draw; drain the autorelease pool. Scene changes are applied at
// a safe point, never inside the old scene's callback: one asked during a frame after that
// frame's action step (before drawing), one asked between frames at the start of the next.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/event_dispatcher.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/scheduler.h"

namespace eng {

class Scene;
class View;
class Renderer;
class Node;

class Director {
 public:
  static Director* getInstance();

  void setView(View* view);  // retains
  View* getView() const { return view_; }

  // First scene. The scene's name is what scene-change events report.
  void runWithScene(Scene* scene);
  // Replace the running scene; with fade > 0 the old scene fades out for fade/2 (drawn but
  // paused), the new one enters at once (its actions and schedules start) and fades in for
  // fade/2. Input is blocked while the fade runs. A second replace during a fade replaces
  // the fade's target.
  void replaceScene(Scene* scene, float fadeSeconds = 0);
  void end();  // the application ends after this frame
  bool isEnded() const { return ended_; }
  Scene* getRunningScene() const { return running_; }
  bool isTransitionRunning() const { return transitionOld_ != nullptr || fadeTotal_ > 0; }

  void setAnimationInterval(double seconds) { interval_ = seconds; }
  double getAnimationInterval() const { return interval_; }
  void setDisplayStats(bool on) { displayStats_ = on; }
  bool isDisplayStats() const { return displayStats_; }
  // Background: stopAnimation halts frames (the host stops calling stepFrame's updates).
  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }

  Size getWinSize() const;      // design resolution, engine units
  Size getVisibleSize() const;  // engine units
  Vec2 getVisibleOrigin() const;

  Scheduler* getScheduler() { return &scheduler_; }
  ActionManager* getActionManager() { return &actions_; }
  EventDispatcher* getEventDispatcher() { return &events_; }
  Renderer* getRenderer() const { return renderer_.get(); }

  // Input from the platform or the harness, in window pixels; delivered next frame.
  void queueTouch(TouchPhase phase, int id, Vec2 windowPixel);
  void queueKey(KeyCode key, bool pressed);

  // One frame of dt seconds (draws when a view is set). Returns false once ended.
  bool stepFrame(double dt);
  // Draws the current state again without advancing time (screenshots between frames).
  void redraw() { drawFrame(); }
  // Off: frames skip drawing and a picture is made only on redraw() (test sessions: the
  // software renderer costs far more than the game). On by default and after reset().
  void setDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
  bool isDrawEveryFrame() const { return drawEveryFrame_; }
  uint64_t frameCount() const { return frames_; }
  double totalTime() const { return time_; }

  // Called with each scene that becomes the running scene (event lines, tests).
  void setSceneObserver(std::function<void(Scene*)> fn) { sceneObserver_ = std::move(fn); }

  // Frees scenes, timers, actions, listeners and the view; back to a fresh state (tests).
  void reset();

 private:
  Director() = default;
  void applyPendingScene();
  void finishTransition();
  void retire(Scene* scene);  // exit, clean up and release a scene that leaves
  void drawFrame();
  void deliverInput();

  View* view_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  Scene* running_ = nullptr;  // retained
  Scene* next_ = nullptr;     // retained, applied at the start of the next frame
  float nextFade_ = 0;
  Scene* transitionOld_ = nullptr;  // retained while fading out
  double fadeElapsed_ = 0, fadeTotal_ = 0;
  Scheduler scheduler_;
  ActionManager actions_;
  EventDispatcher events_;
  double interval_ = 1.0 / 60;
  bool displayStats_ = false;
  bool animating_ = true;
  bool ended_ = false;
  bool inFrame_ = false;
  bool drawEveryFrame_ = true;
  uint64_t frames_ = 0;
  double time_ = 0;
  struct QueuedInput {
    bool isKey;
    TouchPhase phase;
    int id;
    Vec2 px;
    KeyCode key;
    bool pressed;
  };
  std::vector<QueuedInput> input_;
  std::vector<Touch> touches_;  // active touches by id
  std::function<void(Scene*)> sceneObserver_;
};

}  // namespace eng
