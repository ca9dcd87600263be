// The script runner and the desktop host: whole sessions played through script lines (the
// built screens with the demo pack must name no missing asset), the event lines and the
// dump format, bad script lines, and the host's native handlers (usage log escaping,
// gallery copies that never overwrite or escape, permissions, overlays).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <streambuf>

#include "app/bridge.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/user_default.h"
#include "host/desktop_host.h"
#include "host/script_runner.h"
#include "tests/harness/harness.h"

namespace fs = std::filesystem;

namespace {

// Without TINDALO_ASSETS this returns an empty string, since building a std::string from the null
// that getenv gives would be undefined. The first session test insists on a value; the others pass
// on whatever they get.
std::string assetsDir() {
  const char* a = std::getenv("TINDALO_ASSETS");
  return a ? a : "";
}

// mkdtemp replaces the six X's in the buffer it is given, so the template is copied into a
// writable vector and ended with a zero byte. The result ends in "/", which lets callers append a
// file name directly. When no directory can be made, the test is marked as failed and "/tmp/" is
// returned.
std::string freshDir(const std::string& tag) {
  std::string tmpl = (fs::temp_directory_path() / ("tindalo-" + tag + "-XXXXXX")).string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const char* d = ::mkdtemp(buf.data());
  EXPECT_NE(d, nullptr);
  return std::string(d ? d : "/tmp") + "/";
}

// Feeds the runner one line at a time, asked for only once the previous line has run, so
// a test can react to what the session printed (as a program driving `--script -` does).
class DriverBuf : public std::streambuf {
 public:
  // `next` returns one script line without its line break, or nullopt when the script is over.
  explicit DriverBuf(std::function<std::optional<std::string>()> next) : next_(std::move(next)) {}

 protected:
  // The stream calls this when it has used up the current line, and on the first read, when the
  // get pointers are still null. The added "\n" matters twice: getline stops there instead of
  // asking for another line too early, and an empty line still leaves one character to return.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::optional<std::string> l = next_();
    if (!l) return traits_type::eof();
    line_ = *l + "\n";
    // The get area points straight into line_, so the text has to be a member and may be replaced
    // only once it has been read to its end, which the check at the top ensures.
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::function<std::optional<std::string>()> next_;
  std::string line_;
};

// Splits at line breaks and drops them. Empty lines inside the text are kept, but a final line
// break adds no extra entry: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The fixed seed keeps the random choices the same from run to run. Each caller passes its own
// fresh writable directory, so files written by one session are not found by the next.
host::ScriptOptions optionsFor(const std::string& writable) {
  host::ScriptOptions o;
  o.assets = assetsDir();
  o.seed = 7;
  o.writablePath = writable;
  // A small window of the usual shape: the software renderer draws every frame.
  o.width = 270;
  o.height = 480;
  return o;
}

// What a finished session printed and returned. rc stays -1 until runLines fills it in. has()
// compares whole lines, so "scene Main" would not match "scene MainScreen".
struct Session {
  std::string output;
  int rc = -1;
  std::vector<std::string> lines() const { return linesOf(output); }
  bool has(const std::string& line) const {
    for (const std::string& l : lines())
      if (l == line) return true;
    return false;
  }
};

// The whole script is joined before the run, so its lines cannot depend on the output; DriverBuf
// is for that. Entry i of the vector is script line i + 1, the number that error messages use.
Session runLines(const std::vector<std::string>& script, host::ScriptOptions o) {
  std::string text;
  for (const std::string& l : script) text += l + "\n";
  std::istringstream in(text);
  std::ostringstream out;
  Session s;
  s.rc = host::runScript(o, in, out);
  s.output = out.str();
  return s;
}

// Centre (design units) of the box of the first dumped node whose line matches all parts.
std::optional<std::pair<double, double>> boxCentre(const std::string& dump,
                                                   const std::vector<std::string>& parts) {
  // The four numbers are taken as two opposite corners, not as a corner and a size:
  // box=10,20,30,60 has its centre at 20,40. A line that matches the parts but has no readable box
  // is passed over.
  static const std::regex box(R"(box=(-?[0-9.]+),(-?[0-9.]+),(-?[0-9.]+),(-?[0-9.]+))");
  for (const std::string& l : linesOf(dump)) {
    bool all = true;
    // Parts are plain substrings, so callers include the spaces around a field: " tag=25 " cannot
    // match tag=250.
    for (const std::string& p : parts) all = all && l.find(p) != std::string::npos;
    std::smatch m;
    if (all && std::regex_search(l, m, box))
      return std::make_pair((std::stod(m[1]) + std::stod(m[3])) / 2,
                            (std::stod(m[2]) + std::stod(m[4])) / 2);
  }
  return std::nullopt;
}

// Sorts out the warnings that speak of an asset that could not be found or opened. The match is
// case-sensitive, and warnings without one of these phrases are let through by the test below.
bool looksLikeMissingAsset(const std::string& w) {
  for (const char* p :
       {"not found", "placeholder", "cannot load", "missing", "cannot open", "could not be opened"})
    if (w.find(p) != std::string::npos) return true;
  return false;
}

// Finds a whole line at or after `from`. A missing line gives npos, the largest size_t, so in a
// "<" comparison a missing left-hand line makes the check fail.
size_t indexOf(const std::vector<std::string>& lines, const std::string& l, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i] == l) return i;
  return std::string::npos;
}

}  // namespace

