// The application frame: screen adaptation, asset folders, start-up, background and
// foreground, the popup query and the bridge's rules.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/bridge.h"
#include "app/globals.h"
#include "engine/asset_manifest.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/user_default.h"
#include "tests/harness/harness.h"

namespace {

// One window size with the figures screenAdaptation must leave in the globals. deviceW and deviceH
// are the window divided by finalSize, so they are in design units. padX and padY are half of what
// that exceeds 768 x 1366, and the Px pair is the same padding times finalSize. For 1080 x 2340:
// finalSize is 1080 / 768 = 1.40625, the height 2340 / 1.40625 = 1664, the padding (1664 - 1366) /
// 2 = 149, and in pixels 209.53125. A negative padding means that the design area sticks out of
// the window.
struct Metrics {
  float w, h;
  float deviceW, deviceH, padX, padY, padXPx, padYPx, finalSize;
};

// Expected values worked out by hand from the adaptation rules.
const Metrics kScreens[] = {
    {1080, 1920, 768, 1366, 0, 0, 0, 0, 1.40625f},  // 16:9 phone
    {720, 1280, 768, 1366, 0, 0, 0, 0, 0.9375f},
    {540, 960, 768, 1366, 0, 0, 0, 0, 0.703125f},
    {768, 1366, 768, 1366, 0, 0, 0, 0, 1.0f},                               // the design area
    {1536, 2048, 1024.5f, 1366, 128.25f, 0, 192.28111f, 0, 2048.f / 1366},  // tablet
    {1080, 2340, 768, 1664, 0, 149, 0, 209.53125f, 1.40625f},               // tall phone
    {1000, 1700, 768, 1305.6f, 0, -30.2f, 0, -39.32292f, 1000.f / 768},     // cut top and bottom
    {800, 800, 1366, 1366, 299, 0, 175.10981f, 0, 800.f / 1366},            // square
    // Landscape: the ratio never meets 0.56, so a wide 16:9 window is fitted by its width.
    {1920, 1080, 768, 432, 0, -467, 0, -1167.5f, 2.5f},
    {1366, 1024, 1822.22266f, 1366, 527.11133f, 0, 395.14056f, 0, 1024.f / 1366},
};

// Runs each row through screenAdaptation and compares the globals it writes. The trace names the
// window size, since a failed comparison alone would not tell which row it came from.
TEST(ScreenAdaptation, Table) {
  for (const Metrics& m : kScreens) {
    SCOPED_TRACE(testing::Message() << m.w << " x " << m.h);
    resetGlobals();
    // Leftovers of an earlier window must not leak into this one.
    XSpaceToPadding = YSpaceToPadding = 55;
    XSpaceToPaddingForPhysical = YSpaceToPaddingForPhysical = 77;
    screenAdaptation(m.w, m.h);
    // The expected sizes and paddings are decimals rounded to a few places, so they get an
    // absolute tolerance. finalSize and the anchor are given as exact quotients and are held to
    // float precision.
    const float tol = 1e-3f;
    EXPECT_NEAR(Device_Width, m.deviceW, tol);
    EXPECT_NEAR(Device_Height, m.deviceH, tol);
    EXPECT_NEAR(XSpaceToPadding, m.padX, tol);
    EXPECT_NEAR(YSpaceToPadding, m.padY, tol);
    EXPECT_NEAR(XSpaceToPaddingForPhysical, m.padXPx, tol);
    EXPECT_NEAR(YSpaceToPaddingForPhysical, m.padYPx, tol);
    EXPECT_FLOAT_EQ(finalSize, m.finalSize);
    // The anchor is half the design size as a fraction of the window in pixels, without finalSize:
    // for a width of 1080 it is 768 / 1080 * 0.5, about 0.356.
    EXPECT_FLOAT_EQ(LayerAnchor.x, 768 / m.w * 0.5f);
    EXPECT_FLOAT_EQ(LayerAnchor.y, 1366 / m.h * 0.5f);
  }
}

TEST(StartUp, AssetFoldersFollowTheEnginesOwnPathsInOrder) {
  harness::Session s;
  // Two known paths, one of them empty, stand in for the engine's own. Both must keep their places
  // in front, because the order of the list is part of what is checked.
  eng::FileUtils::instance().setSearchPaths({"first", ""});
  appendAssetFolders();
  const std::vector<std::string>& paths = eng::FileUtils::instance().getSearchPaths();
  ASSERT_EQ(paths.size(), 2u + kAssetFolderCount);
  EXPECT_EQ(paths[0], "first");
  EXPECT_EQ(paths[1], "");
  for (int i = 0; i < kAssetFolderCount; ++i) EXPECT_EQ(paths[2 + i], kAssetFolders[i]);
  EXPECT_EQ(kAssetFolderCount, 46);
  EXPECT_STREQ(kAssetFolders[0], "CommonImages");
  EXPECT_STREQ(kAssetFolders[12], "Ball Blaster");
  EXPECT_STREQ(kAssetFolders[kAssetFolderCount - 1], "EmojiChatView");
  // A set drops duplicates, so equal sizes prove that no folder is listed twice.
  EXPECT_EQ(std::set<std::string>(kAssetFolders, kAssetFolders + kAssetFolderCount).size(),
            static_cast<size_t>(kAssetFolderCount));
}

// Takes one application through its whole life on a tall window: context attributes, launch, first
// scene, background, foreground and destruction. The window is the 1080 x 2340 row of the table
// above, so the same 209.53125 pixels of padding must come out.
TEST(StartUp, LaunchFitsTheWindowStartsMusicAndTheLoadingScreen) {
  harness::Session s(1080, 2340);
  resetGlobals();
  eng::UserDefault::instance().setStringForKey(bridge::kPackageNameKey, "org.tindalo.demo");
  // Counted before the launch, because launching appends the asset folders to whatever paths the
  // session already has.
  const std::vector<std::string> before = eng::FileUtils::instance().getSearchPaths();
  {
    // The application lives in an inner block so that its destructor runs before the last check of
    // the test, while the session and its audio record still exist.
    GameApplication app;
    app.initContextAttrs();
    const eng::ContextAttrs a = eng::Application::getContextAttrs();
    // Only the sum of the four colour channels is fixed here, 32 bits in all; how they are split
    // is left open.
    EXPECT_EQ(a.red + a.green + a.blue + a.alpha, 32);
    EXPECT_EQ(a.depth, 24);
    EXPECT_EQ(a.stencil, 8);
    EXPECT_EQ(a.multisamples, 0);

    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(PhysicalDeviceSize, eng::Size(1080, 2340));
    EXPECT_FLOAT_EQ(YSpaceToPaddingForPhysical, 209.53125f);
    // The package was stored with dots. The launch turns them into slashes, the form JNI class
    // names take, and appends the activity class.
    EXPECT_EQ(AndroidJniPackage, "org/tindalo/demo/AppActivity");
    EXPECT_EQ(eng::FileUtils::instance().getSearchPaths().size(),
              before.size() + kAssetFolderCount);
    eng::Director* d = eng::Director::getInstance();
    EXPECT_FALSE(d->isDisplayStats());
    EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(d->getWinSize(), eng::Size(1080, 2340));
    // A substring search, so the check holds whatever folder the music file was found in.
    EXPECT_EQ(s.audio().music.find("TindaloBgm.mp3") != std::string::npos, true);
    EXPECT_TRUE(s.audio().musicPlaying);
    EXPECT_TRUE(s.audio().musicLoop);
    EXPECT_FLOAT_EQ(s.audio().musicVolume, 0.03f);
    // The running scene is looked up only after a frame has been stepped, as the launch by itself
    // is not expected to have made it current.
    s.frames(1);
    ASSERT_NE(s.scene(), nullptr);
    EXPECT_EQ(s.scene()->getName(), "StartScreen");

    // Background and foreground pause and resume the loop, the music and the effects.
    app.applicationDidEnterBackground();
    EXPECT_FALSE(d->isAnimating());
    EXPECT_TRUE(s.audio().musicPaused);
    EXPECT_TRUE(s.audio().paused);
    app.applicationWillEnterForeground();
    EXPECT_TRUE(d->isAnimating());
    EXPECT_FALSE(s.audio().musicPaused);
    EXPECT_FALSE(s.audio().paused);
  }
  EXPECT_TRUE(s.audio().isShutdown);  // the application's end shuts the audio engine down
}

TEST(StartUp, NoStoredPackageLeavesTheBridgeUnresolved) {
  harness::Session s;
  // A value left from before must be cleared when no package is stored, otherwise calls would go
  // to a class that no longer applies.
  AndroidJniPackage = "stale/AppActivity";
  loadJniPackage();
  EXPECT_EQ(AndroidJniPackage, "");
  // A package already written with slashes is accepted as it is and only gets the class name
  // appended.
  eng::UserDefault::instance().setStringForKey(bridge::kPackageNameKey, "com/example/kids");
  loadJniPackage();
  EXPECT_EQ(AndroidJniPackage, "com/example/kids/AppActivity");
}

// Two starts in a row without a shutdown between them must leave the second application as the
// current one, and a single shutdown must then leave none. After the second start the first
// pointer is not used again.
TEST(StartUp, EachStartReplacesTheEarlierApplication) {
  harness::Session s;
  GameApplication* first = tindaloStartup();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(eng::Application::getInstance(), first);
  GameApplication* second = tindaloStartup();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(eng::Application::getInstance(), second);
  tindaloShutdown();
  EXPECT_EQ(eng::Application::getInstance(), nullptr);
}

// The query is true when any of the exit, complete and hint popup flags is set. The second case
// sets isHintShow alone and expects false: that flag asks for a hint, but does not say that a
// popup is on screen.
TEST(Popups, BackTouchValueCombinesTheThreePopupFlags) {
  struct Case {
    bool exit, complete, hint;
    int hintShow;
    bool want;
  };
  const Case cases[] = {{false, false, false, 0, false}, {false, false, false, 1, false},
                        {true, false, false, 0, true},   {false, true, false, 0, true},
                        {false, false, true, 0, true},   {true, true, true, 1, true}};
  for (const Case& c : cases) {
    isExitShow = c.exit;
    isCompletePopShowing = c.complete;
    isHintPopShowing = c.hint;
    isHintShow = c.hintShow;
    EXPECT_EQ(GameApplication::getBackTouchValue(), c.want)
        << c.exit << c.complete << c.hint << c.hintShow;
  }
  // The flags are globals and would otherwise stay set for the tests that follow.
  resetGlobals();
}

// A host that offers only some of the methods; it records what reached it.
class PartialHost : public bridge::Backend {
 public:
  // Methods missing from this set make both calls return false before anything is recorded, which
  // is how the host says it has no such method.
  std::set<std::string> offered;
  // Looked up with operator[], so an offered method without an entry here answers false.
  std::map<std::string, bool> answers;
  std::vector<std::string> calls;  // "cls method signature arg..."
  // Read from the store while the call is running, which lets a test prove that the name was saved
  // before the host was called and not after.
  std::string classNameSeenAtStore;

