/*
 * Runs the engine without a display by stepping the director by hand. start() brings up SDL,
 * resets the director, hands it a headless view and picks an audio backend. Input calls only queue
 * events on the director, so a test queues input and then calls frames() or seconds() to advance
 * time. stop() undoes the setup in the director, caches and audio, and start() calls it itself
 * when a session is still running.
 */
#include "engine/headless.h"

#include <SDL.h>

#include <cmath>
#include <memory>

#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/ref.h"
#include "engine/texture.h"
#include "engine/view.h"

namespace eng::headless {

namespace {

bool gStarted = false;

bool initSdl(bool withAudio) {
  // Override: a developer's SDL_VIDEODRIVER must not open a real window in a test.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  Uint32 want = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;
  if (withAudio) want |= SDL_INIT_AUDIO;
  // Asks only for subsystems that are not up yet, so repeated starts do not raise SDL's reference
  // counts.
  const Uint32 missing = want & ~SDL_WasInit(want);
  if (missing && SDL_InitSubSystem(missing) != 0) {
    logWarning(std::string("SDL init failed: ") + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace

bool start(int widthPx, int heightPx, bool recordAudio) {
  // The old session ends before the size is checked: start(0, 0) on a running session returns
  // false and leaves it stopped.
  if (gStarted) stop();
  if (widthPx <= 0 || heightPx <= 0) return false;
  // The flag is inverted because only the mixer backend needs SDL audio.
  if (!initSdl(!recordAudio)) return false;
  Director* d = Director::getInstance();
  d->reset();
  View* view = View::createHeadless(widthPx, heightPx);
  if (!view) return false;
  d->setView(view);
  d->setAnimationInterval(kStep);
  AudioEngine& audio = AudioEngine::instance();
  if (recordAudio)
    audio.setBackend(std::make_unique<RecordingAudioBackend>());
  else
    audio.setBackend(makeMixerBackend());
  AutoreleasePool::instance().drain();
  gStarted = true;
  return true;
}

void stop() {
  Director::getInstance()->reset();
  // Objects let go by the reset may still hold textures until the pool drains, so the cache is
  // purged last.
  AutoreleasePool::instance().drain();
  TextureCache::instance().purge();
  AudioEngine& audio = AudioEngine::instance();
  audio.setEventObserver(nullptr);
  audio.setBackend(std::make_unique<RecordingAudioBackend>());
  gStarted = false;
}

bool isStarted() { return gStarted; }

void frames(int n) {
  Director* d = Director::getInstance();
  for (int i = 0; i < n; ++i) d->stepFrame(kStep);
}

int framesFor(double s) {
  if (!std::isfinite(s) || s <= 0) return 0;
  // Rounds to the nearest frame: 0.02 s is 1.2 steps and gives 1 frame, 0.005 s is 0.3 steps and
  // gives 0. The cap below keeps the conversion to int in range.
  const double f = std::round(s / kStep);
  return f > 2e9 ? 2000000000 : int(f);
}

void seconds(double s) { frames(framesFor(s)); }

void touchDown(int id, Vec2 px) { Director::getInstance()->queueTouch(TouchPhase::Began, id, px); }
void touchMove(int id, Vec2 px) { Director::getInstance()->queueTouch(TouchPhase::Moved, id, px); }
void touchUp(int id, Vec2 px) { Director::getInstance()->queueTouch(TouchPhase::Ended, id, px); }
void touchCancel(int id, Vec2 px) {
  Director::getInstance()->queueTouch(TouchPhase::Cancelled, id, px);
}

void key(KeyCode k) {
  Director* d = Director::getInstance();
  d->queueKey(k, true);
  d->queueKey(k, false);
}

bool screenshot(const std::string& path) {
  Director* d = Director::getInstance();
  View* v = d->getView();
  if (!v) return false;
  d->redraw();
  return v->saveScreenshot(path);
}

}  // namespace eng::headless