// --------------------------------------------------------------- whole sessions

// Loading screen, title, level screen, food catch with its hint, the exit popup, back to
// the level screen and the same game again (the second start shows an interstitial).
TEST(ScriptRunner, PlaysTheBuiltScreensWithoutMissingAssets) {
  ASSERT_FALSE(assetsDir().empty()) << "TINDALO_ASSETS names the demo pack";
  // Empties the engine's warning list, so the check at the end of the test sees just what this
  // session caused.
  eng::clearWarnings();
  const std::string writable = freshDir("play");
  std::ostringstream out;
  int step = 0;
  std::string lastDump, adDump;
  size_t dumpFrom = 0;
  // Everything printed since dumpFrom was last set. The step that returns "dump" sets the mark
  // first, and DriverBuf asks for the next step only after the dump has been printed, so that next
  // step can read it whole.
  auto dumpText = [&] { return out.str().substr(dumpFrom); };
  // Turns the latest dump into a tap on the button's centre. If the button is not there, a comment
  // line goes out instead: the session carries on and the ordered check further down fails, with
  // the full output in the trace.
  auto tapGame25 = [&]() -> std::string {
    auto c = boxCentre(dumpText(), {"Button ", " tag=25 "});
    if (!c) return "# no button for game 25";
    return "tap " + host::formatNumber(c->first) + " " + host::formatNumber(c->second);
  };
  // Each step is a function that is called when the runner wants its line, not when the list is
  // built. That is how a tap can use coordinates from a dump made earlier in the same session.
  const std::vector<std::function<std::string()>> script = {
      [] { return "# loading screen, then the title"; },
      [] { return "wait 8"; },
      [] { return "tap 384 295"; },  // the play button, once it has popped open
      [] { return "wait 3.5"; },
      // Game 25 sits in row 7 of the grid: scroll it into view.
      [] { return "drag 384 300 384 900 1"; },
      [] { return "wait 3"; },
      [&] {
        dumpFrom = out.str().size();
        return std::string("dump");
      },
      [&] { return tapGame25(); },
      [] { return "wait 2"; },
      [] { return "tap 616 994"; },  // closes the hint popup
      [] { return "wait 3"; },
      [] { return "back"; },
      [] { return "wait 1.5"; },
      [] { return "tap 234 243"; },  // "yes": back to the level screen
      [] { return "wait 4"; },
      [&] {
        // The level screen has been built again and may be scrolled differently, so the button's
        // place is looked up afresh instead of reusing the first tap.
        dumpFrom = out.str().size();
        return std::string("dump");
      },
      [&] { return tapGame25(); },
      [] { return "wait 0.5"; },
      [&] {
        // Half a second after the second start the interstitial should still be up. This dump
        // catches it, and the one after the further wait of 3 shows that it has gone.
        dumpFrom = out.str().size();
        return std::string("dump");
      },
      [&] {
        adDump = dumpText();
        return std::string("wait 3");
      },
      [&] {
        dumpFrom = out.str().size();
        return std::string("dump");
      },
      [&] {
        // A dump can be read only from a later step, so the script closes with a harmless comment
        // line that gives this one the chance.
        lastDump = dumpText();
        return std::string("# done");
      },
  };
  // Returning nullopt becomes end of file in DriverBuf, and that ends the session.
  DriverBuf buf([&]() -> std::optional<std::string> {
    if (step >= int(script.size())) return std::nullopt;
    return script[step++]();
  });
  std::istream in(&buf);
  const int rc = host::runScript(optionsFor(writable), in, out);
  const std::string text = out.str();
  SCOPED_TRACE(text);
  EXPECT_EQ(rc, 0);

  const std::vector<std::string> lines = linesOf(text);
  // Each search starts just after the previous hit, so names that occur twice, such as "scene
  // LevelScreen", need a second line of their own. Other output may stand in between.
  size_t at = 0;
  for (const char* l :
       {"bridge storeScreenName StartScreen", "scene StartScreen",
        "bridge storeScreenName MainScreen", "scene MainScreen",
        "bridge storeScreenName LevelScreen", "scene LevelScreen",
        "bridge storeScreenName FoodCatch", "scene FoodCatch",
        "bridge PlayTextToSpeech Catch the falling food", "bridge sendLevelCompleteStatus ExitPopY",
        "scene LevelScreen", "bridge showInterstitial", "scene FoodCatch"}) {
    size_t i = indexOf(lines, l, at);
    ASSERT_NE(i, std::string::npos) << "missing or out of order: " << l;
    at = i + 1;
  }
  EXPECT_NE(indexOf(lines, "music play TindaloBgm.mp3 loop"), std::string::npos);
  EXPECT_NE(indexOf(lines, "music volume 0.03"), std::string::npos);
  // The session stopped because the script ran out. "end" is printed when the application itself
  // ends, as the next test shows.
  EXPECT_EQ(indexOf(lines, "end"), std::string::npos);
  // The interstitial card showed over the second start's scene and closed by itself.
  EXPECT_EQ(adDump.rfind("Scene name=\"FoodCatch\"", 0), 0u) << adDump;
  EXPECT_NE(adDump.find(std::string("name=\"") + host::kInterstitialName + "\""),
            std::string::npos);
  EXPECT_EQ(lastDump.find(host::kInterstitialName), std::string::npos);

  for (const std::string& w : eng::warnings())
    EXPECT_FALSE(looksLikeMissingAsset(w)) << "warning: " << w;

  // The usage reports went to the log as JSON lines, in order.
  std::ifstream log(writable + "usage.log");
  // Each log line has to parse as JSON by itself; a broken one throws and fails the test.
  std::vector<std::string> values;
  for (std::string l; std::getline(log, l);) {
    nlohmann::json j = nlohmann::json::parse(l);
    values.push_back(j.at("event").get<std::string>() + " " + j.at("value").get<std::string>());
  }
  // This is an exact comparison, so one extra report fails it. The speech and interstitial calls
  // appear as bridge lines in the output but are not expected in the usage log.
  const std::vector<std::string> wanted = {
      "storeScreenName StartScreen",      "storeScreenName MainScreen",
      "storeScreenName LevelScreen",      "storeScreenName FoodCatch",
      "sendLevelCompleteStatus ExitPopY", "storeScreenName LevelScreen",
      "storeScreenName FoodCatch"};
  EXPECT_EQ(values, wanted);
}

