/*
 * Starts, pauses and shuts down the game, works out how the 768 x 1366 design area fits the
 * window, and forwards host requests to the bridge. tindaloStartup builds the application object.
 * Launching then fills the screen-metric globals, the search paths and AndroidJniPackage before
 * the first scene is created, because game layers read the metrics while setting themselves up and
 * bridge calls do nothing while the package name is empty. The static host operations hand a
 * method name and a JNI signature to the bridge, and the permission queries return its answer.
 */
#include "app/GameApplication.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "app/bridge.h"
#include "app/globals.h"
#include "app/screens/StartScreen.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/user_default.h"
#include "engine/view.h"

// A const array at namespace scope would normally be private to this source file; the extern
// declaration in the header is what makes it linkable from elsewhere.
const char* const kAssetFolders[] = {
    "CommonImages",
    "CompFailPop",
    "ExitPop",
    "HintImages",
    "HintPopup",
    "Particles",
    "Sounds",
    "TTF",
    "LevelScreen",
    "LoadingScreen",
    "MainScreen",
    "AnimalMatch",
    "Ball Blaster",
    "Butterfly Catch",
    "Candle blow",
    "CardMatching",
    "CloudJump",
    "ColorPages",
    "FoodCatch",
    "MusicalInstrumentLevel",
    "MusicalNotes",
    "PairObjects",
    "PopitAndShadow",
    "UnicornBand",
    "UnicornSkateing",
    "UniMusicJump",
    "ContactList",
    "VideoCall",
    "CallingLevel",
    "AnimalSticker",
    "AlphaNumericBubble",
    "BalloonPopAndCollect",
    "BathView",
    "CommunityCalling",
    "Dressup",
    "EmotionsView",
    "firecracker",
    "FruitCut",
    "MedicalView",
    "PluckFlower",
    "PuzzleCircle",
    "Rhymes",
    "RightEating",
    "Vacuum",
    "whackCloud",
    "EmojiChatView",
};
// Derived from the array, so adding or removing a folder needs no second edit.
const int kAssetFolderCount = static_cast<int>(std::size(kAssetFolders));

namespace {

constexpr float kDesignWidth = 768;
constexpr float kDesignHeight = 1366;

// Two decimals the way the ratio test expects them: the product in single precision, the
// half added in double, truncated, the quotient in single precision again.
float roundRatio(float r) {
  // A 1080 x 1920 window gives 1.7778, then 177.78, 178.28, 178 and finally 1.78.
  const float hundredfold = r * 100.0f;
  const double lifted = static_cast<double>(hundredfold) + 0.5;
  const auto whole = static_cast<int64_t>(lifted);
  return static_cast<float>(whole) / 100.0f;
}

}  // namespace

// Both sizes must be positive, since each is used as a divisor. The metrics are first put back to
// the plain design area because a branch below changes one axis at most; without the reset, a
// second call with another window shape would keep the margin of the first.
void screenAdaptation(float w, float h) {
  Device_Width = kDesignWidth;
  Device_Height = kDesignHeight;
  XSpaceToPadding = YSpaceToPadding = 0;
  XSpaceToPaddingForPhysical = YSpaceToPaddingForPhysical = 0;

  const float longer = std::max(w, h), shorter = std::min(w, h);
  const float r = w == h ? 1.0f : longer / shorter;
  const float reference = h > w ? 1.78f : w > h ? 0.56f : 0.0f;
  const float rounded = roundRatio(r);

  // The anchor is the design centre (384, 683) as a fraction of the window size: a 1080 pixel wide
  // window gives 768 / 1080 * 0.5, about 0.356.
  LayerAnchor = {kDesignWidth / w * 0.5f, kDesignHeight / h * 0.5f};

  // Exact float comparison works here because roundRatio divides a whole number by 100, which
  // yields the same float as the literal 1.78f. On a match both margins stay zero and the width
  // alone sets the scale.
  if (rounded == reference) {
    finalSize = w / kDesignWidth;
  } else if (rounded < 1.7f) {
    // Squarer than the design: the height sets the scale and the spare width is split into two
    // side margins. For 1536 x 2048 the visible width is 1366 * 1536 / 2048 = 1024.5, the margin
    // 128.25 units or about 192 pixels, and finalSize about 1.5.
    Device_Width = kDesignHeight * w / h;
    XSpaceToPadding = (Device_Width - kDesignWidth) / 2;
    XSpaceToPaddingForPhysical = XSpaceToPadding * w / Device_Width;
    finalSize = h / kDesignHeight;
  } else {
    // Here the width sets the scale and the height varies. For 1080 x 2400 the visible height is
    // about 1706.7 and the bottom margin about 170.3 units. For 1000 x 1750 the visible height is
    // 1344, so the margin becomes -11 and the design area is cut at both ends.
    Device_Height = kDesignWidth * h / w;
    YSpaceToPadding = (Device_Height - kDesignHeight) / 2;
    YSpaceToPaddingForPhysical = YSpaceToPadding * h / Device_Height;
    finalSize = w / kDesignWidth;
  }
}

