// Engine services: file lookup and atomic writes, user defaults, random, the asset manifest,
// audio (engine, recording and mixer backends) and the scheduler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/asset_manifest.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/random.h"
#include "engine/scheduler.h"
#include "engine/user_default.h"

namespace fs = std::filesystem;
using eng::FileUtils;
using eng::UserDefault;

namespace {

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  // mkdtemp writes the final name over the six X's in the buffer it is given, so the template has
  // to be a writable string and not a literal.
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tindalo-services-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  // A test may have taken the write right from the folder, and nothing in it could then be
  // removed, so the owner's rights come back first. With an error code neither call throws out of
  // the destructor.
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& rel) const { return path_ + "/" + rel; }
  // Creates the missing parent folders, so "a/sub/deep.png" works in an empty folder. The stream
  // is a temporary that closes at the end of the statement, so the data can be read back as soon
  // as this returns.
  void write(const std::string& rel, const std::string& data) const {
    fs::create_directories(fs::path(file(rel)).parent_path());
    std::ofstream(file(rel), std::ios::binary) << data;
  }

 private:
  std::string path_;
};

std::string slurp(const std::string& path) { return FileUtils::readFile(path).value_or("<none>"); }

// Counts warnings, not occurrences: a warning that holds the text twice still adds one.
int countWarningsContaining(const std::string& part) {
  int n = 0;
  for (const std::string& w : eng::warnings())
    if (w.find(part) != std::string::npos) ++n;
  return n;
}

// Restores the process-wide file settings a test changes.
class FileSettingsGuard {
 public:
  // Has to be created before a test changes anything, since it copies the values it finds. The
  // writable path is not among them; tests that need one set it themselves.
  FileSettingsGuard()
      : root_(FileUtils::instance().getResourceRoot()),
        paths_(FileUtils::instance().getSearchPaths()) {}
  ~FileSettingsGuard() {
    FileUtils::instance().setResourceRoot(root_);
    FileUtils::instance().setSearchPaths(paths_);
    // The hooks capture locals of the test by reference. Removing the hook here also covers a test
    // that an ASSERT ended early.
    FileUtils::setWriteHookForTests(nullptr);
  }

 private:
  std::string root_;
  std::vector<std::string> paths_;
};

}  // namespace

// ------------------------------------------------------------------ file search paths

TEST(FileUtilsTest, SearchPathOrderAndBareNames) {
  FileSettingsGuard guard;
  TempDir d;
  d.write("a/both.png", "a");
  d.write("b/both.png", "b");
  d.write("b/onlyb.png", "b");
  d.write("top.png", "root");
  d.write("a/top.png", "a");
  d.write("a/sub/deep.png", "deep");
  TempDir abs;
  // This folder lies outside the resource root, so only an absolute search path or an absolute
  // file name can reach it.
  abs.write("abs.png", "abs");
  FileUtils& fu = FileUtils::instance();
  fu.setResourceRoot(d.path());

  struct Case {
    std::vector<std::string> paths;
    std::string name;
    std::string expected;  // relative to the root, abs:<name> for the other folder, "" = none
  } cases[] = {
      {{"a", "b"}, "both.png", "a/both.png"},
      {{"b", "a"}, "both.png", "b/both.png"},
      {{"a", "b"}, "onlyb.png", "b/onlyb.png"},
      {{"a", "b"}, "missing.png", ""},
      {{"a"}, "top.png", "a/top.png"},            // the root is searched last
      {{"b"}, "top.png", "top.png"},              // and still searched
      {{"", "a"}, "top.png", "top.png"},          // unless "" puts it in order
      {{"b", "a/"}, "top.png", "a/top.png"},      // a trailing slash changes nothing
      {{"a"}, "sub/deep.png", "a/sub/deep.png"},  // a folder in the name
      {{abs.path(), "a"}, "abs.png", "abs:abs.png"},
      {{"a"}, abs.file("abs.png"), "abs:abs.png"},  // an absolute name as given
      {{"a"}, "sub", ""},                           // a folder is not a file
      {{"a"}, "", ""},
  };
  for (const Case& c : cases) {
    fu.setSearchPaths(c.paths);
    // rfind with position 0 tests for the prefix: "abs:abs.png" loses its first four characters
    // and becomes abs.png in the second folder, other names are taken below the root, and "" stays
    // empty.
    std::string want = c.expected.empty()                 ? ""
                       : c.expected.rfind("abs:", 0) == 0 ? abs.file(c.expected.substr(4))
                                                          : d.file(c.expected);
    EXPECT_EQ(fu.fullPathForFilename(c.name), want) << c.name << " via " << c.paths.size();
    // The existence check has to agree with the lookup, so a folder or an empty name is reported
    // as absent here too.
    EXPECT_EQ(fu.isFileExist(c.name), !want.empty()) << c.name;
  }
}

TEST(FileUtilsTest, LookupsFollowChangesOnDisk) {
  FileSettingsGuard guard;
  TempDir d;
  FileUtils& fu = FileUtils::instance();
  fu.setResourceRoot(d.path());
  fu.setSearchPaths({"a", "b"});
  // This miss must not be remembered, or the file written next would stay hidden.
  EXPECT_EQ(fu.fullPathForFilename("late.png"), "");
  d.write("b/late.png", "b");  // a file that appears later is found
  EXPECT_EQ(fu.fullPathForFilename("late.png"), d.file("b/late.png"));
  fs::remove(d.file("b/late.png"));  // and one that went away is not reported
  EXPECT_EQ(fu.fullPathForFilename("late.png"), "");
  d.write("b/x.png", "b");
  EXPECT_EQ(fu.fullPathForFilename("x.png"), d.file("b/x.png"));
  // Nothing is checked between this write and the new search paths: whether the b/x.png found
  // before is still the answer in that gap is left open.
  d.write("a/x.png", "a");
  fu.setSearchPaths({"a", "b"});  // new paths forget cached answers
  EXPECT_EQ(fu.fullPathForFilename("x.png"), d.file("a/x.png"));
  EXPECT_EQ(fu.getStringFromFile("x.png").value_or(""), "a");
  EXPECT_FALSE(fu.getStringFromFile("nothing.png").has_value());
}

