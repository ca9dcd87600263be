/*
 * Takes the place of a sound device by recording plays and judging from simulated time whether an
 * effect is still playing. Stopped effects stay in the list, only marked, so the history remains
 * complete. After shutdown, plays are refused until reopen.
 */
#include <algorithm>

#include "engine/audio_engine.h"
#include "engine/director.h"

namespace eng {

namespace {

std::string bareName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

double RecordingAudioBackend::now() const {
  return clock ? clock() : Director::getInstance()->totalTime();
}

bool RecordingAudioBackend::playEffect(unsigned id, const std::string& fullPath, bool loop,
                                       float gain) {
  (void)gain;
  if (isShutdown) return false;
  effects.push_back({id, bareName(fullPath), loop, false, now()});
  return true;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
  for (Played& p : effects)
    if (p.id == id) p.stopped = true;
}

void RecordingAudioBackend::stopAllEffects() {
  for (Played& p : effects) p.stopped = true;
}

bool RecordingAudioBackend::isEffectPlaying(unsigned id) {
  auto it =
      std::find_if(effects.begin(), effects.end(), [id](const Played& p) { return p.id == id; });
  if (it == effects.end() || it->stopped) return false;
  // With effectSeconds at 1, a one-shot started at 2.0 is playing at 2.9 and over at 3.0; a loop
  // plays until stopped.
  return it->loop || now() - it->startTime < effectSeconds;
}

bool RecordingAudioBackend::playMusic(const std::string& p, bool loop) {
  if (isShutdown) return false;
  music = bareName(p);
  musicPlaying = true;
  musicPaused = false;
  musicLoop = loop;
  ++musicStarts;
  return true;
}

}  // namespace eng