// Seven seconds are enough to pass the loading screen, which gives way to the title after five.
// The back key then ends the application with two script lines still to come.
TEST(ScriptRunner, BackOnTheTitleEndsTheSessionAndLaterLinesAreIgnored) {
  Session s = runLines({"wait 7", "back", "wait 1", "dump"}, optionsFor(freshDir("end")));
  SCOPED_TRACE(s.output);
  std::vector<std::string> lines = s.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "end");
  // If the title never appeared, the left side is npos and the comparison is false. That "end"
  // exists has already been checked above.
  EXPECT_EQ(indexOf(lines, "scene MainScreen") < indexOf(lines, "end"), true);
  EXPECT_EQ(s.output.find("Scene name="), std::string::npos);  // the dump never ran
}

// --------------------------------------------------------------- script lines

TEST(ScriptRunner, BadLinesReportTheirLineNumberAndTheRestRuns) {
  // Comment and blank lines give no error but still count, so the numbers match what an editor
  // would show. "nan" is refused although number parsers commonly accept it, and "screenshot"
  // needs an argument where "dump" does not.
  Session s = runLines(
      {
          "frobnicate 1 2",  // 1
          "tap 10",          // 2
          "wait soon",       // 3
          "frames -1",       // 4
          "frames 1.5",      // 5
          "drag 1 2 3 4",    // 6
          "# a comment",     // 7
          "",                // 8
          "   ",             // 9
          "tap-px 270 480",  // 10
          "dump-px",         // 11
          "wait nan",        // 12
          "frames 2",        // 13
          "screenshot",      // 14
          "dump",            // 15
      },
      optionsFor(freshDir("bad")));
  SCOPED_TRACE(s.output);
  // One bad line is enough for a result of 1, even though the rest of the script still ran.
  EXPECT_EQ(s.rc, 1);
  const std::vector<std::string> lines = s.lines();
  std::vector<int> errorLines;
  static const std::regex err(R"(^error line ([0-9]+): .+)");
  for (const std::string& l : lines) {
    std::smatch m;
    if (std::regex_match(l, m, err)) errorLines.push_back(std::stoi(m[1]));
  }
  EXPECT_EQ(errorLines, (std::vector<int>{1, 2, 3, 4, 5, 6, 11, 12, 14}));
  EXPECT_TRUE(s.has("error line 1: unknown command frobnicate"));
  EXPECT_NE(s.output.find("Scene name=\"StartScreen\""), std::string::npos);
}

