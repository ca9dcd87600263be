// Application: the game's entry object, and the desktop frame loop that drives it.
#pragma once

#include <map>
#include <string>

union SDL_Event;

namespace eng {

struct ContextAttrs {
  int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisamples = 0;
};

class Application {
 public:
  Application();
  virtual ~Application();
  static Application* getInstance();  // the one live instance, or null

  virtual void initContextAttrs() {}  // may call setContextAttrs
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}

  static void setContextAttrs(const ContextAttrs& a);
  static ContextAttrs getContextAttrs();
};

// What the windowed loop does with each SDL event: mouse (left button) and fingers become
// touches in window pixels (the mouse is touch 0, fingers 1 and up), Escape and the Android
// back key the back key, focus loss and regain (or the OS background calls) one
// background/foreground call each, quit ends the director, a resize resizes the view.
class PlatformEvents {
 public:
  explicit PlatformEvents(Application& app) : app_(app) {}
  void handle(const SDL_Event& e);
  void pollAll();  // handles every pending SDL event
  bool inBackground() const { return inBackground_; }

 private:
  void finger(const SDL_Event& e);
  void setBackground(bool enter);
  static constexpr int kMouseId = 0;
  Application& app_;
  bool mouseDown_ = false;
  bool inBackground_ = false;
  std::map<long long, int> fingers_;  // SDL finger id -> touch id
  int nextFinger_ = kMouseId + 1;
};

struct RunOptions {
  std::string title = "Tindalo";
  int width = 540, height = 960;  // window pixels
};

// Windowed loop at the director's frame interval (60 Hz): SDL events become touches
// (mouse and fingers), the back key (Escape, Android back) and background/foreground calls
// on focus loss and regain. Returns the process exit code when the director ends.
int runWindowed(Application& app, const RunOptions& opts);

}  // namespace eng
