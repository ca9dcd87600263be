// The headless test harness shared by every suite: boots the engine at a window size with
// a fixed 1/60 s step, steps frames or seconds, injects touches and keys, finds nodes,
// reads recorded sounds and warnings, counts live nodes, takes screenshots, seeds random.
#pragma once

#include <string>
#include <vector>

#include "engine/audio_engine.h"
#include "engine/headless.h"
#include "engine/node.h"

namespace harness {

// A gtest fixture can hold one of these; the destructor stops the engine.
class Session {
 public:
  // Window of w x h pixels, design resolution = window (1 engine unit = 1 pixel), recording
  // audio, writable path in a fresh temp folder, random seeded with `seed`. Resource root:
  // $TINDALO_ASSETS when set (the demo pack), else the current folder.
  explicit Session(int w = 540, int h = 960, uint32_t seed = 1);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& writablePath() const { return writable_; }

  // Runs `scene` as the first scene (or replaces the running one at once) and steps one frame.
  void run(eng::Scene* scene);
  eng::Scene* scene() const;

  void frames(int n = 1);
  void seconds(double s);

  // Input in engine units (y up, origin lower left); each delivered on the next frame.
  void down(eng::Vec2 p, int id = 0);
  void move(eng::Vec2 p, int id = 0);
  void up(eng::Vec2 p, int id = 0);
  void tap(eng::Vec2 p, int id = 0);  // down, one frame, up, one frame
  // One moved event per frame over `seconds`, then released.
  void drag(eng::Vec2 from, eng::Vec2 to, double seconds, int id = 0);
  void back();  // the back key, then one frame

  eng::RecordingAudioBackend& audio();            // what was played
  std::vector<std::string> soundsPlayed() const;  // bare names in order
  std::vector<std::string> events() const;        // sound/music/scene event lines so far
  void clearEvents();

  // Frames are not drawn unless asked (screenshot and pixel draw the current state first);
  // benchmarks and tests of per-frame drawing switch it on.
  void setDrawEveryFrame(bool on);

  bool screenshot(const std::string& path);
  // Pixel (x, y) of the current frame, y from the top, as 0xRRGGBBAA.
  uint32_t pixel(int x, int y);

 private:
  std::string writable_;
  std::vector<std::string> events_;
};

// Finders over the running scene (or a given root), depth first in child order.
eng::Node* findByName(eng::Node* root, const std::string& name);
eng::Node* findByTag(eng::Node* root, int tag);
std::vector<eng::Node*> findAllByName(eng::Node* root, const std::string& name);
std::vector<eng::Node*> findAllByType(eng::Node* root, const std::string& typeName);
template <class T>
T* findFirst(eng::Node* root) {
  if (auto* t = dynamic_cast<T*>(root)) return t;
  for (eng::Node* c : root->getChildren())
    if (T* t = findFirst<T>(c)) return t;
  return nullptr;
}

long liveNodes();  // eng::Node::liveCount() after draining the autorelease pool

// Warnings printed by the engine since the last clear.
std::vector<std::string> warnings();
void clearWarnings();

}  // namespace harness