TEST(FileUtilsTest, WritablePathEndsInSlashAndExists) {
  TempDir d;
  FileUtils& fu = FileUtils::instance();
  // Neither folder level exists yet and the name has no slash at its end; both have to be made up
  // for.
  fu.setWritablePath(d.file("nested/data"));
  EXPECT_EQ(fu.getWritablePath(), d.file("nested/data/"));
  EXPECT_TRUE(fs::is_directory(d.file("nested/data")));
}

// A write stopped at every step leaves the old file or the new one, whole, and reports it.
// Failure: the hook fails the step (disk full, I/O error). Crash: a child process dies there.
TEST(FileUtilsTest, AtomicWriteIsAllOrNothingAtEveryStep) {
  FileSettingsGuard guard;
  TempDir d;
  const std::string path = d.file("save.json");
  const std::string oldData = "{\"old\": 1}\n", newData = "{\"new\": 22222}\n";

  size_t steps = 0;  // hook calls of one complete write
  ASSERT_TRUE(FileUtils::writeFileAtomically(path, oldData));
  // The comma expression counts the call and then returns true, which lets the step go on.
  FileUtils::setWriteHookForTests([&](FileUtils::WriteStep, size_t) { return ++steps, true; });
  ASSERT_TRUE(FileUtils::writeFileAtomically(path, newData));
  // The new text has 15 bytes, so a complete write makes 18 hook calls: 0 is the open, 1 to 15 are
  // the bytes, 16 is the sync and 17 the rename.
  EXPECT_EQ(steps, newData.size() + 3);  // open, each byte, sync, rename

  for (size_t stopAt = 0; stopAt < steps; ++stopAt) {
    // The comma removes the hook before the old text is written back, so that this preparation
    // cannot be stopped itself. It is needed in each round because the round before ends with the
    // new text in the file.
    ASSERT_TRUE(
        (FileUtils::setWriteHookForTests(nullptr), FileUtils::writeFileAtomically(path, oldData)));
    size_t calls = 0;
    // False comes back for exactly one call, number stopAt: 0 refuses the open, 16 the sync and 17
    // the rename.
    FileUtils::setWriteHookForTests(
        [&](FileUtils::WriteStep, size_t) { return calls++ != stopAt; });
    EXPECT_FALSE(FileUtils::writeFileAtomically(path, newData)) << stopAt;
    FileUtils::setWriteHookForTests(nullptr);
    EXPECT_EQ(slurp(path), oldData) << "failed at step " << stopAt;
    // A reported failure has to clear its temp file away. The crash case below cannot do that, so
    // there the next write has to cope with the leftover.
    EXPECT_FALSE(fs::exists(path + ".tmp")) << stopAt;

    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on both ways out. A normal return would run the destructors,
    // and TempDir would delete the folder the parent is still using.
    if (child == 0) {
      size_t n = 0;
      FileUtils::setWriteHookForTests([&](FileUtils::WriteStep, size_t) {
        if (n++ == stopAt) _exit(0);
        return true;
      });
      FileUtils::writeFileAtomically(path, newData);
      // Reached only if the write came to its end without call number stopAt. The exit code 1 then
      // fails the parent's check for 0.
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << stopAt;
    // This holds for the last step too: the hook is called before the rename, so a child that dies
    // there has not replaced the file.
    EXPECT_EQ(slurp(path), oldData) << "crashed at step " << stopAt;
    // The next write after a crash replaces what the crash left behind.
    EXPECT_TRUE(FileUtils::writeFileAtomically(path, newData));
    EXPECT_EQ(slurp(path), newData);
  }
}

// Real crashes: a child flushes the user defaults in a loop and is killed at whatever point
// it has reached; the file must parse as one of the flushed states.
TEST(FileUtilsTest, KilledWhileFlushingLeavesAWholeFile) {
  TempDir d;
  // Each round asks for one more flush before the kill, which varies the point where the child is
  // hit.
  for (int round = 0; round < 20; ++round) {
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFd[0]);
      FileUtils::instance().setWritablePath(d.path());
      UserDefault& ud = UserDefault::instance();
      // The forked child starts with the parent's values in memory; the reload replaces them with
      // what the new writable path holds.
      ud.reload();
      for (int i = 0;; ++i) {
        ud.setIntegerForKey("counter", i);
        // Length and letter both follow from i, so the parent can tell a mix of two states from a
        // whole one. For i = 8 it is 2300 times the letter i: 2000 + 1 * 300, and 'a' + 8.
        ud.setStringForKey("padding", std::string(2000 + i % 7 * 300, char('a' + i % 26)));
        ud.flush();
        // The byte goes out after the flush of i == round has returned, which is what lets the
        // parent demand a counter of at least round. The loop itself ends only with the kill.
        if (i == round) (void)!write(pipeFd[1], "x", 1);
      }
    }
    // With the parent's copy of the write end open, the read below would block for ever if the
    // child died early. Closed, the read returns 0 and the ASSERT fails.
    close(pipeFd[1]);
    char c;
    ASSERT_EQ(read(pipeFd[0], &c, 1), 1);  // it has flushed at least once; now in mid-loop
    kill(child, SIGKILL);
    // SIGKILL takes effect at some later moment. Waiting for the child makes sure that nobody
    // writes the file any more when it is loaded below.
    waitpid(child, nullptr, 0);
    close(pipeFd[0]);

    FileUtils::instance().setWritablePath(d.path());
    eng::clearWarnings();
    UserDefault::instance().reload();
    // The default -1 is below every round number, so a lost or empty file fails the next check.
    const int counter = UserDefault::instance().getIntegerForKey("counter", -1);
    EXPECT_GE(counter, round) << round;
    EXPECT_EQ(UserDefault::instance().getStringForKey("padding"),
              std::string(2000 + counter % 7 * 300, char('a' + counter % 26)));
    EXPECT_EQ(countWarningsContaining("corrupt"), 0);
  }
}

// ------------------------------------------------------------------ user defaults

