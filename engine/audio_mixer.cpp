// The SDL2_mixer backend. Without a device every call is silent; files that do not load are
// warned about once and then stay silent.
#include <SDL.h>
#include <SDL_mixer.h>

#include <map>
#include <vector>

#include "engine/asset_manifest.h"
#include "engine/audio_engine.h"
#include "engine/log.h"

namespace eng {

namespace {

constexpr int kChannels = 32;

// Plays through SDL_mixer, with sounds and music cached by full path. channels_ runs parallel to
// the mixer's channels: entry n says which effect was last started on channel n. An entry is not
// cleared when its sound ends, so whether an id still plays is settled by asking the mixer. While
// open_ is false, loads give null and plays return false.
class MixerBackend : public AudioBackend {
 public:
  MixerBackend() { open(); }
  ~MixerBackend() override { shutdown(); }

  bool playEffect(unsigned id, const std::string& fullPath, bool loop, float gain) override {
    Mix_Chunk* chunk = chunkFor(fullPath);
    if (!chunk) return false;
    // Channel -1 takes the first free one. The last argument counts repeats, so -1 loops for ever
    // and 0 plays once; for music below, once is 1.
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 && loop) {
      // A loop is what a scene keeps ringing; it takes the place of a one-shot.
      int victim = oneShotChannel();
      if (victim >= 0) {
        Mix_HaltChannel(victim);
        ch = Mix_PlayChannel(victim, chunk, -1);
      }
    }
    if (ch < 0) {
      logWarning(std::string("all ") + std::to_string(channels_.size()) +
                 " sound channels are busy; dropped " + escapeName(baseName(fullPath)));
      return false;
    }
    if (size_t(ch) >= channels_.size()) channels_.resize(size_t(ch) + 1);
    // Replaces the earlier id, so a stop for an effect that used this channel before cannot hit
    // the new one.
    channels_[size_t(ch)] = {id, loop};
    // Channel volume outlasts the sound that set it, so each start sets its own. Adding 0.5
    // rounds: a gain of 0.3 gives 38.4 + 0.5, cut to 38 of 128.
    Mix_Volume(ch, int(gain * MIX_MAX_VOLUME + 0.5f));
    return true;
  }

  void stopEffect(unsigned id) override {
    if (int ch = channelOf(id); ch >= 0) Mix_HaltChannel(ch);
  }
  void stopAllEffects() override {
    if (open_) Mix_HaltChannel(-1);
  }
  void pauseAllEffects() override {
    if (open_) Mix_Pause(-1);
  }
  void resumeAllEffects() override {
    if (open_) Mix_Resume(-1);
  }
  bool isEffectPlaying(unsigned id) override { return channelOf(id) >= 0; }
  void preloadEffect(const std::string& fullPath) override { chunkFor(fullPath); }

  bool playMusic(const std::string& fullPath, bool loop) override {
    Mix_Music* m = musicFor(fullPath);
    // Loading comes before the halt, so a file that does not load leaves the current track
    // playing.
    if (!m) return false;
    Mix_HaltMusic();
    if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) {
      logWarning("cannot play music " + escapeName(baseName(fullPath)) + ": " + Mix_GetError());
      return false;
    }
    Mix_VolumeMusic(musicVolume_);
    return true;
  }
  void stopMusic() override {
    if (open_) Mix_HaltMusic();
  }
  void pauseMusic() override {
    if (open_) Mix_PauseMusic();
  }
  void resumeMusic() override {
    if (open_) Mix_ResumeMusic();
  }
  void setMusicVolume(float v) override {
    musicVolume_ = int(v * MIX_MAX_VOLUME + 0.5f);
    if (open_) Mix_VolumeMusic(musicVolume_);
  }
  void preloadMusic(const std::string& fullPath) override { musicFor(fullPath); }

  void reopen() override {
    if (!open_) open();
  }

  void shutdown() override {
    if (!open_) return;
    // Playback is stopped before the sounds are freed, and they are freed before the device
    // closes. Clearing the maps also forgets failed loads, so a reopened backend tries those files
    // again.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, chunk] : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    for (auto& [path, music] : music_)
      if (music) Mix_FreeMusic(music);
    chunks_.clear();
    music_.clear();
    channels_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
  }

 private:
  struct Channel {
    unsigned id = 0;
    bool loop = false;
  };

  static std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

  void open() {
    // SDL's audio may already be running; the flag is set when this call had to start it.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning(std::string("no audio device (") + SDL_GetError() + "); sound is off");
        return;
      }
      ownsAudioSubsystem_ = true;
    }
    Mix_Init(MIX_INIT_MP3 |
             MIX_INIT_OGG);  // wav needs no decoder library; missing ones warn on load
    // On failure the steps begun above are undone and open_ stays false, so a later reopen can try
    // again from the start.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      logWarning(std::string("no audio device (") + Mix_GetError() + "); sound is off");
      Mix_Quit();
      if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      ownsAudioSubsystem_ = false;
      return;
    }
    const int n = Mix_AllocateChannels(kChannels);
    channels_.assign(size_t(n > 0 ? n : 0), Channel());
    open_ = true;
  }

  // The channel still playing effect `id`, or -1 once it has finished or been replaced.
  int channelOf(unsigned id) const {
    if (!open_ || id == 0) return -1;
    // Mix_Playing is also true for a paused channel, so a paused effect still counts as playing.
    // Ids are not reused, so the first match decides.
    for (size_t ch = 0; ch < channels_.size(); ++ch)
      if (channels_[ch].id == id) return Mix_Playing(int(ch)) ? int(ch) : -1;
    return -1;
  }

  int oneShotChannel() const {
    for (size_t ch = 0; ch < channels_.size(); ++ch)
      if (!channels_[ch].loop && Mix_Playing(int(ch))) return int(ch);
    return -1;
  }

  Mix_Chunk* chunkFor(const std::string& path) {
    if (!open_) return nullptr;
    // The null entry goes in before loading, so a path that failed is found again later and gives
    // null with no new attempt or warning.
    auto [it, fresh] = chunks_.try_emplace(path, nullptr);
    if (fresh) {
      it->second = Mix_LoadWAV(path.c_str());
      if (!it->second)
        logWarning("cannot load sound " + escapeName(baseName(path)) + ": " + Mix_GetError());
    }
    return it->second;
  }

  Mix_Music* musicFor(const std::string& path) {
    if (!open_) return nullptr;
    auto [it, fresh] = music_.try_emplace(path, nullptr);
    if (fresh) {
      it->second = Mix_LoadMUS(path.c_str());
      if (!it->second)
        logWarning("cannot load music " + escapeName(baseName(path)) + ": " + Mix_GetError());
    }
    return it->second;
  }

  bool open_ = false;
  bool ownsAudioSubsystem_ = false;
  int musicVolume_ = MIX_MAX_VOLUME;
  std::vector<Channel> channels_;
  std::map<std::string, Mix_Chunk*> chunks_;  // null: failed once, not retried
  std::map<std::string, Mix_Music*> music_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeMixerBackend() { return std::make_unique<MixerBackend>(); }

}  // namespace eng