void appendAssetFolders() {
  eng::FileUtils& files = eng::FileUtils::instance();
  std::vector<std::string> paths = files.getSearchPaths();
  // Existing paths stay in front of the asset folders. Duplicates are not filtered, so a second
  // call appends the same names again.
  paths.insert(paths.end(), kAssetFolders, kAssetFolders + kAssetFolderCount);
  files.setSearchPaths(paths);
}

// JNI names classes with slashes; a host that stores its dotted package name still resolves.
void loadJniPackage() {
  std::string package = eng::UserDefault::instance().getStringForKey(bridge::kPackageNameKey, "");
  if (package.empty()) {
    AndroidJniPackage.clear();  // nothing to resolve: every bridge call does nothing
    return;
  }
  // A stored "a.b.c" becomes "a/b/c/AppActivity", the form FindClass expects; a name already
  // written with slashes passes through unchanged.
  std::replace(package.begin(), package.end(), '.', '/');
  AndroidJniPackage = package + "/AppActivity";
}

GameApplication::GameApplication() = default;

GameApplication::~GameApplication() { eng::AudioEngine::instance().end(); }

void GameApplication::initContextAttrs() {
  eng::ContextAttrs attrs;
  attrs.red = attrs.green = attrs.blue = attrs.alpha = 8;
  attrs.depth = 24;
  attrs.stencil = 8;
  attrs.multisamples = 0;
  setContextAttrs(attrs);
}

bool GameApplication::applicationDidFinishLaunching() {
  eng::Director* director = eng::Director::getInstance();
  // A view that is already set is kept; a window is created only when there is none, and failing
  // to get one aborts the launch.
  if (!director->getView()) {
    eng::View* view = eng::View::createWindow("Tindalo");
    if (!view) return false;
    director->setView(view);
  }
  eng::View* view = director->getView();
  PhysicalDeviceSize = view->getFrameSize();
  // Must come before the first scene, since GameLayer takes its position and scale from these
  // globals once, during its own set-up.
  screenAdaptation(PhysicalDeviceSize.width, PhysicalDeviceSize.height);

  director->setDisplayStats(false);
  director->setAnimationInterval(1.0 / 60);

  // The music below is requested by bare file name, so the folders are registered first.
  appendAssetFolders();
  loadJniPackage();

  eng::AudioEngine& audio = eng::AudioEngine::instance();
  audio.playBackgroundMusic("TindaloBgm.mp3", true);
  audio.setBackgroundMusicVolume(BGMSound);

  // The design resolution equals the window size, so one scene unit is one pixel. Fitting to 768 x
  // 1366 is therefore left to the layers, which apply finalSize and the pixel margins themselves.
  view->setDesignResolutionSize(PhysicalDeviceSize.width, PhysicalDeviceSize.height,
                                eng::ResolutionPolicy::NoBorder);

  if (eng::Scene* first = StartScreen::createScene()) director->runWithScene(first);
  return true;
}