class UserDefaultTest : public ::testing::Test {
 protected:
  // UserDefault is one object for the whole process and still holds the values of the test before.
  // Reloading after the path has moved to the new empty folder drops them; the warnings are
  // cleared last so that a test counts only its own.
  void SetUp() override {
    FileUtils::instance().setWritablePath(dir.path());
    UserDefault::instance().reload();
    eng::clearWarnings();
  }
  // Runs after a failed ASSERT as well, so neither a write hook nor a read-only folder is carried
  // on into the next test.
  void TearDown() override {
    FileUtils::setWriteHookForTests(nullptr);
    std::error_code ec;
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  std::string file() const { return dir.file(UserDefault::FILE_NAME); }
  TempDir dir;
  UserDefault& ud = UserDefault::instance();
};

TEST_F(UserDefaultTest, RoundTripThroughTheFile) {
  EXPECT_EQ(ud.filePath(), file());
  EXPECT_EQ(ud.getIntegerForKey("missing"), 0);
  EXPECT_EQ(ud.getIntegerForKey("missing", 7), 7);
  EXPECT_FALSE(ud.getBoolForKey("missing"));
  EXPECT_EQ(ud.getFloatForKey("missing"), 0.f);
  EXPECT_EQ(ud.getStringForKey("missing"), "");

  // Tab, quotes, backslash, a control byte and a two-byte UTF-8 letter in one string. The space
  // after \x10 has to stay: c, a and f are hex digits and would become part of the escape.
  const std::string odd = std::string("tab\there \"quoted\" back\\slash \x10 caf\xc3\xa9");
  ud.setBoolForKey("rectads", false);
  ud.setBoolForKey("music", true);
  ud.setIntegerForKey("level", 35);
  ud.setIntegerForKey("min", INT32_MIN);
  ud.setFloatForKey("volume", 0.03f);
  // One third has no exact decimal form, and it is compared with == below, so the file has to
  // carry enough digits to give back the very same float.
  ud.setFloatForKey("third", 1.f / 3);
  ud.setStringForKey("name", odd);
  ud.setStringForKey(odd, "key with odd bytes");
  ud.setIntegerForKey("level", 36);  // the last write wins
  ASSERT_TRUE(ud.flush());
  EXPECT_TRUE(fs::exists(file()));

  // From here the values come from the file and no longer from memory.
  ud.reload();
  // The default is the opposite of the stored value, so a key that was lost on the way would show.
  EXPECT_FALSE(ud.getBoolForKey("rectads", true));
  EXPECT_TRUE(ud.getBoolForKey("music"));
  EXPECT_EQ(ud.getIntegerForKey("level"), 36);
  EXPECT_EQ(ud.getIntegerForKey("min"), INT32_MIN);
  EXPECT_EQ(ud.getFloatForKey("volume"), 0.03f);
  EXPECT_EQ(ud.getFloatForKey("third"), 1.f / 3);
  EXPECT_EQ(ud.getStringForKey("name"), odd);
  EXPECT_EQ(ud.getStringForKey(odd), "key with odd bytes");
  EXPECT_TRUE(eng::warnings().empty());
}

TEST_F(UserDefaultTest, ValuesReadAcrossTypes) {
  ud.setIntegerForKey("i", 3);
  ud.setFloatForKey("f", 2.75f);
  ud.setBoolForKey("b", true);
  ud.setStringForKey("s", "12");
  EXPECT_EQ(ud.getFloatForKey("i"), 3.f);
  EXPECT_TRUE(ud.getBoolForKey("i"));
  // The fraction is cut off: 2.75 gives 2, where rounding would give 3.
  EXPECT_EQ(ud.getIntegerForKey("f"), 2);
  EXPECT_EQ(ud.getIntegerForKey("b"), 1);
  EXPECT_EQ(ud.getIntegerForKey("s", -1), -1);  // text is not a number
  // It works the other way round too: a number is not turned into text, the caller gets the
  // default.
  EXPECT_EQ(ud.getStringForKey("i", "def"), "def");
}

TEST_F(UserDefaultTest, CorruptFileStartsFromDefaultsAndIsKeptAside) {
  // Valid JSON counts as corrupt as well when its top level is an array or a string and not an
  // object. The binary case gives its length of 4, because a plain literal would end at the zero
  // byte.
  const std::string cases[] = {
      "{\"level\": 3",    "[1, 2, 3]", "not json at all", "", std::string("\xff\xfe\x00\x01", 4),
      "\"just a string\""};
  for (const std::string& bad : cases) {
    // Without this the copy from the case before could pass for the one this reload has to make.
    fs::remove(file() + ".corrupt");
    dir.write(UserDefault::FILE_NAME, bad);
    eng::clearWarnings();
    ud.reload();
    EXPECT_EQ(ud.getIntegerForKey("level", 5), 5) << bad;
    EXPECT_EQ(eng::warnings().size(), 1u) << bad;
    EXPECT_EQ(countWarningsContaining("corrupt"), 1) << bad;
    EXPECT_EQ(slurp(file() + ".corrupt"), bad);
    // The bad file is moved and not copied, so a second reload would not meet it again.
    EXPECT_FALSE(fs::exists(file()));
    ud.getIntegerForKey("again");  // read once, warned once
    EXPECT_EQ(eng::warnings().size(), 1u);

    ud.setIntegerForKey("level", 9);
    ASSERT_TRUE(ud.flush());
    ud.reload();
    EXPECT_EQ(ud.getIntegerForKey("level"), 9);
    // Saving good values afterwards must leave the copy that was set aside as it is.
    EXPECT_EQ(slurp(file() + ".corrupt"), bad);
  }
}

TEST_F(UserDefaultTest, UnwritableFolderKeepsValuesAndTheSavedFile) {
  ud.setIntegerForKey("level", 4);
  ASSERT_TRUE(ud.flush());
  const std::string saved = slurp(file());

  // chmod alone does not stop root; a folder in the place of the temp file stops anyone.
  fs::create_directory(file() + ".tmp");
  // Read and execute stay, so the saved file can still be opened for the comparison below while
  // nothing can be created in the folder.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);

  ud.setIntegerForKey("level", 5);
  ud.setStringForKey("name", "Ana");
  EXPECT_FALSE(ud.flush());
  EXPECT_FALSE(ud.flush());
  EXPECT_EQ(countWarningsContaining("cannot save user defaults"), 1);  // once, not per flush
  EXPECT_EQ(ud.getIntegerForKey("level"), 5);
  EXPECT_EQ(ud.getStringForKey("name"), "Ana");
  EXPECT_EQ(slurp(file()), saved);

  // The rights have to come back first, since removing an entry needs write access to the folder
  // that holds it.
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
  fs::remove(file() + ".tmp");
  // No value is set again before this flush: what the failed ones could not save still has to
  // reach the file.
  EXPECT_TRUE(ud.flush());
  ud.reload();
  EXPECT_EQ(ud.getIntegerForKey("level"), 5);
  EXPECT_EQ(ud.getStringForKey("name"), "Ana");
}

TEST_F(UserDefaultTest, FailedFlushKeepsTheOldFile) {
  ud.setIntegerForKey("level", 1);
  ASSERT_TRUE(ud.flush());
  const std::string saved = slurp(file());
  ud.setIntegerForKey("level", 2);
  // Every other step passes and a Write is refused once the count reaches 5, so the flush breaks
  // off inside the data and not at the open.
  FileUtils::setWriteHookForTests([](FileUtils::WriteStep step, size_t bytes) {
    return step != FileUtils::WriteStep::Write || bytes < 5;
  });
  EXPECT_FALSE(ud.flush());
  FileUtils::setWriteHookForTests(nullptr);
  EXPECT_EQ(slurp(file()), saved);
  EXPECT_EQ(ud.getIntegerForKey("level"), 2);
  EXPECT_TRUE(ud.flush());
  ud.reload();
  EXPECT_EQ(ud.getIntegerForKey("level"), 2);
}

// ------------------------------------------------------------------ random

TEST(RandomTest, SeededSequencesRepeatAndArtIsSeparate) {
  eng::seedRandom(42);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(eng::randomInt(1, 100));
  eng::seedRandom(42);
  std::vector<int> second;
  for (int i = 0; i < 20; ++i) {
    // If both kinds of draw shared one engine, this extra draw would shift the second sequence and
    // the vectors would differ.
    eng::artRandomEngine()();  // particles drawing in between change nothing
    second.push_back(eng::randomInt(1, 100));
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(&eng::randomEngine(), &eng::artRandomEngine());
}

TEST(RandomTest, RangesIncludeAndExcludeTheRightEnds) {
  eng::seedRandom(7);
  std::set<int> seen;
  // With 2000 draws over 12 values a missing one is next to impossible, and the fixed seed makes
  // each run draw the same numbers.
  for (int i = 0; i < 2000; ++i) {
    int v = eng::randomInt(1, 12);
    ASSERT_TRUE(v >= 1 && v <= 12) << v;
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 12u);  // both ends come up
  EXPECT_EQ(eng::randomInt(5, 5), 5);
  // Bounds in the wrong order are accepted and mean the same range, here 3 to 9.
  const int r = eng::randomInt(9, 3);
  EXPECT_TRUE(r >= 3 && r <= 9);

  // The last two ranges hold a single float. Near 1e8 neighbouring floats are 8 apart, so only 1e8
  // itself lies below the upper end; a result that is scaled and then rounded up would hit the
  // excluded end.
  struct Range {
    float lo, hi;
  } ranges[] = {{0.5f, 1.f}, {-3.f, 2.f}, {1.f, std::nextafter(1.f, 2.f)}, {1e8f, 1e8f + 8}};
  for (const Range& rg : ranges) {
    float lowest = rg.hi;
    for (int i = 0; i < 5000; ++i) {
      const float v = eng::randomReal(rg.lo, rg.hi);
      ASSERT_TRUE(v >= rg.lo && v < rg.hi) << v << " in [" << rg.lo << ", " << rg.hi << ")";
      lowest = std::min(lowest, v);
    }
    // Checks that the lower end is really approached: for -3 to 2 the smallest of 5000 draws has
    // to lie within about 0.05 of -3.
    EXPECT_LT(lowest - rg.lo, (rg.hi - rg.lo) * 0.01f + 1e-30f);
  }
  // An empty range gives its one value, although the upper end is otherwise excluded.
  EXPECT_EQ(eng::randomReal(2.f, 2.f), 2.f);
}

// ------------------------------------------------------------------ asset manifest

TEST(ManifestTest, EscapesRoundTrip) {
  // Backslashes are doubled and bytes outside printable ASCII become \x with two lower-case hex
  // digits; a space stays. The case with the zero byte gives its length, 8, because the literal
  // would otherwise end after "nul".
  struct Case {
    std::string raw, escaped;
  } cases[] = {
      {"plain.png", "plain.png"},
      {"with space.png", "with space.png"},
      {std::string("Contact\x10Pic.png"), "Contact\\x10Pic.png"},
      {"tab\there", "tab\\x09here"},
      {"back\\slash", "back\\\\slash"},
      {"caf\xc3\xa9", "caf\\xc3\\xa9"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eng::escapeName(c.raw), c.escaped);
    EXPECT_EQ(eng::unescapeName(c.escaped).value_or("<bad>"), c.raw) << c.escaped;
  }
  // Refused are a capital X, a single hex digit, digits that are not hex and a lone backslash at
  // the end. The line after these shows that the digits themselves may be in either case: 4A and
  // 4a are both J.
  EXPECT_EQ(eng::unescapeName("\\X41").value_or("<bad>"), "<bad>");
  EXPECT_EQ(eng::unescapeName("\\x4").value_or("<bad>"), "<bad>");
  EXPECT_EQ(eng::unescapeName("\\xzz").value_or("<bad>"), "<bad>");
  EXPECT_EQ(eng::unescapeName("end\\").value_or("<bad>"), "<bad>");
  EXPECT_EQ(eng::unescapeName("\\x4A\\x4a").value_or("<bad>"), "JJ");
}

TEST(ManifestTest, ParsesLinesAndSkipsBadOnes) {
  eng::clearWarnings();
  const std::string text =
      "# comment\n"
      "CommonImages\tUi_Button.png\t110x110\timage\n"
      "\n"
      "Sounds\tbutton_tap_5.mp3\t-\tsound\r\n"
      "Contacts\tMom\\x10Face Pic.png\t200x300\timage\n"
      "Fonts\tfont.ttf\t-\t-\n"
      "Broken\tsize.png\t12by4\timage\n"
      "only-one-field\n"
      "Bad\tescape\\q.png\t1x1\timage\n"
      "Too\tmany\t1x1\timage\textra\n"
      "CommonImages\tUi_Button.png\t1x1\timage\n"
      "Last\tno_newline.png\t3x4\timage";
  const eng::AssetManifest m = eng::AssetManifest::parse(text);
  // The second Ui_Button.png line counts as an entry too. The four warnings come from the size
  // 12by4, the single field, the unknown escape \q and the fifth field; the comment and the empty
  // line are skipped silently.
  ASSERT_EQ(m.entries().size(), 6u);
  EXPECT_EQ(eng::warnings().size(), 4u);

  const eng::ManifestEntry* b = m.find("Ui_Button.png");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->folder, "CommonImages");
  EXPECT_EQ(b->size, eng::Size(110, 110));  // the first entry of a name wins
  // This line ends in \r\n, so an exact "sound" also shows that the \r is taken off.
  EXPECT_EQ(m.find("button_tap_5.mp3")->kind, "sound");
  EXPECT_EQ(m.find("button_tap_5.mp3")->size, eng::Size());
  // The literal is split after \x10 because F, a, c and e are hex digits and would otherwise be
  // read as part of the escape.
  const eng::ManifestEntry* odd =
      m.find(std::string("Mom\x10"
                         "Face Pic.png"));
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->size, eng::Size(200, 300));
  // A "-" stands for no value: an empty kind here, a default Size for the sound above.
  EXPECT_EQ(m.find("font.ttf")->kind, "");
  EXPECT_EQ(m.find("no_newline.png")->size, eng::Size(3, 4));
  EXPECT_EQ(m.find("size.png"), nullptr);

