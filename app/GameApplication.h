// The application object: screen adaptation, search paths, music, the first scene; and
// the static bridge operations to the host.
#pragma once

#include <string>

#include "engine/application.h"

class GameApplication : public eng::Application {
 public:
  GameApplication();
  ~GameApplication() override;  // shuts the audio engine down

  void initContextAttrs() override;  // RGBA8, depth 24, stencil 8, no multisampling
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

  // True while the exit, complete or hint popup is open: games ignore touches then.
  static bool getBackTouchValue();

  // Host operations (each does nothing when the host lacks the method).
  static void showInterstitial();
  static void storeScreenName(const std::string& name);  // stores CLASSNAME and flushes first
  static void sendLevelCompleteStatus(const std::string& event);
  static void RequestPermission();
  static bool isPermissionGiven();
  static void SaveImageToGallery(const std::string& path);
  static void Open_Share_Sheet();
  static void RequestCameraPermission();
  static bool isCameraPermissionGiven();
  static void CallLiveCamera(int left, int top, int width, int height);
  static void HideCamera();
  static void ShowCamera();
};

// Fits the 768 x 1366 design area to a w x h pixel window: sets the screen-metric globals.
void screenAdaptation(float w, float h);

// The asset folders, in search order, appended to the engine's search paths at start-up.
extern const char* const kAssetFolders[];
extern const int kAssetFolderCount;
void appendAssetFolders();  // the engine's current list + kAssetFolders, set back
// AndroidJniPackage = "<stored package>/AppActivity" (dots as slashes); empty when the host
// stored none under bridge::kPackageNameKey.
void loadJniPackage();

// The library's start-up entry: logs under "main", replaces any earlier instance.
GameApplication* tindaloStartup();
void tindaloShutdown();
