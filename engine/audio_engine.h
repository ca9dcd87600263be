// AudioEngine: effects by file name with ids, and one music track. Ids are unique for the
// whole process and never reused; 0 means none. Stopping all effects never touches the
// music. Backends: SDL2_mixer (at least 32 channels) and a recording one for tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// What a backend must do; ids are assigned by the engine.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // False when the effect cannot start (missing/corrupt file, no free channel for a
  // one-shot). A looping effect may take the channel of a one-shot when all are busy.
  virtual bool playEffect(unsigned id, const std::string& fullPath, bool loop, float gain) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void stopAllEffects() = 0;
  virtual void pauseAllEffects() = 0;
  virtual void resumeAllEffects() = 0;
  virtual bool isEffectPlaying(unsigned id) = 0;  // false once a one-shot has finished
  virtual void preloadEffect(const std::string& fullPath) = 0;
  virtual bool playMusic(const std::string& fullPath, bool loop) = 0;  // from the start
  virtual void stopMusic() = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  virtual void setMusicVolume(float v) = 0;
  virtual void preloadMusic(const std::string& fullPath) = 0;
  virtual void shutdown() = 0;
  // After shutdown: be ready to play again (the library can be started a second time in the
  // same process, as Android does when the activity is recreated).
  virtual void reopen() {}
};

// The SDL2_mixer backend; falls back to silence (warnings) when no device opens.
std::unique_ptr<AudioBackend> makeMixerBackend();

// Records every call; effects "play" for `effectSeconds` of simulated time unless looped.
// Simulated time is the director's total time unless `clock` is set.
class RecordingAudioBackend : public AudioBackend {
 public:
  struct Played {
    unsigned id;
    std::string file;  // bare name
    bool loop;
    bool stopped;
    double startTime = 0;  // simulated seconds
  };
  bool playEffect(unsigned id, const std::string& fullPath, bool loop, float gain) override;
  void stopEffect(unsigned id) override;
  void stopAllEffects() override;
  void pauseAllEffects() override { paused = true; }
  void resumeAllEffects() override { paused = false; }
  bool isEffectPlaying(unsigned id) override;
  void preloadEffect(const std::string& p) override { preloaded.push_back(p); }
  bool playMusic(const std::string& p, bool loop) override;
  void stopMusic() override { musicPlaying = false; }
  void pauseMusic() override { musicPaused = true; }
  void resumeMusic() override { musicPaused = false; }
  void setMusicVolume(float v) override { musicVolume = v; }
  void preloadMusic(const std::string&) override {}
  void shutdown() override { isShutdown = true; }
  void reopen() override { isShutdown = false; }
  std::vector<Played> effects;
  std::vector<std::string> preloaded;
  std::string music;
  bool musicPlaying = false, musicPaused = false, musicLoop = false, paused = false;
  bool isShutdown = false;
  float musicVolume = 1;
  int musicStarts = 0;  // each play starts the track from the beginning
  double effectSeconds = 1;
  std::function<double()> clock;

 private:
  double now() const;
};

class AudioEngine {
 public:
  static AudioEngine& instance();
  void setBackend(std::unique_ptr<AudioBackend> b);  // default: the mixer backend
  AudioBackend* backend();

  // Plays only when the file is found; returns the new id, or 0 when nothing plays.
  unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.f,
                      float pan = 0.f, float gain = 1.f);
  void stopEffect(unsigned id);
  void stopAllEffects();
  void pauseAllEffects();
  void resumeAllEffects();
  void preloadEffect(const std::string& file);
  bool isEffectPlaying(unsigned id);
  // Looping effects started and not stopped yet, in start order.
  std::vector<unsigned> activeLoopingEffects() const;
  // Loops are owned by the scope (the running scene) current when they start; the director
  // stops a scene's loops when it leaves, so no ringing follows the child to the next screen.
  void setScope(const void* scope) { scope_ = scope; }
  void stopLoopingEffectsOfScope(const void* scope);
  // Every loop not owned by `keep`. A scene takes the scope when it is made, so a loop its
  // set-up starts, before it runs, belongs to it and survives the change to it.
  void stopLoopingEffectsExceptScope(const void* keep);

  void playBackgroundMusic(const std::string& file, bool loop = true);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  void setBackgroundMusicVolume(float v);  // before or after play
  float getBackgroundMusicVolume() const { return musicVolume_; }
  void preloadBackgroundMusic(const std::string& file);
  void end();  // shuts the backend down; the next play or preload opens it again

  // Event lines: "sound play F id=N", "sound play F loop id=N", "sound stop N",
  // "sound stopall", "music play F loop", "music volume 0.03", "music stop".
  void setEventObserver(std::function<void(const std::string&)> fn) { observer_ = std::move(fn); }

 private:
  void emit(const std::string& line);
  AudioBackend* playingBackend();  // backend(), reopened after end()
  bool ended_ = false;
  std::unique_ptr<AudioBackend> backend_;
  unsigned nextId_ = 1;
  struct Loop {
    unsigned id;
    const void* scope;
  };
  std::vector<Loop> loops_;
  const void* scope_ = nullptr;
  float musicVolume_ = 1;
  std::function<void(const std::string&)> observer_;
};

}  // namespace eng
