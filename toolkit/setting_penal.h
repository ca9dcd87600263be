// The sound helper layer every screen creates (z-order 100), and the free sound, settings,
// random-array and particle helpers.
#pragma once

#include <string>

#include "engine/action.h"
#include "engine/node.h"
#include "engine/particle_system.h"

class setting_penal : public eng::Layer {
 public:
  static setting_penal* create();
  bool init() override;

  void PlaySound(const std::string& file);             // once
  void PlaySound(const std::string& file, bool loop);  // id kept in soundId
  // Once, unless busy; stops the effect it started after `seconds` and clears busy.
  void PlaySound(const std::string& file, float seconds);
  void PlaySound(const std::string& file, double seconds) {
    PlaySound(file, static_cast<float>(seconds));
  }
  void stopSound();     // stops soundId; clears busy
  void stopAllSound();  // stops every effect; clears busy
  void TapSound();
  void ToolInSound();
  void ToolPickSound();
  void ToolDropSound();
  void popupOpenClose(bool open);
  void appreciationSound();  // praise two times in three
  void CrySound(bool loop);
  void LaughSound(bool loop);
  void SleepingSound(bool loop);
  void stopAnimEffectSound();
  bool isBusy() const { return busy_; }
  unsigned characterSoundId() const { return characterSound_; }

 private:
  bool busy_ = false;
  unsigned characterSound_ = 0;
  unsigned timedId_ = 0;
  unsigned timedCalls_ = 0;
};

// Plays only names containing ".mp3".
eng::Action* rActionPlaySound(const std::string& file);
void PlaySound(const std::string& file, bool loop);
void StopSound();     // does nothing
void StopAllSound();  // does nothing

// Settings in the user-defaults store; setters flush.
void setSharedPreferencesInt(const std::string& key, int value);
void setSharedPreferencesBool(const std::string& key, bool value);
void setSharedPreferencesFloat(const std::string& key, float value);
void setSharedPreferencesString(const std::string& key, const std::string& value);
int getSharedPreferencesInt(const std::string& key);
bool getSharedPreferencesBool(const std::string& key);
float getSharedPreferencesFloat(const std::string& key);
std::string getSharedPreferencesString(const std::string& key);

// Random arrays indexed from 1, from the shared generator (closed ranges).
void generateRandomArrayInt(int* values, int first, int last, int min, int max,
                            bool repeatsAllowed);
void SwapArrayInt(int* values, int first, int last);
void SwapArrayFloat(float* values, int first, int last);
void SwapArrayString(std::string* values, int first, int last);
void SwapArrayBool(bool* values, int first, int last);
void SwapArrayPoint(eng::Vec2* values, int first, int last);
void FillArrayInt(int* values, int n);  // values[0..n] = 0..n

// Particle effects (".plist" appended when missing). Fire-and-forget ones remove
// themselves when finished.
void ShowParticle(eng::Node* parent, const std::string& name, eng::Vec2 position);
void ShowParticle(eng::Node* parent, const std::string& name, eng::Vec2 position, float seconds);
eng::ParticleSystem* createParticle(eng::Node* parent, const std::string& name, float scale,
                                    float rotation, eng::Vec2 position, float seconds);
eng::Action* rShowParticle(eng::Node* parent, const std::string& name, eng::Vec2 position,
                           float seconds, float scale, float rotation, int zOrder);
