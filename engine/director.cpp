#include "engine/director.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio_engine.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/view.h"

namespace eng {

namespace {

// 30 steps of 1/60 s sum to a hair below 0.5; this keeps such a fade exactly 30 frames.
constexpr double kFadeEpsilon = 1e-9;

}  // namespace

Director* Director::getInstance() {
  static Director director;
  return &director;
}

void Director::setView(View* view) {
  if (view == view_) return;
  if (view) view->retain();
  renderer_.reset();  // it borrows the old view's SDL renderer
  if (view_) view_->release();
  view_ = view;
  if (view_ && view_->renderer()) renderer_ = std::make_unique<Renderer>(view_->renderer());
}

void Director::runWithScene(Scene* scene) {
  if (!scene) return;
  replaceScene(scene, 0);
  // The very first scene has no old scene whose callback could be running: enter it now, so
  // that launch code sees it as the running scene.
  if (!inFrame_ && !running_ && !transitionOld_) applyPendingScene();
}

void Director::replaceScene(Scene* scene, float fadeSeconds) {
  if (!scene) return;
  const float fade = std::isfinite(fadeSeconds) && fadeSeconds > 0 ? fadeSeconds : 0;
  if (scene == next_) {
    nextFade_ = fade;
    return;
  }
  if (scene == running_) {
    // Asked back to the scene that is already running: forget the pending change.
    if (next_) {
      next_->release();
      next_ = nullptr;
      running_->resume();
    }
    return;
  }
  scene->retain();
  if (next_) next_->release();
  next_ = scene;
  nextFade_ = fade;
  // Nothing of the leaving scene runs once the change is asked for, not even later in
  // this same frame.
  if (running_) running_->pause();
}

void Director::end() { ended_ = true; }

void Director::retire(Scene* scene) {
  if (!scene) return;
  scene->onExit();
  scene->cleanup();
  scene->resume();  // paused when it was asked to leave; a kept scene may come back
  scene->release();
}

void Director::applyPendingScene() {
  if (!next_) return;
  Scene* incoming = next_;
  next_ = nullptr;
  const double fade = nextFade_;
  nextFade_ = 0;
  Scene* outgoing = running_;
  running_ = nullptr;

  AudioEngine& audio = AudioEngine::instance();
  if (outgoing) {
    audio.stopLoopingEffectsExceptScope(incoming);
    if (fade > 0 && !transitionOld_) {
      transitionOld_ = outgoing;  // keeps the reference; drawn while it fades out
      fadeTotal_ = fade;
      fadeElapsed_ = 0;
    } else {
      // No fade, or the target of a running fade being replaced: the old one keeps fading.
      retire(outgoing);
    }
  }
  running_ = incoming;
  audio.setScope(running_);
  running_->onEnter();
  if (sceneObserver_) sceneObserver_(running_);
  if (transitionOld_ && fade <= 0)
    finishTransition();  // a cut during a fade ends the fade
  else if (!transitionOld_)
    running_->onEnterTransitionDidFinish();
  events_.setBlocked(transitionOld_ != nullptr);
}

void Director::finishTransition() {
  if (!transitionOld_) return;
  Scene* old = transitionOld_;
  transitionOld_ = nullptr;
  fadeElapsed_ = fadeTotal_ = 0;
  events_.setBlocked(false);
  retire(old);
  if (running_) running_->onEnterTransitionDidFinish();
}

Size Director::getWinSize() const { return view_ ? view_->getDesignResolutionSize() : Size(); }

Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : Size(); }

Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2(); }

void Director::queueTouch(TouchPhase phase, int id, Vec2 windowPixel) {
  input_.push_back({false, phase, id, windowPixel, KeyCode::Other, false});
}

void Director::queueKey(KeyCode key, bool pressed) {
  input_.push_back({true, TouchPhase::Began, 0, Vec2(), key, pressed});
}

