// An in-process Tindalo session for the application suites: the headless harness, the real
// GameApplication start-up (screen adaptation, search paths, the loading screen), a bridge
// backend that records every host call, and input in design units of the running layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/bridge.h"
#include "app/game_layer.h"
#include "app/globals.h"
#include "engine/director.h"
#include "engine/user_default.h"
#include "tests/harness/harness.h"

namespace apptest {

// Records "method arg1 arg2" for every call; "()Z" methods answer `boolAnswer`.
class RecordingBridge : public bridge::Backend {
 public:
  explicit RecordingBridge(std::vector<std::string>* log) : log_(log) {}
  bool callVoid(const std::string&, const std::string& method, const std::string&,
                const std::vector<bridge::Arg>& args) override {
    std::string line = method;
    for (const bridge::Arg& a : args) {
      line += ' ';
      if (const int* i = std::get_if<int>(&a))
        line += std::to_string(*i);
      else
        line += std::get<std::string>(a);
    }
    log_->push_back(line);
    return true;
  }
  bool callBool(const std::string&, const std::string& method, const std::string&,
                bool* result) override {
    log_->push_back(method);
    *result = true;
    return true;
  }

 private:
  std::vector<std::string>* log_;
};

class AppSession {
 public:
  explicit AppSession(int w = 360, int h = 640, uint32_t seed = 1) : s(w, h, seed) {
    resetGlobals();
    eng::UserDefault::instance().setStringForKey(bridge::kPackageNameKey, "org/tindalo/test");
    bridge::setBackend(std::make_unique<RecordingBridge>(&calls));
    app_ = tindaloStartup();
    app_->applicationDidFinishLaunching();
    s.frames(1);
  }
  ~AppSession() {
    bridge::setBackend(nullptr);
    tindaloShutdown();
  }

  harness::Session s;
  std::vector<std::string> calls;  // host calls in order

  // Design units of the running layer to engine units (window pixels).
  static eng::Vec2 px(eng::Vec2 d) {
    return {XSpaceToPaddingForPhysical + d.x * finalSize,
            YSpaceToPaddingForPhysical + d.y * finalSize};
  }
  void tap(eng::Vec2 d) { s.tap(px(d)); }
  void down(eng::Vec2 d) { s.down(px(d)); }
  void move(eng::Vec2 d) { s.move(px(d)); }
  void up(eng::Vec2 d) { s.up(px(d)); }
  // Taps the centre of a node wherever it is on screen.
  void tapNode(const eng::Node* n) {
    const eng::Size c = n->getContentSize();
    s.tap(n->convertToWorldSpace({c.width / 2, c.height / 2}));
  }

  std::string sceneName() const {
    eng::Scene* sc = eng::Director::getInstance()->getRunningScene();
    return sc ? sc->getName() : "";
  }
  template <class T>
  T* layer() const {
    eng::Scene* sc = eng::Director::getInstance()->getRunningScene();
    return sc ? harness::findFirst<T>(sc) : nullptr;
  }
  GameLayer* gameLayer() const { return layer<GameLayer>(); }
  int count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
  int soundCount(const std::string& file) const {
    int n = 0;
    for (const std::string& f : s.soundsPlayed()) n += f == file;
    return n;
  }

 private:
  GameApplication* app_ = nullptr;
};

}  // namespace apptest
