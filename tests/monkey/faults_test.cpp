// Faults from outside, each played through every built screen by the monkey: the game
// keeps running with placeholders or silence, and settings saved before are not lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/user_default.h"
#include "tests/monkey/monkey.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string readText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeText(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

bool anyWarningMentions(const std::string& what) {
  for (const std::string& w : eng::warnings())
    if (w.find(what) != std::string::npos) return true;
  return false;
}

// A fresh folder for the pack copy and the writable path of one case.
struct Env {
  // The other two paths lie below root, so removing root at the end clears the whole case. The
  // pack folder exists only in cases that call copyPack.
  fs::path root;
  fs::path pack;
  fs::path writable;
  std::string defaultsFile() const { return (writable / eng::UserDefault::FILE_NAME).string(); }
};

// The first key is a marker that must survive the game's own saves; CLASSNAME is a key the game
// rewrites as screens change.
const std::string kSaved = R"({"saved.by.an.earlier.session": 7, "CLASSNAME": "LevelScreen"})";

struct Fault {
  // Also becomes the gtest case name and part of the replay script's file name, so it may hold
  // only letters, digits and underscores.
  const char* name;
  // Runs after the config is filled and the settings file is written, so it can change either one.
  std::function<void(Env&, monkey::Config&)> arrange;
  std::function<void(const Env&)> check;  // after the run
};

void savedSettingsKept(const Env& e) {
  // Parsing without exceptions turns bad text into a discarded value, which fails the is_object
  // test below.
  nlohmann::json j = nlohmann::json::parse(readText(e.defaultsFile()), nullptr, false);
  ASSERT_TRUE(j.is_object()) << "the defaults file no longer parses";
  EXPECT_EQ(j.value("saved.by.an.earlier.session", 0), 7);
}

// Damage is done to a copy, so the pack shared with other tests stays intact.
void copyPack(Env& e) {
  const char* demo = std::getenv("TINDALO_ASSETS");
  ASSERT_NE(demo, nullptr);
  fs::copy(demo, e.pack, fs::copy_options::recursive);
}

const Fault kFaults[] = {
    {"AssetFolderMissing",
     [](Env& e, monkey::Config& c) { c.assets = (e.root / "no-such-pack").string(); },
     [](const Env& e) {
       EXPECT_TRUE(anyWarningMentions("MS_Bg.png"));
       savedSettingsKept(e);
     }},
    {"CorruptAssets",
     [](Env& e, monkey::Config& c) {
       copyPack(e);
       const fs::path png = e.pack / "MainScreen" / "MS_Bg.png";
       const std::string bytes = readText(png);
       writeText(png, bytes.substr(0, bytes.size() / 3));  // truncated mid-picture
       writeText(e.pack / "Particles" / "TouchEffect.plist", "<plist><dict><key>max");
       writeText(e.pack / "MainScreen" / "Unicorn Main Screen.json", "{\"bones\": [{\"name\": ");
       writeText(e.pack / "MainScreen" / "Unicorn Main Screen.atlas",
                 "\x01\x02garbage\nsize: -5,x\nbounds: 1\n");
       c.assets = e.pack.string();
     },
     [](const Env& e) {
       for (const char* f : {"MS_Bg.png", "TouchEffect.plist", "Unicorn Main Screen"})
         EXPECT_TRUE(anyWarningMentions(f)) << f;
       savedSettingsKept(e);
     }},
    {"WritableFolderReadOnly",
     [](Env&, monkey::Config& c) {
       // Root ignores permission bits, so the write path itself refuses, as a read-only
       // or full disk would.
       eng::FileUtils::setWriteHookForTests(
           [](eng::FileUtils::WriteStep, size_t) { return false; });
       // No screen name can reach the disk here, so the monkey's own check of the saved name would
       // fail.
       c.checkSavedScreen = false;
     },
     [](const Env& e) {
       // The hook is static and would go on refusing writes in the cases that follow.
       eng::FileUtils::setWriteHookForTests(nullptr);
       EXPECT_EQ(readText(e.defaultsFile()), kSaved);  // untouched, whole
     }},
    {"CorruptDefaultsFile",
     [](Env& e, monkey::Config&) { writeText(e.defaultsFile(), "{\"CLASSNAME\": \"Lev\x01"); },
     [](const Env& e) {
       // The unreadable file is expected to be set aside byte for byte, with a new one that parses
       // in its place.
       EXPECT_EQ(readText(e.defaultsFile() + ".corrupt"), "{\"CLASSNAME\": \"Lev\x01");
       nlohmann::json j = nlohmann::json::parse(readText(e.defaultsFile()), nullptr, false);
       EXPECT_TRUE(j.is_object());
     }},
    {"EveryBridgeMethodAbsent", [](Env&, monkey::Config& c) { c.hostMethods = false; },
     savedSettingsKept},
    {"SpeechUnavailable",
     [](Env&, monkey::Config& c) {
       // espeak-ng cannot find its voices: speech is skipped with a warning.
       ::setenv("ESPEAK_DATA_PATH", "/nonexistent/espeak-ng-data", 1);
       c.speakAloud = true;
     },
     [](const Env& e) {
       ::unsetenv("ESPEAK_DATA_PATH");
       savedSettingsKept(e);
     }},
    {"WindowResizedMinimisedRestored", [](Env&, monkey::Config& c) { c.windowEvents = true; },
     savedSettingsKept},
};

// gtest finds this by argument lookup and prints the name instead of the raw bytes of the struct.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, GameKeepsRunningAndSettingsSurvive) {
  const Fault& f = GetParam();
  Env e;
  char tmpl[] = "/tmp/tindalo-fault-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  e.root = tmpl;
  e.pack = e.root / "pack";
  e.writable = e.root / "data";
  fs::create_directories(e.writable);
  // Written before arrange, so that CorruptDefaultsFile can overwrite it.
  writeText(e.defaultsFile(), kSaved);

  monkey::Config cfg;
  cfg.seed = 99;
  cfg.eventsPerScreen = 150;
  // Because a path is given, monkey::run leaves the folder in place and check can still read the
  // files.
  cfg.writablePath = e.writable.string() + "/";
  cfg.failureScript = std::string("fault-") + f.name + ".script";
  f.arrange(e, cfg);
  // Cleared after arrange, so a warning from the preparation cannot satisfy a check.
  eng::clearWarnings();
  eng::setWarningsQuiet(true);
  const monkey::Result r = monkey::run(cfg);
  eng::setWarningsQuiet(false);
  EXPECT_TRUE(r.ok) << r.failure;
  // Counts before calling at(), which would throw for a screen that was never reached; such a
  // screen fails here as 0 events.
  for (const std::string& s : monkey::builtScreens())
    EXPECT_GE(r.eventsByScreen.count(s) ? r.eventsByScreen.at(s) : 0, cfg.eventsPerScreen) << s;
  f.check(e);
  fs::remove_all(e.root);
}

// Gives names such as Table/Faults.GameKeepsRunningAndSettingsSurvive/CorruptAssets.
INSTANTIATE_TEST_SUITE_P(Table, Faults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& i) { return i.param.name; });

}  // namespace