// The two dumps follow each other with no wait in between, so the printed tree and the one in the
// file can be compared exactly.
TEST(ScriptRunner, DumpListsEveryFieldWithPlainNumbers) {
  const std::string writable = freshDir("dump");
  Session s = runLines({"wait 1", "dump", "dump " + writable + "tree.txt"}, optionsFor(writable));
  SCOPED_TRACE(s.output);
  std::vector<std::string> tree;
  // Session lines such as "scene" and "bridge" are mixed into the output; the box field picks out
  // the lines that describe nodes.
  for (const std::string& l : s.lines())
    if (l.find(" box=") != std::string::npos) tree.push_back(l);
  ASSERT_GT(tree.size(), 3u);
  EXPECT_EQ(tree[0].rfind("Scene name=\"StartScreen\" tag=-1 pos=0,0 scale=1,1 rot=0", 0), 0u)
      << tree[0];

  // Accepts plain decimals without leading zeros or a fraction that ends in zero: "0.5" and "-12"
  // pass, while "0.50", "1.", "007" and "1e-7" do not.
  static const std::regex num(R"(-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?)");
  // Groups: 1 indent, 2 type, 3 tag, 4 and 5 position, 6 and 7 scale, 8 rotation, 9 opacity, 10
  // fields that only some types have, 11 to 14 box. Adding a group shifts the indices used in the
  // loop below.
  static const std::regex field(
      R"(^( *)([A-Za-z_][A-Za-z0-9_]*) name="[^"]*" tag=(-?[0-9]+) pos=([^ ]+),([^ ]+) scale=([^ ]+),([^ ]+) )"
      R"(rot=([^ ]+) opacity=([0-9]+) visible=[01] z=-?[0-9]+ actions=[0-9]+( .*)? )"
      R"(box=([^ ,]+),([^ ,]+),([^ ,]+),([^ ,]+)$)");
  size_t prevIndent = 0;
  bool sawSprite = false, sawProgress = false;
  for (size_t i = 0; i < tree.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(tree[i], m, field)) << tree[i];
    const size_t indent = m[1].length();
    EXPECT_EQ(indent % 2, 0u);
    if (i > 0) {
      // Two spaces make one level. The indent may fall by several levels at once when a branch
      // ends, but it can rise by only one, from a parent to its first child.
      EXPECT_LE(indent, prevIndent + 2) << "a child is one level deeper";
    }
    prevIndent = indent;
    // Tag and opacity (3 and 9) are already held to whole numbers by the pattern, and 10 is free
    // text, so these three are left out.
    for (int g : {4, 5, 6, 7, 8, 11, 12, 13, 14})
      EXPECT_TRUE(std::regex_match(m[g].str(), num) || m[g].str() == "nan")
          << "number " << m[g] << " in " << tree[i];
    if (m[2] == "Sprite") {
      sawSprite = true;
      EXPECT_NE(tree[i].find(" flip="), std::string::npos);
      EXPECT_NE(tree[i].find(" file=\""), std::string::npos);
    }
    if (m[2] == "ProgressTimer") {
      sawProgress = true;
      EXPECT_NE(tree[i].find(" percent="), std::string::npos);
    }
  }
  // Without these two flags, the checks inside the loop would pass unnoticed if the tree held no
  // such node.
  EXPECT_TRUE(sawSprite);
  EXPECT_TRUE(sawProgress);  // the loading bar

  // The file holds the same tree.
  std::ifstream f(writable + "tree.txt");
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(linesOf(ss.str()), tree);
}