  bool callVoid(const std::string& cls, const std::string& method, const std::string& signature,
                const std::vector<bridge::Arg>& args) override {
    if (!offered.count(method)) return false;
    std::string line = cls + " " + method + " " + signature;
    for (const auto& a : args)
      line += " " + (std::holds_alternative<int>(a) ? std::to_string(std::get<int>(a))
                                                    : std::get<std::string>(a));
    calls.push_back(line);
    if (method == "storeScreenName")
      classNameSeenAtStore = eng::UserDefault::instance().getStringForKey("CLASSNAME");
    return true;
  }
  bool callBool(const std::string& cls, const std::string& method, const std::string& signature,
                bool* result) override {
    if (!offered.count(method)) return false;
    calls.push_back(cls + " " + method + " " + signature);
    *result = answers[method];
    return true;
  }
};

// Connects the bridge to a PartialHost and collects the event lines beside it, so a test can
// compare what was asked for with what reached the host. The session is a member, so it exists
// before SetUp and outlasts TearDown.
class Bridge : public testing::Test {
 protected:
  void SetUp() override {
    auto host = std::make_unique<PartialHost>();
    // The raw pointer is taken before the move, since ownership then passes to the bridge. It may
    // be used only as long as this backend stays installed.
    host_ = host.get();
    bridge::setBackend(std::move(host));
    bridge::setObserver([this](const std::string& l) { lines_.push_back(l); });
    AndroidJniPackage = "org/tindalo/demo/AppActivity";
  }
  void TearDown() override {
    // The observer captures this fixture, so it has to be removed before the fixture is destroyed.
    bridge::setObserver(nullptr);
    bridge::setBackend(nullptr);
    resetGlobals();
  }
  harness::Session session_;
  PartialHost* host_ = nullptr;
  std::vector<std::string> lines_;
};

// Covers three outcomes: a void method the host lacks, a bool method it lacks, and methods it
// offers. The first two must leave no trace in the host's record.
TEST_F(Bridge, MissingMethodsDoNothingAndMissingAnswersAreFalse) {
  host_->offered = {"storeScreenName", "isPermissionGiven"};
  host_->answers["isPermissionGiven"] = true;
  host_->answers["isCameraPermissionGiven"] = true;  // offered answer, but the method is absent

  GameApplication::showInterstitial();
  GameApplication::CallLiveCamera(1, 2, 3, 4);
  EXPECT_FALSE(GameApplication::isCameraPermissionGiven());
  EXPECT_TRUE(host_->calls.empty());

  GameApplication::storeScreenName("FoodCatch");
  EXPECT_TRUE(GameApplication::isPermissionGiven());
  EXPECT_EQ(host_->calls,
            (std::vector<std::string>{"org/tindalo/demo/AppActivity storeScreenName "
                                      "(Ljava/lang/String;)V FoodCatch",
                                      "org/tindalo/demo/AppActivity isPermissionGiven ()Z"}));
  EXPECT_EQ(host_->classNameSeenAtStore, "FoodCatch");  // stored before the host hears it

  // The observer hears of each request in order, including those the host does not offer; a
  // missing bool method is reported with the false that the caller got.
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "bridge showInterstitial", "bridge CallLiveCamera 1 2 3 4",
                        "bridge isCameraPermissionGiven -> false",
                        "bridge storeScreenName FoodCatch", "bridge isPermissionGiven -> true"}));
}