  // Compared index by index, so the written text has to keep the order and the repeated name, and
  // turn an empty kind and a default size back into something the parser accepts.
  const eng::AssetManifest again = eng::AssetManifest::parse(m.serialize());
  ASSERT_EQ(again.entries().size(), m.entries().size());
  for (size_t i = 0; i < m.entries().size(); ++i) {
    EXPECT_EQ(again.entries()[i].folder, m.entries()[i].folder);
    EXPECT_EQ(again.entries()[i].file, m.entries()[i].file);
    EXPECT_EQ(again.entries()[i].kind, m.entries()[i].kind);
    EXPECT_EQ(again.entries()[i].size, m.entries()[i].size);
  }
  EXPECT_FALSE(eng::AssetManifest::load("/nonexistent/manifest").has_value());
}

// ------------------------------------------------------------------ audio

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::getInstance()->reset();
    dir.write("sounds/tap.mp3", "x");
    dir.write("sounds/loop.mp3", "x");
    dir.write("sounds/Bgm.mp3", "x");
    dir.write(std::string("sounds/odd\x10name.mp3"), "x");
    FileUtils::instance().setResourceRoot(dir.path());
    FileUtils::instance().setSearchPaths({"sounds"});
    auto b = std::make_unique<eng::RecordingAudioBackend>();
    // The backend reads the time from the member now, so a test moves the clock by assigning to it
    // and nothing really waits.
    b->clock = [this] { return now; };
    rec = b.get();
    audio.setBackend(std::move(b));
    audio.setScope(nullptr);
    // Set after the backend and the scope, so the list starts with the test's own calls.
    audio.setEventObserver([this](const std::string& l) { events.push_back(l); });
    eng::clearWarnings();
  }
  void TearDown() override {
    audio.setEventObserver(nullptr);
    audio.setBackend(std::make_unique<eng::RecordingAudioBackend>());  // drops our clock
  }
  FileSettingsGuard guard;
  TempDir dir;
  eng::AudioEngine& audio = eng::AudioEngine::instance();
  // Not owned: the engine holds the backend, so the pointer must not be used once a test has
  // installed another one.
  eng::RecordingAudioBackend* rec = nullptr;
  std::vector<std::string> events;
  double now = 0;
};