TEST(ScriptRunner, NumbersReadAsTheyWereMeant) {
  const std::pair<double, const char*> cases[] = {
      {360, "360"},      {359.99997f, "360"}, {0.5, "0.5"},    {-0.0001, "0"},
      {-2.25, "-2.25"},  {1.0 / 3, "0.333"},  {0.03f, "0.03"}, {12345678848.0, "12345678848"},
      {0, "0"},          {-0.0, "0"},         {100, "100"},    {std::nan(""), "nan"},
      {HUGE_VAL, "inf"}, {1e-7, "0"},
  };
  for (auto [v, want] : cases) EXPECT_EQ(host::formatNumber(v), want) << v;
}

TEST(ScriptRunner, SceneDumpEscapesNamesLikeTheManifest) {
  eng::Node* root = eng::Node::create();
  // The ten characters are "Ball", a control byte, a space, a quoted x and a backslash. In the
  // dump, control bytes and quotes become \x and two hex digits and a backslash is doubled, so a
  // name can never close its own quotes early.
  root->setName(std::string("Ball\x10 \"x\"\\", 10));
  const std::vector<std::string> lines = host::dumpTree(root);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("name=\"Ball\\x10 \\x22x\\x22\\\\\""), std::string::npos) << lines[0];
  // No session runs here to empty the pool, so it is drained by hand, after the last use of root.
  eng::AutoreleasePool::instance().drain();
}

// --------------------------------------------------------------- the desktop host

class DesktopHostTest : public ::testing::Test {
 protected:
  // The directories and the pictures variable are in place before the host is installed, because
  // installing it already stores the package name.
  void SetUp() override {
    writable_ = freshDir("host");
    pictures_ = freshDir("pictures");
    ::setenv("XDG_PICTURES_DIR", pictures_.c_str(), 1);
    eng::FileUtils::instance().setWritablePath(writable_);
    eng::UserDefault::instance().reload();
    host::HostOptions o;
    o.headless = true;
    // The callback captures this fixture, so the host must not outlive it; TearDown uninstalls it.
    o.print = [this](const std::string& l) { printed_.push_back(l); };
    host_ = host::DesktopHost::install(o);
  }
  void TearDown() override {
    host::DesktopHost::uninstall();
    ::unsetenv("XDG_PICTURES_DIR");
  }
  // The result tells whether the host knows this method with this signature, not whether the call
  // had any effect.
  bool callVoid(const std::string& method, const std::string& sig,
                const std::vector<bridge::Arg>& args = {}) {
    return host_->callVoid(host::kActivityClass, method, sig, args);
  }
  // Directory order is unspecified, so the paths are sorted. The "Tindalo" folder must exist by
  // now, otherwise the iterator throws; call this after a picture has been saved.
  std::vector<std::string> picturesSaved() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(pictures_ + "Tindalo")) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The temporary stream closes at the end of the statement, so the data is on disk before the
  // next line. Existing content is replaced.
  void writeFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
  }

  std::string writable_, pictures_;
  std::vector<std::string> printed_;
  // Points to the installed host, which the fixture never deletes itself. After an uninstall it
  // has to be set again, as the denied permissions test does.
  host::DesktopHost* host_ = nullptr;
};

TEST_F(DesktopHostTest, StoresItsPackageNameAndAnswersOnlyItsOwnKeys) {
  EXPECT_EQ(eng::UserDefault::instance().getStringForKey(bridge::kPackageNameKey),
            host::kPackageName);
  // A call is matched by class, method and signature together. The lines below change one of them
  // at a time, and each mismatch makes the call return false.
  bool answer = false;
  EXPECT_TRUE(host_->callBool(host::kActivityClass, "isPermissionGiven", "()Z", &answer));
  EXPECT_TRUE(answer);
  EXPECT_FALSE(host_->callBool("com/other/AppActivity", "isPermissionGiven", "()Z", &answer));
  EXPECT_FALSE(host_->callBool(host::kActivityClass, "isPermissionGiven", "()V", &answer));
  EXPECT_FALSE(callVoid("storeScreenName", "()V"));
  EXPECT_FALSE(callVoid("noSuchMethod", "()V"));
  EXPECT_TRUE(callVoid("RequestPermission", "()V"));
  // Arguments of the wrong kind are ignored, never misread.
  EXPECT_TRUE(callVoid("CallLiveCamera", "(IIII)V", {1, 2, std::string("x"), 4}));
  // The call was accepted because its signature is known, but the text in third place kept a
  // camera from being made.
  EXPECT_EQ(host_->camera(), nullptr);
}

