/*
 * Plays sound effects, keeps small settings, fills and shuffles arrays, and builds particle
 * effects. The layer's methods share one audio engine and remember effect ids in separate slots:
 * soundId for looped and timed effects, characterSound_ for crying, laughing and sleeping. A timed
 * effect sets busy_, which refuses further timed effects until its scheduled stop or one of the
 * stop methods clears it. The free functions hold no state of their own and work on the array,
 * store or parent node they are given.
 */
#include "toolkit/setting_penal.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "app/globals.h"
#include "engine/actions.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/draw_node.h"
#include "engine/event_dispatcher.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/user_default.h"

namespace {

eng::AudioEngine& audio() { return eng::AudioEngine::instance(); }

// Returns the engine's id for the effect; a caller that drops it cannot stop this one effect
// later.
unsigned playOnce(const std::string& file) {
  return audio().playEffect(file, false, 1.f, 0.f, 1.f);
}

std::string numbered(const char* prefix, int n, const char* suffix) {
  return prefix + std::to_string(n) + suffix;
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The suffix counts wherever it stands in the name: "Glow" becomes "Glow.plist", "Glow.plist"
// stays as it is.
std::string plistName(const std::string& name) {
  return contains(name, ".plist") ? name : name + ".plist";
}

eng::UserDefault& prefs() { return eng::UserDefault::instance(); }

template <class T>
void swapRange(T* values, int first, int last) {
  // Swapping in place only rearranges the values, so none is lost or doubled. Both ends belong to
  // the range, and a null array or reversed range is left alone.
  if (!values || last < first) return;
  for (int i = first; i <= last; ++i) std::swap(values[i], values[eng::randomInt(first, last)]);
}

}  // namespace

setting_penal* setting_penal::create() { return eng::createAutoreleased<setting_penal>(); }

// Only a failed base init makes this return false; a listener or draw node that cannot be created
// is skipped.
bool setting_penal::init() {
  if (!eng::Layer::init()) return false;
  setVisible(false);
  auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
  if (auto* keys = eng::EventListenerKeyboard::create()) {
    keys->onKeyReleased = [](eng::KeyCode) {};
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
  }
  if (auto* touches = eng::EventListenerTouchAllAtOnce::create()) {
    auto ignore = [](const std::vector<eng::Touch*>&) {};
    touches->onTouchesBegan = touches->onTouchesMoved = ignore;
    touches->onTouchesEnded = touches->onTouchesCancelled = ignore;
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
  }
  if (auto* d = eng::DrawNode::create()) addChild(d);
  return true;
}

void setting_penal::PlaySound(const std::string& file) { playOnce(file); }

// A later call overwrites soundId, after which stopSound reaches only the newer effect.
void setting_penal::PlaySound(const std::string& file, bool loop) {
  soundId = audio().playEffect(file, loop, 1.f, 0.f, 1.f);
}

// The stop is bound to the id this call started: soundId may name a later effect by then.
void setting_penal::PlaySound(const std::string& file, float seconds) {
  // Only timed effects look at busy_. A refused call starts nothing, schedules nothing and leaves
  // soundId alone.
  if (busy_) return;
  busy_ = true;
  timedId_ = playOnce(file);
  soundId = timedId_;
  const unsigned id = timedId_;
  // One key per call: a stop still pending from an earlier call (busy cleared early by
  // stopSound) is not re-armed away.
  scheduleOnce(
      [this, id](float) {
        audio().stopEffect(id);
        busy_ = false;
      },
      seconds, "timedSound" + std::to_string(++timedCalls_));
}

// A timed stop that is still pending stays scheduled; when it runs it stops the id it captured,
// not soundId.
void setting_penal::stopSound() {
  audio().stopEffect(soundId);
  busy_ = false;
}

void setting_penal::stopAllSound() {
  audio().stopAllEffects();
  busy_ = false;
}

void setting_penal::TapSound() { PlaySound("button_tap_5.mp3"); }
void setting_penal::ToolInSound() { PlaySound("tool_come.mp3"); }
void setting_penal::ToolPickSound() {
  PlaySound(numbered("pick_up_tool_", eng::randomInt(1, 2), ".mp3"));
}
void setting_penal::ToolDropSound() {
  PlaySound(numbered("tool_back_to_place_", eng::randomInt(1, 3), ".mp3"));
}
void setting_penal::popupOpenClose(bool open) {
  PlaySound(open ? "pop_up_open.mp3" : "pop_up_close.mp3");
}

// Draws 1 to 12 but has clips for 1 to 8 only, so 9 to 12 stay silent.
void setting_penal::appreciationSound() {
  const int n = eng::randomInt(1, 12);
  if (n <= 8) PlaySound(numbered("Appritiation_", n, ".mp3"));
}

// The three character sounds share characterSound_, so stopAnimEffectSound reaches only the one
// started last.
void setting_penal::CrySound(bool loop) {
  characterSound_ = audio().playEffect(numbered("crying", eng::randomInt(1, 2), ".mp3"), loop);
}

void setting_penal::LaughSound(bool loop) {
  characterSound_ = audio().playEffect(numbered("LaughSound_", eng::randomInt(1, 5), ".mp3"), loop);
}

void setting_penal::SleepingSound(bool loop) {
  characterSound_ = audio().playEffect(numbered("sleeping", eng::randomInt(1, 3), ".mp3"), loop);
}

void setting_penal::stopAnimEffectSound() {
  audio().stopEffect(characterSound_);
  busy_ = false;
}

// The name is captured by value because the action runs after this function has returned. Other
// names still give a valid action that plays nothing.
eng::Action* rActionPlaySound(const std::string& file) {
  return eng::CallFunc::create([file] {
    if (contains(file, ".mp3")) playOnce(file);
  });
}

void PlaySound(const std::string& file, bool loop) {
  if (contains(file, ".mp3")) audio().playEffect(file, loop, 1.f, 0.f, 1.f);
}

void StopSound() {}
void StopAllSound() {}

// Each setter flushes after its own write, so callers need no separate save step.
void setSharedPreferencesInt(const std::string& key, int value) {
  prefs().setIntegerForKey(key, value);
  prefs().flush();
}
void setSharedPreferencesBool(const std::string& key, bool value) {
  prefs().setBoolForKey(key, value);
  prefs().flush();
}
void setSharedPreferencesFloat(const std::string& key, float value) {
  prefs().setFloatForKey(key, value);
  prefs().flush();
}
void setSharedPreferencesString(const std::string& key, const std::string& value) {
  prefs().setStringForKey(key, value);
  prefs().flush();
}
// A missing key reads as 0, false or an empty string, so callers cannot tell it from a stored
// value of that kind.
int getSharedPreferencesInt(const std::string& key) { return prefs().getIntegerForKey(key, 0); }
bool getSharedPreferencesBool(const std::string& key) { return prefs().getBoolForKey(key, false); }
float getSharedPreferencesFloat(const std::string& key) { return prefs().getFloatForKey(key, 0.f); }
std::string getSharedPreferencesString(const std::string& key) {
  return prefs().getStringForKey(key, "");
}

// Without repeats every draw must differ from positions 1 .. i-1. That can only end when the
// range still has a number left for each position, so it is checked before drawing: the
// values already at 1 .. first-1 that lie in the range count as taken.
void generateRandomArrayInt(int* values, int first, int last, int min, int max,
                            bool repeatsAllowed) {
  if (!values || first < 1 || last < first) return;
  if (min > max) std::swap(min, max);
  if (!repeatsAllowed) {
    // With 3 and 9 at positions 1 and 2, filling 3 to 5 from 1..5 finds one taken number (3; 9
    // lies outside). Needed is 3 + 1 = 4 of 5, so drawing can finish. A set is used so that equal
    // earlier values count once.
    std::set<int> taken;
    for (int k = 1; k < first; ++k)
      if (values[k] >= min && values[k] <= max) taken.insert(values[k]);
    // 64-bit, because the full int range holds 2^32 numbers, which an int cannot count.
    const int64_t range = int64_t{max} - min + 1;
    const int64_t needed = int64_t{last} - first + 1 + static_cast<int64_t>(taken.size());
    if (range < needed) {
      eng::logWarning("generateRandomArrayInt: " + std::to_string(min) + ".." +
                      std::to_string(max) + " holds fewer than " + std::to_string(needed) +
                      " different numbers; drawing with repeats");
      repeatsAllowed = true;
    }
  }
  for (int i = first; i <= last; ++i) {
    int v = eng::randomInt(min, max);
    if (!repeatsAllowed) {
      // Searches positions 1 to i-1, including those before first, so an array can be filled in
      // several calls without repeats.
      auto seen = [&](int x) { return std::find(values + 1, values + i, x) != values + i; };
      while (seen(v)) v = eng::randomInt(min, max);
    }
    values[i] = v;
  }
}

void SwapArrayInt(int* values, int first, int last) { swapRange(values, first, last); }
void SwapArrayFloat(float* values, int first, int last) { swapRange(values, first, last); }
void SwapArrayString(std::string* values, int first, int last) { swapRange(values, first, last); }
void SwapArrayBool(bool* values, int first, int last) { swapRange(values, first, last); }
void SwapArrayPoint(eng::Vec2* values, int first, int last) { swapRange(values, first, last); }

// n is included, so the array needs n + 1 elements; a negative n writes nothing.
void FillArrayInt(int* values, int n) {
  if (!values) return;
  for (int i = 0; i <= n; ++i) values[i] = i;
}

// The duration stays as the plist sets it, so an endless effect never finishes and is never
// removed by itself.
void ShowParticle(eng::Node* parent, const std::string& name, eng::Vec2 position) {
  if (!parent) return;
  eng::ParticleSystem* ps = eng::ParticleSystem::create(plistName(name));
  if (!ps) return;
  ps->setPosition(position);
  ps->setAutoRemoveOnFinish(true);
  parent->addChild(ps, 10);
}

void ShowParticle(eng::Node* parent, const std::string& name, eng::Vec2 position, float seconds) {
  if (!parent) return;
  eng::ParticleSystem* ps = eng::ParticleSystem::create(plistName(name));
  if (!ps) return;
  ps->setPosition(position);
  ps->setDuration(seconds);
  ps->setAutoRemoveOnFinish(true);
  parent->addChild(ps);
}

// Auto-removal is not switched on here, so the caller decides when the effect goes. With a null
// parent it is returned unattached, which rShowParticle uses to choose its own z-order.
eng::ParticleSystem* createParticle(eng::Node* parent, const std::string& name, float scale,
                                    float rotation, eng::Vec2 position, float seconds) {
  eng::ParticleSystem* ps = eng::ParticleSystem::create(plistName(name));
  if (!ps) return nullptr;
  ps->setScale(scale);
  ps->setRotation(rotation);
  ps->setPosition(position);
  ps->setDuration(seconds);
  if (parent) parent->addChild(ps);
  return ps;
}

eng::Action* rShowParticle(eng::Node* parent, const std::string& name, eng::Vec2 position,
                           float seconds, float scale, float rotation, int zOrder) {
  // The action holds a reference to the parent, so the node still exists when the action runs.
  eng::RefPtr<eng::Node> p(parent);
  return eng::CallFunc::create([p, name, position, seconds, scale, rotation, zOrder] {
    if (!p) return;
    eng::ParticleSystem* ps = createParticle(nullptr, name, scale, rotation, position, seconds);
    if (!ps) return;
    ps->setAutoRemoveOnFinish(true);
    p->addChild(ps, zOrder);
  });
}