TEST_F(AudioTest, IdsAreUniqueAndMissingFilesPlayNothing) {
  std::set<unsigned> ids;
  // Mixes loops, one-shots, single stops and one stop of everything, so that an id freed in any of
  // these ways would be caught if it were given out again.
  for (int i = 0; i < 50; ++i) {
    unsigned id = audio.playEffect(i % 2 ? "tap.mp3" : "loop.mp3", i % 5 == 0);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(ids.insert(id).second) << "reused " << id;
    if (i % 3 == 0) audio.stopEffect(id);
    if (i == 25) audio.stopAllEffects();
  }
  // The numbers have to run on when the backend changes, or an old id could stop a sound of the
  // new one.
  audio.setBackend(std::make_unique<eng::RecordingAudioBackend>());  // even across backends
  EXPECT_TRUE(ids.insert(audio.playEffect("tap.mp3")).second);

  eng::clearWarnings();
  EXPECT_EQ(audio.playEffect("nope.mp3"), 0u);
  EXPECT_EQ(audio.playEffect("nope.mp3", true), 0u);
  EXPECT_EQ(countWarningsContaining("nope.mp3"), 1);  // one warning per file
  EXPECT_FALSE(audio.isEffectPlaying(0));
  audio.stopEffect(0);  // 0 means none: nothing happens
}

TEST_F(AudioTest, EventLines) {
  audio.setBackgroundMusicVolume(0.03f);  // before play
  audio.playBackgroundMusic("Bgm.mp3");
  const unsigned a = audio.playEffect("tap.mp3");
  const unsigned b = audio.playEffect("loop.mp3", true);
  const unsigned c = audio.playEffect(std::string("odd\x10name.mp3"));
  // The missing file leaves no line in the list below, as no sound was started.
  audio.playEffect("missing.mp3");
  audio.stopEffect(b);
  audio.stopAllEffects();
  audio.playBackgroundMusic("Bgm.mp3", false);
  audio.setBackgroundMusicVolume(1);
  audio.stopBackgroundMusic();
  // Lines carry the escaped name, while the backend receives the raw one with its control byte, as
  // the last check shows. One-shots and music played once have no "loop" in their line.
  const std::vector<std::string> want = {
      "music volume 0.03",
      "music play Bgm.mp3 loop",
      "sound play tap.mp3 id=" + std::to_string(a),
      "sound play loop.mp3 loop id=" + std::to_string(b),
      "sound play odd\\x10name.mp3 id=" + std::to_string(c),
      "sound stop " + std::to_string(b),
      "sound stopall",
      "music play Bgm.mp3",
      "music volume 1",
      "music stop",
  };
  EXPECT_EQ(events, want);
  // Stopped effects stay in the recording, so all three successful starts are still there after
  // the stop of everything.
  EXPECT_EQ(rec->effects.size(), 3u);
  EXPECT_EQ(rec->effects[2].file, std::string("odd\x10name.mp3"));
}