// Stops the frame loop and both kinds of sound; applicationWillEnterForeground undoes the same
// three steps, so a change to one needs its counterpart in the other.
void GameApplication::applicationDidEnterBackground() {
  eng::Director::getInstance()->stopAnimation();
  eng::AudioEngine::instance().pauseBackgroundMusic();
  eng::AudioEngine::instance().pauseAllEffects();
}

void GameApplication::applicationWillEnterForeground() {
  eng::Director::getInstance()->startAnimation();
  eng::AudioEngine::instance().resumeBackgroundMusic();
  eng::AudioEngine::instance().resumeAllEffects();
}

bool GameApplication::getBackTouchValue() {
  // The exit flag outlives a Yes answer until the next overlay clears it, and the hint flag stays
  // set until the closing fade ends, so touches are still refused during those transitions.
  return isExitShow || isCompletePopShowing || isHintPopShowing;
}

namespace {
// JNI type signatures: no argument, one string, and a boolean result. They must match the Java
// declaration exactly, or the method lookup fails.
constexpr const char* kVoid = "()V";
constexpr const char* kString = "(Ljava/lang/String;)V";
constexpr const char* kBool = "()Z";
}  // namespace

void GameApplication::showInterstitial() { bridge::callStaticVoid("showInterstitial", kVoid); }

void GameApplication::storeScreenName(const std::string& name) {
  // The name is written and flushed before the bridge call, so it is stored even when that call
  // does nothing.
  eng::UserDefault::instance().setStringForKey("CLASSNAME", name);
  eng::UserDefault::instance().flush();
  bridge::callStaticVoid("storeScreenName", kString, {name});
}

void GameApplication::sendLevelCompleteStatus(const std::string& event) {
  bridge::callStaticVoid("sendLevelCompleteStatus", kString, {event});
}

void GameApplication::RequestPermission() { bridge::callStaticVoid("RequestPermission", kVoid); }

bool GameApplication::isPermissionGiven() {
  // False means either that the host refused or that it could not be asked; callers cannot tell
  // the two apart.
  return bridge::callStaticBool("isPermissionGiven", kBool);
}

void GameApplication::SaveImageToGallery(const std::string& path) {
  bridge::callStaticVoid("SaveImageToGallery", kString, {path});
}

void GameApplication::Open_Share_Sheet() { bridge::callStaticVoid("Open_Share_Sheet", kVoid); }

void GameApplication::RequestCameraPermission() {
  bridge::callStaticVoid("RequestCameraPermission", kVoid);
}

bool GameApplication::isCameraPermissionGiven() {
  return bridge::callStaticBool("isCameraPermissionGiven", kBool);
}

void GameApplication::CallLiveCamera(int left, int top, int width, int height) {
  // Four I's for four integers: the JNI backend refuses the call if the count or the kinds differ.
  bridge::callStaticVoid("CallLiveCamera", "(IIII)V", {left, top, width, height});
}

void GameApplication::HideCamera() { bridge::callStaticVoid("HideCamera", kVoid); }

void GameApplication::ShowCamera() { bridge::callStaticVoid("ShowCamera", kVoid); }

namespace {
std::unique_ptr<GameApplication>& owner() {
  static std::unique_ptr<GameApplication> app;
  return app;
}
}  // namespace

// Assigning the new object directly would build it while the old one still existed, and the old
// destructor would then end the shared audio engine under the new instance. The returned pointer
// is not owning and is valid until the next start-up or shutdown.
GameApplication* tindaloStartup() {
  eng::logInfo("main", "Tindalo native library started");
  owner().reset();  // the earlier instance goes first: only one application lives at a time
  owner() = std::make_unique<GameApplication>();
  return owner().get();
}

// Destroys the application, which also ends the audio engine. Calling it again, or before any
// start-up, has no effect.
void tindaloShutdown() { owner().reset(); }