void Director::deliverInput() {
  std::vector<QueuedInput> batch;
  batch.swap(input_);
  size_t i = 0;
  while (i < batch.size()) {
    const QueuedInput& first = batch[i];
    if (first.isKey) {
      events_.dispatchKey(first.key, first.pressed);
      ++i;
      continue;
    }
    // Touches of one phase queued together go out as one event (several fingers), as long
    // as no id repeats: each queued move stays its own moved event.
    std::vector<Touch> group;
    const TouchPhase phase = first.phase;
    for (; i < batch.size() && !batch[i].isKey && batch[i].phase == phase; ++i) {
      const QueuedInput& q = batch[i];
      if (std::any_of(group.begin(), group.end(), [&](const Touch& t) { return t.id == q.id; }))
        break;
      const Vec2 loc = view_ ? view_->pixelToEngine(q.px) : q.px;
      auto it = std::find_if(touches_.begin(), touches_.end(),
                             [&](const Touch& t) { return t.id == q.id; });
      if (phase == TouchPhase::Began) {
        Touch t;
        t.id = q.id;
        t.location = t.previous = t.startLocation = loc;
        if (it != touches_.end())
          *it = t;
        else
          touches_.push_back(t);
        group.push_back(t);
      } else {
        if (it == touches_.end()) continue;  // never went down: nothing to move or lift
        it->previous = it->location;
        it->location = loc;
        group.push_back(*it);
        if (phase != TouchPhase::Moved) touches_.erase(it);
      }
    }
    if (group.empty()) continue;
    std::sort(group.begin(), group.end(),
              [](const Touch& a, const Touch& b) { return a.id < b.id; });
    std::vector<Touch*> ptrs;
    for (Touch& t : group) ptrs.push_back(&t);
    events_.dispatchTouches(phase, ptrs);
  }
}

bool Director::stepFrame(double dt) {
  if (ended_) return false;
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  inFrame_ = true;
  applyPendingScene();
  if (animating_) {
    deliverInput();
    scheduler_.update(dt);
    actions_.update(dt);
    if (transitionOld_) {
      fadeElapsed_ += dt;
      if (fadeElapsed_ + kFadeEpsilon >= fadeTotal_) finishTransition();
    }
    // Changes asked by this frame's handlers and callbacks: everything that could still be
    // running inside the old scene has returned. A fade starting here counts from the next
    // frame, so it lasts as many frames as one asked between frames.
    applyPendingScene();
    time_ += dt;
    if (drawEveryFrame_) drawFrame();
  } else {
    input_.clear();  // in the background nothing is touched
  }
  AutoreleasePool::instance().drain();
  ++frames_;
  inFrame_ = false;
  return !ended_;
}

void Director::drawFrame() {
  if (!view_ || !renderer_) return;
  Renderer& r = *renderer_;
  r.beginFrame();
  r.setViewTransform(view_->engineToPixelTransform());
  r.clear(Color4B(0, 0, 0, 255));
  Scene* shown = running_;
  double black = 0;  // share of black over the picture
  if (transitionOld_ && fadeTotal_ > 0) {
    const double half = fadeTotal_ / 2;
    if (fadeElapsed_ < half) {
      shown = transitionOld_;
      black = fadeElapsed_ / half;
    } else {
      black = 1 - (fadeElapsed_ - half) / half;
    }
  }
  if (shown) shown->visit(r, VisitState{});
  r.flush();
  black = std::clamp(black, 0.0, 1.0);
  if (black > 0) {
    SDL_Renderer* sdl = r.sdl();
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, Uint8(std::lround(black * 255)));
    SDL_RenderFillRect(sdl, nullptr);
  }
  view_->present();
}

void Director::reset() {
  input_.clear();
  touches_.clear();
  if (next_) {
    next_->release();
    next_ = nullptr;
  }
  nextFade_ = 0;
  Scene* old = transitionOld_;
  transitionOld_ = nullptr;
  Scene* run = running_;
  running_ = nullptr;
  retire(old);
  retire(run);
  fadeElapsed_ = fadeTotal_ = 0;
  AutoreleasePool::instance().drain();
  events_.removeAllEventListeners();
  events_.setEnabled(true);
  events_.setBlocked(false);
  actions_.removeAll();
  scheduler_ = Scheduler();
  AudioEngine::instance().setScope(nullptr);
  setView(nullptr);
  interval_ = 1.0 / 60;
  displayStats_ = false;
  animating_ = true;
  ended_ = false;
  inFrame_ = false;
  drawEveryFrame_ = true;
  frames_ = 0;
  time_ = 0;
  sceneObserver_ = nullptr;
}

}  // namespace eng