TEST_F(AudioTest, StopAllLeavesMusicAndMusicRestarts) {
  audio.playBackgroundMusic("Bgm.mp3");
  audio.setBackgroundMusicVolume(0.5f);  // after play
  audio.playEffect("tap.mp3");
  audio.stopAllEffects();
  EXPECT_TRUE(rec->musicPlaying);
  EXPECT_EQ(rec->music, "Bgm.mp3");
  EXPECT_TRUE(rec->musicLoop);
  EXPECT_EQ(rec->musicVolume, 0.5f);
  EXPECT_EQ(audio.getBackgroundMusicVolume(), 0.5f);
  audio.pauseBackgroundMusic();
  EXPECT_TRUE(rec->musicPaused);
  audio.resumeBackgroundMusic();
  EXPECT_FALSE(rec->musicPaused);
  audio.playBackgroundMusic("Bgm.mp3");
  EXPECT_EQ(rec->musicStarts, 2);  // the same track again starts over
  // Volumes above the range are cut to 1.
  audio.setBackgroundMusicVolume(7);
  EXPECT_EQ(audio.getBackgroundMusicVolume(), 1.f);
  audio.stopBackgroundMusic();
  EXPECT_FALSE(rec->musicPlaying);
}

// A second start of the library in the same process (a recreated activity) has sound.
TEST_F(AudioTest, PlaysAgainAfterEnd) {
  audio.playBackgroundMusic("Bgm.mp3");
  audio.end();
  // end() shuts the backend down but keeps the object: rec stays valid, and the play below starts
  // the same backend again.
  EXPECT_TRUE(rec->isShutdown);
  audio.stopAllEffects();  // stopping does not wake the device
  EXPECT_TRUE(rec->isShutdown);
  audio.playBackgroundMusic("Bgm.mp3");
  EXPECT_FALSE(rec->isShutdown);
  EXPECT_TRUE(rec->musicPlaying);
  EXPECT_NE(audio.playEffect("tap.mp3"), 0u);
}

TEST_F(AudioTest, OneShotsPlayForSimulatedSecondsLoopsUntilStopped) {
  rec->effectSeconds = 1;
  const unsigned shot = audio.playEffect("tap.mp3");
  const unsigned loop = audio.playEffect("loop.mp3", true);
  // With a length of 1 second the sound still plays at 0.99 and is over at exactly 1.0. The loop
  // ignores the length and runs until it is stopped.
  now = 0.99;
  EXPECT_TRUE(audio.isEffectPlaying(shot));
  now = 1.0;
  EXPECT_FALSE(audio.isEffectPlaying(shot));
  now = 100;
  EXPECT_TRUE(audio.isEffectPlaying(loop));
  audio.stopEffect(loop);
  EXPECT_FALSE(audio.isEffectPlaying(loop));
}

TEST_F(AudioTest, LoopsBelongToTheScopeTheyStartedIn) {
  // A scope is only an address to the engine, so two local ints serve as scenes.
  int sceneA = 0, sceneB = 0;
  audio.setScope(&sceneA);
  const unsigned a1 = audio.playEffect("loop.mp3", true);
  const unsigned shotA = audio.playEffect("tap.mp3");
  const unsigned a2 = audio.playEffect("loop.mp3", true);
  audio.setScope(&sceneB);
  const unsigned b1 = audio.playEffect("loop.mp3", true);
  audio.stopEffect(a2);
  // One-shots are not listed and neither is the stopped a2. The rest comes in the order it was
  // started, from both scopes.
  EXPECT_EQ(audio.activeLoopingEffects(), (std::vector<unsigned>{a1, b1}));

  events.clear();
  audio.stopLoopingEffectsOfScope(&sceneA);
  // One line only: a2 was stopped before, shotA is no loop and b1 belongs to the other scope.
  EXPECT_EQ(events, (std::vector<std::string>{"sound stop " + std::to_string(a1)}));
  EXPECT_FALSE(audio.isEffectPlaying(a1));
  EXPECT_TRUE(audio.isEffectPlaying(shotA));  // one-shots simply finish
  EXPECT_TRUE(audio.isEffectPlaying(b1));
  EXPECT_EQ(audio.activeLoopingEffects(), (std::vector<unsigned>{b1}));
  audio.stopAllEffects();
  EXPECT_TRUE(audio.activeLoopingEffects().empty());
}

// The SDL2_mixer backend on SDL's dummy audio driver.
class MixerTest : public ::testing::Test {
 protected:
  // Builds an 8-bit mono PCM file at 8000 samples a second, so bytes and samples are the same
  // number. For 60 seconds n is 480000 and the RIFF size 480036, which is the 44-byte header
  // without its first 8 bytes, plus the data.
  static std::string wav(double seconds) {
    const uint32_t rate = 8000, n = uint32_t(rate * seconds);
    std::string s;
    auto u32 = [&](uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
    s += "RIFF";
    u32(36 + n);
    s += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate), u16(1), u16(8);
    s += "data";
    u32(n);
    // Samples of 8 bits are unsigned in WAV, so 0x80 is the middle and means silence.
    s.append(n, char(0x80));
    return s;
  }
  void SetUp() override {
    // The last argument 0 keeps a driver that the environment has already chosen.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dir.write("long.wav", wav(60));
    dir.write("corrupt.wav", "RIFF\x10\0\0\0WAVEjunkjunkjunk");
    // Cleared just before the backend is made, so that the check for a missing device sees only
    // what this start reported.
    eng::clearWarnings();
    mixer = eng::makeMixerBackend();
    if (countWarningsContaining("no audio device")) GTEST_SKIP() << "no audio driver here";
  }
  void TearDown() override {
    if (mixer) mixer->shutdown();
  }
  TempDir dir;
  std::unique_ptr<eng::AudioBackend> mixer;
};