TEST_F(DesktopHostTest, DeniedPermissionsAnswerFalse) {
  // SetUp has already installed a host that grants permissions, so it is replaced by one that
  // denies them. TearDown removes the new one.
  host::DesktopHost::uninstall();
  host::HostOptions o;
  o.headless = true;
  o.denyPermissions = true;
  host_ = host::DesktopHost::install(o);
  for (const char* m : {"isPermissionGiven", "isCameraPermissionGiven"}) {
    // Starting from true shows that the host really wrote false. The returned true means only that
    // the question was answered.
    bool answer = true;
    EXPECT_TRUE(host_->callBool(host::kActivityClass, m, "()Z", &answer));
    EXPECT_FALSE(answer) << m;
  }
}

TEST_F(DesktopHostTest, UsageLogLinesAreValidJsonWhateverTheText) {
  // Each text puts a different strain on the JSON line: quotes and backslashes, line breaks,
  // control bytes, bytes that are not UTF-8, and valid text beyond ASCII.
  const std::string texts[] = {"FoodCatch",         "quote \" and \\ backslash",
                               "new\nline\ttab",    std::string("ctl\x10\x01", 5),
                               "bad utf8 \xff\xfe", "ünïcødé"};
  for (const std::string& t : texts)
    EXPECT_TRUE(callVoid("storeScreenName", "(Ljava/lang/String;)V", {t}));
  EXPECT_TRUE(callVoid("sendLevelCompleteStatus", "(Ljava/lang/String;)V", {std::string("ExitN")}));
  std::ifstream log(host_->usageLogPath());
  std::vector<std::string> lines;
  for (std::string l; std::getline(log, l);) lines.push_back(l);
  // One line for each text plus one for the final ExitN. A line break written unescaped would
  // raise this count.
  ASSERT_EQ(lines.size(), std::size(texts) + 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    nlohmann::json j = nlohmann::json::parse(lines[i]);  // throws on a broken line
    ASSERT_TRUE(j.at("value").is_string());
    const std::string v = j.at("value").get<std::string>();
    if (i == std::size(texts))
      EXPECT_EQ(v, "ExitN");
    else if (texts[i].find('\xff') == std::string::npos)
      EXPECT_EQ(v, texts[i]);
    else
      EXPECT_EQ(v.rfind("bad utf8 ", 0), 0u);  // bad bytes replaced, the line still whole
    EXPECT_EQ(j.at("event"), i == std::size(texts) ? "sendLevelCompleteStatus" : "storeScreenName");
  }
}

TEST_F(DesktopHostTest, GalleryCopiesUnderNewNamesAndNeverLeavesTheWritablePath) {
  writeFile(writable_ + "Tindalo.png", "first");
  // This file lies in a sibling directory of the writable path. The refused paths below try to
  // reach it directly, through ".." and through a link.
  const std::string outside = freshDir("outside") + "secret.png";
  writeFile(outside, "secret");
  fs::create_directory(writable_ + "folder.png");
  fs::create_symlink(outside, writable_ + "link.png");

  // The game passes "/" + the full path.
  EXPECT_TRUE(
      callVoid("SaveImageToGallery", "(Ljava/lang/String;)V", {"/" + writable_ + "Tindalo.png"}));
  // Same source name, new content: the second copy needs a name of its own in the gallery, or it
  // would replace the first.
  writeFile(writable_ + "Tindalo.png", "second");
  auto second = host_->saveImageToGallery(writable_ + "Tindalo.png");
  ASSERT_TRUE(second);
  std::vector<std::string> saved = picturesSaved();
  ASSERT_EQ(saved.size(), 2u);
  std::ifstream a(saved[0]), b(saved[1]);
  std::string sa, sb;
  std::getline(a, sa);
  std::getline(b, sb);
  // Relies on the gallery names sorting in the order in which they were saved, so saved[0] is the
  // first copy and saved[1] the second.
  EXPECT_EQ(sa + "," + sb, "first,second");  // the first copy was not overwritten
  EXPECT_EQ(*second, saved[1]);
  EXPECT_EQ(fs::path(saved[0]).parent_path(), fs::path(pictures_ + "Tindalo"));

  // The second path starts with the writable path as text and then climbs out with "..", so
  // comparing the beginning of the string would not be enough to refuse it.
  const std::string refused[] = {
      outside,  // outside the writable path
      writable_ + "../" + fs::path(outside).parent_path().filename().string() + "/secret.png",
      writable_ + "link.png",    // a link that points outside
      writable_ + "folder.png",  // not a regular file
      writable_ + "missing.png",
      "",
      writable_,
  };
  for (const std::string& p : refused) EXPECT_FALSE(host_->saveImageToGallery(p)) << p;
  // The refused calls left nothing behind: only the two copies from above are there.
  EXPECT_EQ(picturesSaved().size(), 2u);

  // The share sheet names the picture last saved.
  EXPECT_TRUE(callVoid("Open_Share_Sheet", "()V"));
  ASSERT_FALSE(printed_.empty());
  EXPECT_EQ(printed_.back(), "share " + saved[1]);
}