// An empty class name stops a call before both host and observer, although the host offers the
// methods and would answer true. Hence the event lines stay empty too, unlike for a missing
// method.
TEST_F(Bridge, WithoutAPackageNothingIsCalled) {
  host_->offered = {"showInterstitial", "isPermissionGiven", "storeScreenName"};
  host_->answers["isPermissionGiven"] = true;
  AndroidJniPackage.clear();
  GameApplication::showInterstitial();
  GameApplication::storeScreenName("LevelScreen");
  EXPECT_FALSE(GameApplication::isPermissionGiven());
  EXPECT_TRUE(host_->calls.empty());
  EXPECT_TRUE(lines_.empty());
  // The screen name is still kept for the host.
  EXPECT_EQ(eng::UserDefault::instance().getStringForKey("CLASSNAME"), "LevelScreen");

  bridge::setBackend(nullptr);  // no backend at all: also nothing, and false
  AndroidJniPackage = "org/tindalo/demo/AppActivity";
  // The class name is set again, so the missing backend is now the only reason for nothing to
  // happen.
  GameApplication::HideCamera();
  EXPECT_FALSE(GameApplication::isPermissionGiven());
}

// The language passed is "fr", yet it appears in neither the host calls nor the event lines. The
// stop comes first for each text, so a new text does not run into the previous one.
TEST_F(Bridge, SpeechStopsThenSpeaksAndIgnoresTheLanguage) {
  host_->offered = {"StopTextToSpeech", "PlayTextToSpeech"};
  TextToSpeechController::text_To_Speech("Catch the falling food", "fr");
  EXPECT_EQ(host_->calls,
            (std::vector<std::string>{
                "org/tindalo/demo/AppActivity StopTextToSpeech ()V",
                "org/tindalo/demo/AppActivity PlayTextToSpeech (Ljava/lang/String;)V Catch the "
                "falling food"}));
  // The text is the rest of the event line; control bytes are escaped like file names.
  TextToSpeechController::text_To_Speech(
      "a\x10"
      "b\\c");
  // The literals are split after \x10 because a hex escape takes in all hex digits that follow,
  // and the b would be read as one of them.
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "bridge StopTextToSpeech", "bridge PlayTextToSpeech Catch the falling food",
                        "bridge StopTextToSpeech",
                        "bridge PlayTextToSpeech " + eng::escapeName("a\x10"
                                                                     "b\\c")}));
  EXPECT_EQ(lines_.back().find('\x10'), std::string::npos);
  // Escaping applies to the event line alone; the host still receives the raw control byte and the
  // single backslash.
  EXPECT_EQ(host_->calls.back(),
            "org/tindalo/demo/AppActivity PlayTextToSpeech (Ljava/lang/String;)V a\x10"
            "b\\c");
}

}  // namespace