TEST_F(MixerTest, ChannelsFillUpOneShotsDropLoopsStay) {
  // The file lasts 60 seconds, so no channel becomes free by itself while the test runs.
  const std::string longWav = dir.file("long.wav");
  unsigned id = 1;
  std::vector<unsigned> shots;
  for (int i = 0; i < 31; ++i, ++id) {
    ASSERT_TRUE(mixer->playEffect(id, longWav, false, 1)) << i;
    shots.push_back(id);
  }
  const unsigned loop1 = id++;
  ASSERT_TRUE(mixer->playEffect(loop1, longWav, true, 1));  // 32 channels busy now
  eng::clearWarnings();
  // The id is used up although the sound was refused, so the loop below gets a number of its own.
  EXPECT_FALSE(mixer->playEffect(id++, longWav, false, 1));
  EXPECT_EQ(countWarningsContaining("busy"), 1);
  for (unsigned s : shots) EXPECT_TRUE(mixer->isEffectPlaying(s));

  const unsigned loop2 = id++;
  EXPECT_TRUE(mixer->playEffect(loop2, longWav, true, 1));  // takes a one-shot's channel
  EXPECT_TRUE(mixer->isEffectPlaying(loop1));
  EXPECT_TRUE(mixer->isEffectPlaying(loop2));
  int stillPlaying = 0;
  // Each sound that still plays adds 1. One of the 31 had to give its channel to the second loop,
  // which leaves 30, and the first loop was not touched.
  for (unsigned s : shots) stillPlaying += mixer->isEffectPlaying(s);
  EXPECT_EQ(stillPlaying, 30);

  mixer->stopEffect(loop1);
  EXPECT_FALSE(mixer->isEffectPlaying(loop1));
  mixer->stopAllEffects();
  EXPECT_FALSE(mixer->isEffectPlaying(loop2));
  EXPECT_TRUE(mixer->playEffect(id++, longWav, false, 1));
}

TEST_F(MixerTest, MissingAndCorruptFilesAreSilentWithOneWarning) {
  for (const std::string name : {"missing.wav", "corrupt.wav"}) {
    eng::clearWarnings();
    EXPECT_FALSE(mixer->playEffect(1, dir.file(name), false, 1));
    EXPECT_FALSE(mixer->playEffect(2, dir.file(name), true, 1));
    mixer->preloadEffect(dir.file(name));
    EXPECT_FALSE(mixer->playMusic(dir.file(name), true));
    // Both plays and the preload share one warning for the file, and the music player adds its
    // own.
    EXPECT_EQ(countWarningsContaining(name), 2) << name;  // once as effect, once as music
  }
  EXPECT_TRUE(mixer->playMusic(dir.file("long.wav"), true));
  mixer->setMusicVolume(0.1f);
  mixer->pauseMusic();
  mixer->resumeMusic();
  mixer->stopMusic();
}

// A plain TEST, because the MixerTest set-up would choose the dummy driver.
TEST(MixerNoDeviceTest, EverythingIsSilentAfterOneWarning) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied at once, as the pointer from getenv may no longer be valid after setenv.
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  eng::clearWarnings();
  auto mixer = eng::makeMixerBackend();
  // A variable that was not set is removed and not left empty: the MixerTest set-up does not
  // overwrite an existing one, so a leftover would keep it from choosing the dummy driver.
  old ? setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(countWarningsContaining("no audio device"), 1);
  TempDir dir;
  dir.write("a.wav", "RIFF");
  EXPECT_FALSE(mixer->playEffect(1, dir.file("a.wav"), false, 1));
  EXPECT_FALSE(mixer->playEffect(2, dir.file("a.wav"), true, 1));
  EXPECT_FALSE(mixer->isEffectPlaying(1));
  EXPECT_FALSE(mixer->playMusic(dir.file("a.wav"), true));
  mixer->setMusicVolume(0.5f);
  mixer->stopAllEffects();
  mixer->pauseAllEffects();
  mixer->resumeAllEffects();
  mixer->stopMusic();
  mixer->shutdown();
  // Still the one warning from the start: neither the refused sounds nor the unusable file add
  // another.
  EXPECT_EQ(eng::warnings().size(), 1u);
}

// ------------------------------------------------------------------ scheduler

namespace {

class Counter : public eng::Node {
 public:
  // The node is autoreleased, so the caller has to give it a parent or retain it if it is to last
  // beyond the current frame.
  static Counter* create() {
    auto* c = new Counter();
    c->autorelease();
    return c;
  }
  void update(float dt) override {
    ++updates;
    lastDt = dt;
    // Runs after the counting, so an update that unschedules itself is still counted.
    if (onUpdate) onUpdate();
  }
  int updates = 0;
  float lastDt = 0;
  std::function<void()> onUpdate;
};

}  // namespace

class SchedulerTest : public ::testing::Test {
 protected:
  // The step at the end puts the scene through one frame, so a test body starts with frame at 1
  // and a scene that is already running.
  void SetUp() override {
    d->reset();
    scene = eng::Scene::create();
    d->runWithScene(scene);
    step();
  }
  void TearDown() override { d->reset(); }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Raised before the frame is run, so a callback that reads frame gets the number of the
      // frame it is called in.
      ++frame;
      d->stepFrame(1.0 / 60);
    }
  }
  Counter* addNode() {
    Counter* n = Counter::create();
    scene->addChild(n);
    return n;
  }
  eng::Director* d = eng::Director::getInstance();
  eng::Scene* scene = nullptr;
  int frame = 0;  // frames stepped since set-up
};

// Scheduled between frames: the next frame starts the clock, so a wait of t seconds calls
// in frame 1 + 60 t; one frame earlier nothing happens.
TEST_F(SchedulerTest, CallsLandOnExactFrames) {
  constexpr unsigned F = eng::Node::REPEAT_FOREVER;
  struct Case {
    const char* what;
    float interval;
    // Counts the calls after the first: 2 means three calls.
    unsigned repeat;
    // With a delay the first call comes when the delay ends, without one it comes after the first
    // interval. So 0.1 with a delay of 0.5 calls in frames 1 + 30 and 6 later, 31 and 37.
    float delay;
    std::vector<int> frames;  // within the first 40 frames
  } cases[] = {
      {"once after 0.1", 0, 0, 0.1f, {7}},
      {"once after 0.3", 0, 0, 0.3f, {19}},
      {"once with no delay", 0, 0, 0, {2}},
      {"0.1 three times", 0.1f, 2, 0, {7, 13, 19}},
      {"delay then interval", 0.1f, 1, 0.5f, {31, 37}},
      {"every frame", 0, 3, 0, {2, 3, 4, 5}},
      {"a frame as a float", 1.f / 60, 2, 0, {2, 3, 4}},
      {"every 0.05 for ever", 0.05f, F, 0, {4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40}},
      {"shorter than a frame", 0.001f, 1, 0, {2, 3}},
  };
  for (const Case& c : cases) {
    Counter* n = addNode();
    std::vector<int> calls;
    std::vector<float> dts;
    const int start = frame;
    n->schedule([&](float dt) { calls.push_back(frame - start), dts.push_back(dt); }, c.interval,
                c.repeat, c.delay, "k");
    step(40);
    EXPECT_EQ(calls, c.frames) << c.what;
    // The first call may follow a delay, so the second one is checked. Intervals below a frame are
    // left out because those calls come a whole frame apart.
    if (c.frames.size() > 1 && c.interval >= 1.f / 60) {
      EXPECT_NEAR(dts[1], c.interval, 1e-5) << c.what;
    }
    EXPECT_EQ(n->isScheduled("k"), c.repeat == F) << c.what;
    // The entry that repeats for ever would otherwise go on into the next case and write to
    // vectors of this round that no longer exist.
    n->removeFromParent();
  }
}