// Stopping before anything has been spoken is accepted too.
TEST_F(DesktopHostTest, SpeechIsRecordedWhenHeadless) {
  EXPECT_TRUE(callVoid("StopTextToSpeech", "()V"));
  EXPECT_TRUE(callVoid("PlayTextToSpeech", "(Ljava/lang/String;)V", {std::string("Hello")}));
  ASSERT_FALSE(host_->spokenTexts().empty());
  EXPECT_EQ(host_->spokenTexts().back(), "Hello");
}

TEST(DesktopHostOverlay, InterstitialClosesByItselfOrOnATap) {
  harness::Session s;
  host::HostOptions o;
  o.headless = true;
  host::DesktopHost* h = host::DesktopHost::install(o);
  eng::Scene* scene = eng::Scene::create();
  s.run(scene);
  // For the handlers without arguments; the camera call below passes four numbers and needs its
  // own signature.
  auto call = [&](const char* m) { return h->callVoid(host::kActivityClass, m, "()V", {}); };

  ASSERT_TRUE(call("showInterstitial"));
  s.frames(1);
  EXPECT_NE(harness::findByName(s.scene(), host::kInterstitialName), nullptr);
  // The two waits bracket the closing time: the card is still there about 0.1 s before the limit
  // and gone about 0.1 s after it.
  s.seconds(host::kInterstitialSeconds - 0.1);
  EXPECT_NE(harness::findByName(s.scene(), host::kInterstitialName), nullptr);
  s.seconds(0.2);
  EXPECT_EQ(harness::findByName(s.scene(), host::kInterstitialName), nullptr);

  ASSERT_TRUE(call("showInterstitial"));
  s.frames(1);
  // Only a few frames have passed since the card opened, so it is the tap that closes it, not the
  // timer.
  s.tap({270, 480});
  s.frames(1);
  EXPECT_EQ(harness::findByName(s.scene(), host::kInterstitialName), nullptr);
  // Counts both cards, whichever way they were closed.
  EXPECT_EQ(h->interstitialsShown(), 2);

  // The camera placeholder follows the rectangle in window pixels (top measured from the top)
  // and stays over the next scene.
  ASSERT_TRUE(h->callVoid(host::kActivityClass, "CallLiveCamera", "(IIII)V", {10, 20, 200, 100}));
  s.frames(1);
  eng::Node* cam = harness::findByName(s.scene(), host::kCameraName);
  ASSERT_NE(cam, nullptr);
  eng::Scene* next = eng::Scene::create();
  s.run(next);
  // It is the same node as before, not a new one made for the second scene.
  EXPECT_EQ(harness::findByName(next, host::kCameraName), cam);
  ASSERT_TRUE(call("HideCamera"));
  // Hiding only makes the node invisible. It stays alive, so `cam` can still be used when
  // ShowCamera brings it back.
  EXPECT_FALSE(cam->isVisible());
  ASSERT_TRUE(call("ShowCamera"));
  EXPECT_TRUE(cam->isVisible());
  // There is no fixture here to do it, so the test removes its own host, while the session `s`
  // still exists.
  host::DesktopHost::uninstall();
}
