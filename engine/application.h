// Application: the game's entry object, and the desktop frame loop that drives it.
#pragma once

#include <string>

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

struct RunOptions {
  std::string title = "Tindalo";
  int width = 540, height = 960;  // window pixels
};

// Windowed loop at the director's frame interval (60 Hz): SDL events become touches
// (mouse and fingers), the back key (Escape, Android back) and background/foreground calls
// on focus loss and regain. Returns the process exit code when the director ends.
int runWindowed(Application& app, const RunOptions& opts);

}  // namespace eng