TEST_F(SchedulerTest, UpdatesRunEveryFrameFromTheNext) {
  Counter* n = addNode();
  n->scheduleUpdate();
  n->scheduleUpdate();  // twice is once
  step();
  // The first frame only starts the clock, for updates as for timed calls.
  EXPECT_EQ(n->updates, 0);
  step(3);
  EXPECT_EQ(n->updates, 3);
  EXPECT_FLOAT_EQ(n->lastDt, 1.f / 60);
  n->onUpdate = [n] { n->unscheduleUpdate(); };
  step(3);
  // The update that removes itself still counts, so 3 becomes 4 and then stays.
  EXPECT_EQ(n->updates, 4);
  EXPECT_FALSE(d->getScheduler()->isUpdateScheduled(n));
}

TEST_F(SchedulerTest, ScheduledInsideACallbackRunsOnALaterFrame) {
  Counter* n = addNode();
  std::vector<int> inner, later;
  n->scheduleOnce(
      [&](float) {
        n->scheduleOnce([&](float) { inner.push_back(frame); }, 0, "inner");
        n->scheduleOnce([&](float) { later.push_back(frame); }, 0.1f, "later");
      },
      0, "outer");
  step(2);  // the outer call is in frame 2
  EXPECT_TRUE(inner.empty());
  step(10);
  // The inner call lands in the first of the ten frames, right after the outer one. The later call
  // comes 6 frames after the outer one and not 7, because the frame it was scheduled in already
  // serves as the start of its clock.
  EXPECT_EQ(inner, (std::vector<int>{frame - 10 + 1}));
  EXPECT_EQ(later, (std::vector<int>{frame - 10 + 6}));
}

TEST_F(SchedulerTest, UnschedulingInsideCallbacks) {
  Counter* n = addNode();
  Counter* other = addNode();
  int self = 0, victim = 0, otherCalls = 0;
  n->schedule(
      [&](float) {
        if (++self == 2) n->unschedule("self");
      },
      0, "self");
  // Both due in the same frame; the first removes the second before its turn.
  n->schedule([&](float) { other->unscheduleAllCallbacks(); }, 0.1f, "killer");
  other->schedule([&](float) { ++otherCalls; }, 0.1f, "victim");
  // Placed behind the removed entry and due in the same frame: it has to run although the list
  // changed in front of it.
  n->schedule([&](float) { ++victim; }, 0.1f, "x");
  step(20);
  EXPECT_EQ(self, 2);
  EXPECT_EQ(otherCalls, 0);
  EXPECT_GT(victim, 0);

  // A callback that frees its own node: the node's later entries of that frame never run.
  Counter* doomed = addNode();
  int after = 0;
  // Taken while the node exists, so one less at the end means that the node was really freed and
  // not just detached.
  const long live = eng::Node::liveCount();
  doomed->schedule([&](float) { doomed->removeFromParent(); }, 0.1f, "a");
  doomed->schedule([&](float) { ++after; }, 0.1f, "b");
  doomed->scheduleUpdate();
  step(10);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(eng::Node::liveCount(), live - 1);
}

TEST_F(SchedulerTest, ReArmingCountsFromNow) {
  Counter* n = addNode();
  std::vector<int> calls;
  auto cb = [&](float) { calls.push_back(frame); };
  n->scheduleOnce(cb, 0.1f, "k");
  step(4);
  EXPECT_TRUE(n->isScheduled("k"));
  const int rearmed = frame;
  // The same key replaces the waiting call. The old one would have come at rearmed + 3, as four of
  // its frames had passed; the single entry expected below shows that it is gone.
  n->scheduleOnce(cb, 0.1f, "k");
  step(20);
  EXPECT_EQ(calls, (std::vector<int>{rearmed + 7}));
  EXPECT_FALSE(n->isScheduled("k"));

  // Re-armed from inside its own call: the running call finishes, the new one counts anew.
  calls.clear();
  int starts = 0;
  // A named std::function, because the lambda has to pass itself on. It re-arms on its first two
  // calls, which makes three calls in all, each 6 frames after the one before.
  std::function<void(float)> again = [&](float) {
    calls.push_back(frame);
    if (++starts < 3) n->schedule(again, 0.1f, 0, 0, "self");
  };
  n->schedule(again, 0.1f, 0, 0, "self");
  const int s = frame;
  step(30);
  EXPECT_EQ(calls, (std::vector<int>{s + 7, s + 13, s + 19}));
}

TEST_F(SchedulerTest, CallsDieWithTheirNodeAndWaitWhileItIsAway) {
  eng::Scheduler* sch = d->getScheduler();
  const size_t base = sch->timerCount();
  Counter* n = addNode();
  int calls = 0;
  n->schedule([&](float) { ++calls; }, 0.1f, "k");
  n->scheduleUpdate();
  // Only the timed call adds to timerCount; the per-frame update does not.
  EXPECT_EQ(sch->timerCount(), base + 1);
  n->removeFromParent();  // cleanup: freed at once, its calls with it
  step(20);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(sch->timerCount(), base);

  // Paused or not yet in the scene: time does not pass for its calls.
  Counter* p = Counter::create();
  // The node has no parent during the next 30 frames, so this reference is what keeps it alive.
  p->retain();
  std::vector<int> at;
  p->scheduleOnce([&](float) { at.push_back(frame); }, 0.1f, "k");
  step(30);
  scene->addChild(p);
  const int added = frame;
  step(3);
  p->pause();
  step(30);
  p->resume();
  step(10);
  // The 30 frames before it was added count for nothing. Three frames pass in the scene, 30 while
  // paused, and the rest of the usual 7 after that: 7 + 30 = 37.
  EXPECT_EQ(at, (std::vector<int>{added + 7 + 30}));
  p->release();
}
