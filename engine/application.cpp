/*
 * Connects SDL to the engine: it turns SDL events into touches, keys and background changes for
 * the Director and the application, and drives the main loop. runWindowed() sets up SDL, lets the
 * application launch and makes sure there is a view. It then alternates between draining events
 * and running fixed-length frames until the Director reports the end.
 */
#include "engine/application.h"

#include <SDL.h>

#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/view.h"

namespace eng {

namespace {

Application* gInstance = nullptr;
ContextAttrs gAttrs;

KeyCode keyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return KeyCode::Back;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Enter;
    case SDLK_SPACE:
      return KeyCode::Space;
    default:
      return KeyCode::Other;
  }
}

}  // namespace

Application::Application() { gInstance = this; }

Application::~Application() {
  // Clears the pointer only if it still refers to this object, so destroying an older instance
  // leaves a newer one registered.
  if (gInstance == this) gInstance = nullptr;
}

Application* Application::getInstance() { return gInstance; }

void Application::setContextAttrs(const ContextAttrs& a) { gAttrs = a; }

ContextAttrs Application::getContextAttrs() { return gAttrs; }

void PlatformEvents::pollAll() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

void PlatformEvents::handle(const SDL_Event& e) {
  Director* d = Director::getInstance();
  switch (e.type) {
    case SDL_QUIT:
      d->end();
      break;
    // Touch screens also send synthetic mouse events; their finger events are used instead.
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      d->queueTouch(TouchPhase::Began, kMouseId, Vec2(float(e.button.x), float(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      // Movement counts only while the left button is held, so hovering produces no touches.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      d->queueTouch(TouchPhase::Moved, kMouseId, Vec2(float(e.motion.x), float(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      // A release without a recorded press is dropped, so an Ended always follows a Began.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_)
        break;
      mouseDown_ = false;
      d->queueTouch(TouchPhase::Ended, kMouseId, Vec2(float(e.button.x), float(e.button.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      finger(e);
      break;
    case SDL_KEYDOWN:
      // Holding a key makes SDL send repeated key-downs; only the first is passed on.
      if (!e.key.repeat) d->queueKey(keyOf(e.key.keysym.sym), true);
      break;
    case SDL_KEYUP:
      d->queueKey(keyOf(e.key.keysym.sym), false);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        setBackground(true);
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        setBackground(false);
      else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        if (View* v = d->getView()) v->setFrameSize(e.window.data1, e.window.data2);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      setBackground(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      setBackground(false);
      break;
    default:
      break;
  }
}

// Maps SDL finger ids to small touch ids that stay the same until the finger lifts. A finger at x
// 0.5 in a frame 800 wide is queued at 400.
void PlatformEvents::finger(const SDL_Event& e) {
  Director* d = Director::getInstance();
  View* v = d->getView();
  if (!v) return;
  const SDL_TouchFingerEvent& f = e.tfinger;
  const Size frame = v->getFrameSize();
  const Vec2 px(f.x * frame.width, f.y * frame.height);  // SDL gives 0..1 of the window
  auto it = fingers_.find(f.fingerId);
  if (e.type == SDL_FINGERDOWN) {
    // A second down event for a finger already known keeps its id instead of using up a new one.
    const int id = it != fingers_.end() ? it->second : nextFinger_++;
    fingers_[f.fingerId] = id;
    d->queueTouch(TouchPhase::Began, id, px);
    return;
  }
  if (it == fingers_.end()) return;
  if (e.type == SDL_FINGERMOTION) {
    d->queueTouch(TouchPhase::Moved, it->second, px);
    return;
  }
  d->queueTouch(TouchPhase::Ended, it->second, px);
  fingers_.erase(it);
  // Numbering restarts only when no finger is left, so two fingers on the screen cannot share an
  // id. It begins above kMouseId to stay apart from the mouse.
  if (fingers_.empty()) nextFinger_ = kMouseId + 1;
}

// Calls alternate: a second focus loss in a row is not a second trip to the background.
void PlatformEvents::setBackground(bool enter) {
  if (enter == inBackground_) return;
  inBackground_ = enter;
  if (enter)
    app_.applicationDidEnterBackground();
  else
    app_.applicationWillEnterForeground();
}

int runWindowed(Application& app, const RunOptions& opts) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    logWarning(std::string("SDL init failed: ") + SDL_GetError());
    return 1;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    logWarning(std::string("no audio device: ") + SDL_GetError());
  // Frame size and context attributes are set before launching, because the application may create
  // its own view in applicationDidFinishLaunching().
  View::setDefaultFrameSize(opts.width, opts.height);
  app.initContextAttrs();

  Director* d = Director::getInstance();
  if (!app.applicationDidFinishLaunching()) return 1;
  if (!d->getView()) {
    View* v = View::createWindow(opts.title, opts.width, opts.height);
    if (!v) return 1;
    d->setView(v);
  }

  PlatformEvents pump(app);
  const double freq = double(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  double pending = 0;  // real time not yet simulated
  while (!d->isEnded()) {
    pump.pollAll();
    const Uint64 now = SDL_GetPerformanceCounter();
    pending += double(now - last) / freq;
    last = now;
    // Read on every pass, so a changed interval takes effect at once; zero or less falls back to
    // 60 frames a second.
    const double step = d->getAnimationInterval() > 0 ? d->getAnimationInterval() : 1.0 / 60;
    // Fixed steps; after a stall (a debugger, a dragged window) skip ahead instead of
    // running a burst of catch-up frames.
    if (pending > 4 * step) pending = step;
    // With a step of 16.7 ms and 40 ms pending, two frames run and about 6.6 ms stay for the next
    // pass.
    while (pending >= step && !d->isEnded()) {
      d->stepFrame(step);
      pending -= step;
    }
    const double wait = step - pending;
    // Sleeps a little short and lets the loop spin out the rest: a wait of 11.7 ms sleeps 10. The
    // 2 ms threshold also keeps the unsigned subtraction from reaching below 1.
    if (wait > 0.002) SDL_Delay(Uint32(wait * 1000) - 1);
  }
  d->reset();
  AudioEngine::instance().end();
  return 0;
}

}  // namespace eng
