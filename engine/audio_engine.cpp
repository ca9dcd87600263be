/*
 * Plays effects and music by file name through a replaceable backend, and itself keeps the next
 * id, the scope that started each loop and the music volume. A play request resolves the name,
 * takes the backend, and sends an event line to the observer once the backend has accepted it. The
 * backend is made on first use. Plays and preloads go through playingBackend, which reopens it
 * after end(); the other calls use backend() and leave a closed one closed.
 */
#include "engine/audio_engine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "engine/asset_manifest.h"
#include "engine/file_utils.h"
#include "engine/log.h"

namespace eng {

namespace {

// Shortest text that reads back as the same float: 0.03f prints "0.03".
std::string shortFloat(float v) {
  // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Full path of a sound, or "" with one warning per missing name.
std::string findSound(const std::string& file) {
  std::string full = FileUtils::instance().fullPathForFilename(file);
  if (full.empty()) {
    static std::set<std::string> warned;
    if (warned.insert(file).second) logWarning("sound file not found: " + escapeName(file));
  }
  return full;
}

}  // namespace

AudioEngine& AudioEngine::instance() {
  static AudioEngine engine;
  return engine;
}

// The old backend is shut down before it is dropped. Null is allowed: the next call that needs a
// backend then makes the mixer one. The stored volume carries over.
void AudioEngine::setBackend(std::unique_ptr<AudioBackend> b) {
  if (backend_) backend_->shutdown();
  backend_ = std::move(b);
  ended_ = false;
  loops_.clear();  // ids of the old backend mean nothing to the new one
  if (backend_) backend_->setMusicVolume(musicVolume_);
}

AudioBackend* AudioEngine::backend() {
  if (!backend_) {
    backend_ = makeMixerBackend();
    backend_->setMusicVolume(musicVolume_);
  }
  return backend_.get();
}

AudioBackend* AudioEngine::playingBackend() {
  AudioBackend* b = backend();
  if (ended_) {
    ended_ = false;
    b->reopen();
  }
  return b;
}

void AudioEngine::emit(const std::string& line) {
  if (observer_) observer_(line);
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) {
  (void)pitch;  // effects are played at their own pitch and centred
  (void)pan;
  const std::string full = findSound(file);
  if (full.empty()) return 0;
  // clamp would pass NaN through, so a gain that is not finite becomes 1; finite ones are limited
  // below, for example 1.5 to 1.
  if (!std::isfinite(gain)) gain = 1;
  const unsigned id = nextId_++;  // taken even when the backend refuses: never reused
  if (!playingBackend()->playEffect(id, full, loop, std::clamp(gain, 0.f, 1.f))) return 0;
  // Only loops are remembered, as a one-shot ends by itself. The owner is the scope current at
  // this moment, so a later setScope does not move the loop.
  if (loop) loops_.push_back({id, scope_});
  emit("sound play " + escapeName(file) + (loop ? " loop" : "") + " id=" + std::to_string(id));
  return id;
}

void AudioEngine::stopEffect(unsigned id) {
  if (id == 0) return;
  std::erase_if(loops_, [id](const Loop& l) { return l.id == id; });
  backend()->stopEffect(id);
  emit("sound stop " + std::to_string(id));
}

void AudioEngine::stopAllEffects() {
  loops_.clear();
  backend()->stopAllEffects();
  emit("sound stopall");
}

void AudioEngine::pauseAllEffects() { backend()->pauseAllEffects(); }

void AudioEngine::resumeAllEffects() { backend()->resumeAllEffects(); }

void AudioEngine::preloadEffect(const std::string& file) {
  const std::string full = findSound(file);
  if (!full.empty()) playingBackend()->preloadEffect(full);
}

bool AudioEngine::isEffectPlaying(unsigned id) { return id != 0 && backend()->isEffectPlaying(id); }

std::vector<unsigned> AudioEngine::activeLoopingEffects() const {
  std::vector<unsigned> ids;
  for (const Loop& l : loops_) ids.push_back(l.id);
  return ids;
}

void AudioEngine::stopLoopingEffectsOfScope(const void* scope) {
  // The ids are copied first because stopEffect erases from loops_, which would break an iteration
  // over it.
  std::vector<unsigned> ids;
  for (const Loop& l : loops_)
    if (l.scope == scope) ids.push_back(l.id);
  for (unsigned id : ids) stopEffect(id);
}

void AudioEngine::stopLoopingEffectsExceptScope(const void* keep) {
  std::vector<unsigned> ids;
  for (const Loop& l : loops_)
    if (l.scope != keep) ids.push_back(l.id);
  for (unsigned id : ids) stopEffect(id);
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
  const std::string full = findSound(file);
  if (full.empty()) return;
  AudioBackend* b = playingBackend();
  b->setMusicVolume(musicVolume_);
  if (!b->playMusic(full, loop)) return;
  emit("music play " + escapeName(file) + (loop ? " loop" : ""));
}

void AudioEngine::stopBackgroundMusic() {
  backend()->stopMusic();
  emit("music stop");
}

void AudioEngine::pauseBackgroundMusic() { backend()->pauseMusic(); }

void AudioEngine::resumeBackgroundMusic() { backend()->resumeMusic(); }

void AudioEngine::setBackgroundMusicVolume(float v) {
  // NaN would survive the clamp, so it leaves the old volume in place; positive infinity does
  // clamp, to 1.
  if (std::isnan(v)) return;
  musicVolume_ = std::clamp(v, 0.f, 1.f);
  backend()->setMusicVolume(musicVolume_);
  emit("music volume " + shortFloat(musicVolume_));
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
  const std::string full = findSound(file);
  if (!full.empty()) playingBackend()->preloadMusic(full);
}

void AudioEngine::end() {
  loops_.clear();
  if (backend_) backend_->shutdown();
  // The backend object is kept; this flag makes the next play or preload reopen it instead of
  // using it closed.
  ended_ = true;
}

}  // namespace eng
