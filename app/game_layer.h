// The conventions every screen and game layer shares: placement in design coordinates, the
// sound, celebration and hint layers, the phone-frame overlay on top, and touch delivery in
// layer coordinates. A game derives from GameLayer and fills in its own scene.
#pragma once

#include <string>

#include "app/screens/CommonTindalo.h"
#include "engine/event_dispatcher.h"
#include "engine/node.h"
#include "toolkit/Hint.h"
#include "toolkit/Particle.h"
#include "toolkit/setting_penal.h"

class GameLayer : public eng::Layer {
 public:
  // Standard set-up: "rectads" false and flushed, a key listener that does nothing, placed
  // and scaled, setting_penal (100), Particle (100), Hint (90), CommonTindalo (200).
  // Runs the base init itself; set whichMainLevelSelected first (the overlay reads it).
  bool initGameLayer();
  // Touch listener for all touches at once (cancelled as ended), per-frame update, input on.
  // A second call registers no second listener.
  void enableGameInput();

  virtual void onTouchBegan(eng::Vec2 p) { (void)p; }  // p: first touch, layer coordinates
  virtual void onTouchMoved(eng::Vec2 p) { (void)p; }
  virtual void onTouchEnded(eng::Vec2 p) { (void)p; }

  void TouchOn();
  void TouchOff();
  void EntrySound() {}

  CommonTindalo* overlay() const { return overlay_; }
  setting_penal* sound() const { return sound_; }
  Particle* particle() const { return particle_; }
  Hint* hint() const { return hint_; }

 protected:
  // Closes the overlay's hint popup when p is on its close button (tag 100 guard): fades it
  // out in 0.5 s, clears isHintPopShowing, removes it. True when it started closing.
  bool closeHintPopupIfTapped(eng::Vec2 p);

  CommonTindalo* overlay_ = nullptr;
  setting_penal* sound_ = nullptr;
  Particle* particle_ = nullptr;
  Hint* hint_ = nullptr;

 private:
  eng::EventListenerTouchAllAtOnce* touchListener_ = nullptr;  // kept by the dispatcher
};

// Allocates without throwing, runs init, returns an autoreleased layer or null.
template <class T>
T* createLayer() {
  return eng::createAutoreleased<T>();
}

// A scene named `name` holding one new layer of T; null when the layer fails.
template <class T>
eng::Scene* createGameScene(const char* name) {
  eng::Scene* scene = eng::Scene::create();
  T* layer = createLayer<T>();
  if (!scene || !layer) return nullptr;
  scene->setName(name);
  scene->addChild(layer);
  return scene;
}
