/*
 * Plays the game at random through the script runner and, on a failure, writes out the script that
 * led to it. The runner asks LineSource for input, which calls nextLine; that looks at the running
 * scene and returns either a random event for the screen under test or a step towards it.
 * EventSink picks errors and stored screen names out of the runner's output, and saved settings
 * are checked after a launch. The script is kept in globals for the crash handlers, while a
 * watchdog thread ends the process if lines stop being requested.
 */
#include "tests/monkey/monkey.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <streambuf>
#include <thread>

#include "app/game_layer.h"
#include "app/globals.h"
#include "app/level_table.h"
#include "app/screens/CommonTindalo.h"
#include "app/screens/LevelScreen.h"
#include "engine/button.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/node.h"
#include "engine/scroll_view.h"
#include "engine/sprite.h"
#include "engine/user_default.h"
#include "host/script_runner.h"

// A weak symbol: its address is null when no sanitizer runtime is linked in, so run() tests it
// before the call.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace monkey {
namespace {

using Clock = std::chrono::steady_clock;

// The script of the launch in progress, kept where a crash handler can still reach it.
std::string g_script;
// These globals are reset per run or per launch, so only one monkey can play at a time in a
// process.
std::string g_failurePath;
std::string g_header;

// write() may take fewer bytes than asked, so the loop goes on from where it stopped and gives up
// on an error. Going straight to the descriptor leaves nothing in a stream buffer that a dying
// process would lose.
void writeAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

// Prints to standard error first, then to the failure file if one was named. A later call replaces
// the file, so a crash after a reported failure leaves the crash as its reason.
void dumpScript(const char* why) {
  const std::string text = g_header + "# " + why + "\n" + g_script;
  writeAll(2, "\n=== monkey replay script (tindalo --headless --script FILE) ===\n" + text +
                  "=== end of script ===\n");
  if (!g_failurePath.empty()) {
    std::ofstream f(g_failurePath, std::ios::trunc);
    f << text;
  }
}

void onDeath() { dumpScript("the process died here"); }

// Restores the default action and raises the signal again after the dump, so the process still
// ends with the original signal and its parent can see which one.
void onSignal(int sig) {
  dumpScript("a fatal signal arrived here");
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Counts n itself, so a scene without children gives 1; n must not be null.
int countTree(const eng::Node* n) {
  int c = 1;
  for (const eng::Node* k : n->getChildren()) c += countTree(k);
  return c;
}

eng::Scene* running() { return eng::Director::getInstance()->getRunningScene(); }

// Looks only at the scene's direct children and returns null between scenes or when none of them
// is a GameLayer.
GameLayer* gameLayer() {
  eng::Scene* s = running();
  if (!s) return nullptr;
  for (eng::Node* c : s->getChildren())
    if (auto* g = dynamic_cast<GameLayer*>(c)) return g;
  return nullptr;
}

// Undoes the screen layout, in which world = design x finalSize + padding. With finalSize 0.5 and
// a padding of 30, world x 130 becomes 200. A scale not yet set counts as 1 and avoids a division
// by zero.
eng::Vec2 toDesign(eng::Vec2 world) {
  const float f = finalSize > 0 ? finalSize : 1;
  return {(world.x - XSpaceToPaddingForPhysical) / f, (world.y - YSpaceToPaddingForPhysical) / f};
}

eng::Vec2 centreOnScreen(const eng::Node* n) {
  const eng::Size c = n->getContentSize();
  return toDesign(n->convertToWorldSpace({c.width / 2, c.height / 2}));
}

// Shown and hittable: every ancestor visible with a non-zero scale.
bool hittable(const eng::Node* n) {
  for (; n; n = n->getParent())
    if (!n->isVisible() || n->getScaleX() == 0 || n->getScaleY() == 0) return false;
  return true;
}

std::string num(float v) { return host::formatNumber(v); }
std::string pt(eng::Vec2 p) { return num(p.x) + " " + num(p.y); }

// Feeds the script runner one generated line at a time, so each line can look at the game.
class LineSource : public std::streambuf {
 public:
  explicit LineSource(std::function<bool(std::string*)> next) : next_(std::move(next)) {}

 protected:
  // Called when the buffered text is used up, so the next text is chosen after the runner has
  // taken in the previous one. One call may supply several lines joined by newlines. The get area
  // points into buf_, which therefore changes only here.
  int_type underflow() override {
    // A false from the callback becomes end of input, which is how a launch is brought to its end.
    if (!next_(&buf_)) return traits_type::eof();
    buf_ += '\n';
    setg(buf_.data(), buf_.data(), buf_.data() + buf_.size());
    return traits_type::to_int_type(buf_[0]);
  }

 private:
  std::function<bool(std::string*)> next_;
  std::string buf_;
};

// Collects the runner's output lines: scene changes, screen names stored, errors.
class EventSink : public std::streambuf {
 public:
  std::vector<std::string> errors;
  std::string lastStoredScreen;
  long sceneChanges = 0;

 protected:
  // No put area is set, so characters arrive here one by one and a line is examined only once its
  // newline comes.
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return 0;
    if (c != '\n') {
      line_ += char(c);
      return c;
    }
    // rfind with position 0 can match only at the start, so it serves as a prefix test.
    if (line_.rfind("error", 0) == 0) errors.push_back(line_);
    if (line_.rfind("scene ", 0) == 0) ++sceneChanges;
    // From "bridge storeScreenName LevelScreen" this keeps "LevelScreen"; a later line replaces
    // it, leaving the last name stored.
    const std::string stored = "bridge storeScreenName ";
    if (line_.rfind(stored, 0) == 0) lastStoredScreen = line_.substr(stored.size());
    line_.clear();
    return c;
  }

 private:
  std::string line_;
};

class Monkey {
 public:
  explicit Monkey(const Config& cfg) : cfg_(cfg), rng_(cfg.seed) {
    for (const std::string& s : cfg_.screens.empty() ? builtScreens() : cfg_.screens)
      todo_.push_back(s);
  }

  Result run() {
    watchdog_ = std::thread([this] { watch(); });
    while (result_.ok && next_ < todo_.size()) launch();
    {
      // Setting stop_ under the mutex keeps the notification from slipping in between the
      // watchdog's test of stop_ and its wait, which would delay the join by up to a minute.
      std::lock_guard<std::mutex> l(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    watchdog_.join();
    return result_;
  }

 private:
  // Only the first failure counts; later ones are often its consequences, and the dumped script
  // should end where the trouble began.
  void fail(const std::string& what) {
    if (!result_.ok) return;
    result_.ok = false;
    result_.failure = what + " (seed " + std::to_string(cfg_.seed) + ", launch " +
                      std::to_string(result_.launches) + ")";
    dumpScript(what.c_str());
  }

  void launch() {
    ++result_.launches;
    host::ScriptOptions opts;
    opts.width = cfg_.width;
    opts.height = cfg_.height;
    // Each launch gets its own game seed: with seed 99, launch 2 runs with 101. The header records
    // it for the replay, while rng_ simply continues from launch to launch.
    opts.seed = cfg_.seed + uint32_t(result_.launches);
    opts.assets = cfg_.assets;
    opts.writablePath = cfg_.writablePath;
    opts.hostMethods = cfg_.hostMethods;
    opts.speakAloud = cfg_.speakAloud;
    opts.drawEveryFrame = false;  // every few events a `draw` line paints the frame instead
    g_header = "# monkey seed " + std::to_string(cfg_.seed) + ", launch " +
               std::to_string(result_.launches) + "\n# tindalo --headless --script FILE --size " +
               std::to_string(cfg_.width) + "x" + std::to_string(cfg_.height) + " --seed " +
               std::to_string(*opts.seed) + "\n";
    // The script restarts with each launch because a replay starts a new game. An empty lastScene_
    // makes the first leak key of the launch end in "<-launch".
    g_script.clear();
    lastScene_.clear();
    settled_ = false;
    navLines_ = 0;

    LineSource src([this](std::string* line) { return nextLine(line); });
    std::istream in(&src);
    EventSink sink;
    sink_ = &sink;
    std::ostream out(&sink);
    const int rc = host::runScript(opts, in, out);
    sink_ = nullptr;
    if (rc == 2) fail("the game did not start");
    for (const std::string& e : sink.errors) fail("the script runner refused a line: " + e);
    if (result_.ok && cfg_.checkSavedScreen) checkSettings(sink.lastStoredScreen);
  }

  // The user-defaults file must still parse and hold the last screen name stored.
  void checkSettings(const std::string& lastScreen) {
    const std::string path =
        eng::FileUtils::instance().getWritablePath() + eng::UserDefault::FILE_NAME;
    auto text = eng::FileUtils::readFile(path);
    if (!text) return fail("the user-defaults file is gone: " + path);
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("the user-defaults file is unreadable");
    // A launch that stored no screen name has only the readability of the file to prove.
    if (!lastScreen.empty()) {
      auto it = j.find("CLASSNAME");
      if (it == j.end() || !it->is_string() || it->get<std::string>() != lastScreen)
        fail("the user-defaults file lost CLASSNAME " + lastScreen);
    }
  }

  void watch() {
    std::unique_lock<std::mutex> l(mu_);
    // -1 never equals a count, so the first look cannot report a hang.
    long seen = -1;
    while (!stop_) {
      cv_.wait_for(l, std::chrono::seconds(60));
      if (stop_) break;
      const long now = heartbeat_.load();
      // Two looks in a row with the same count mean that no new line was requested in between.
      if (now == seen) {
        dumpScript("no frame finished for 60 s: the game hangs here");
        // _Exit skips destructors and exit handlers, which could block on the stuck main thread.
        std::_Exit(3);
      }
      seen = now;
    }
  }

  bool nextLine(std::string* line) {
    // Beats once per request for input, so everything sent in one reply has to finish within the
    // watchdog's interval.
    ++heartbeat_;
    if (!result_.ok || next_ >= todo_.size()) return false;
    eng::Scene* scene = running();
    const std::string name = scene ? scene->getName() : "";
    // Runs before a new line is chosen, when the effects of the previous one are in place.
    checkLeaks(name);
    if (!result_.ok) return false;

    // A random event may leave the screen. Its count is then kept, and the other branch finds the
    // way back until eventsPerScreen is reached and next_ moves on.
    if (name == todo_[next_]) {
      navLines_ = 0;
      randomEvent(line);
      if (++sinceDraw_ >= 8) {
        sinceDraw_ = 0;
        *line += "\ndraw";
      }
      ++result_.events;
      if (++result_.eventsByScreen[name] >= cfg_.eventsPerScreen) ++next_;
    } else {
      // Counts lines since the target was last on screen. If all 600 were plain waits of 0.25 s,
      // that would be 150 s of game time.
      if (++navLines_ > 600) {
        fail("could not reach " + todo_[next_] + " from " + name);
        return false;
      }
      navigate(name, todo_[next_], line);
    }
    // Recorded before the runner executes it, so after a crash the guilty line is the last in the
    // script.
    g_script += *line + "\n";
    return true;
  }

  // After each scene change, once the fade is over and the old scene is gone, the nodes
  // alive outside the running tree must be what that screen always has.
  void checkLeaks(const std::string& name) {
    if (name != lastScene_) {
      previous_ = lastScene_;
      lastScene_ = name;
      settled_ = false;
    }
    // Tried again on each line until the fade has ended, then skipped until the scene changes, so
    // each visit is measured once.
    if (settled_ || name.empty() || eng::Director::getInstance()->isTransitionRunning()) return;
    settled_ = true;
    // With 120 nodes alive and 100 in the running tree, 20 are outside it.
    const long outside = eng::Node::liveCount() - countTree(running());
    const std::string key = name + "<-" + (previous_.empty() ? "launch" : previous_);
    // emplace keeps an existing entry, so the first arrival by a given route sets the baseline,
    // for example under "LevelScreen<-MainScreen". Later arrivals must match it exactly, and fewer
    // nodes fail as well.
    auto [it, fresh] = result_.baselines.emplace(key, outside);
    if (!fresh && it->second != outside)
      fail("node leak after " + key + ": " + std::to_string(outside) +
           " nodes alive outside the scene, baseline " + std::to_string(it->second));
  }

  float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
  // Both ends are included, so pick(1, 100) can be read as a percentage.
  int pick(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
  eng::Vec2 anywhere() { return {uniform(-40, 808), uniform(-40, 1406)}; }

  // A point on something that looks tappable: a button or a sprite with a box.
  eng::Vec2 somethingToTap() {
    std::vector<const eng::Node*> nodes;
    std::function<void(const eng::Node*)> walk = [&](const eng::Node* n) {
      if (dynamic_cast<const eng::Sprite*>(n) && n->getContentSize().width > 0 && hittable(n))
        nodes.push_back(n);
      for (const eng::Node* c : n->getChildren()) walk(c);
    };
    if (eng::Scene* s = running()) walk(s);
    if (nodes.empty()) return anywhere();
    const eng::Vec2 p = centreOnScreen(nodes[size_t(pick(0, int(nodes.size()) - 1))]);
    // Extreme scales or positions can give infinite or far-off coordinates; these are replaced by
    // a random point before they reach the script.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > 5000 || std::abs(p.y) > 5000)
      return anywhere();
    return p + eng::Vec2(uniform(-15, 15), uniform(-15, 15));
  }

  void randomEvent(std::string* line) {
    // The limits are cumulative: 30% taps anywhere, 22% taps on a node, 12% drags, 8% several
    // fingers, 10% bursts, 5% back, 8% frames and 5% waits.
    const int r = pick(1, 100);
    std::string& l = *line;
    if (r <= 30) {
      l = "tap " + pt(anywhere());
    } else if (r <= 52) {
      l = "tap " + pt(somethingToTap());
    } else if (r <= 64) {
      // Whether r is odd serves as a coin toss without another draw.
      const eng::Vec2 a = r % 2 ? somethingToTap() : anywhere();
      const eng::Vec2 b = a + eng::Vec2(uniform(-500, 500), uniform(-700, 700));
      // Durations run from 0 to 0.8 s in steps of 0.05, so a drag that takes no time is included.
      l = "drag " + pt(a) + " " + pt(b) + " " + num(float(pick(0, 16)) / 20);
    } else if (r <= 72) {
      // Several fingers at once, lifted in a random order.
      const int fingers = pick(2, 5);
      std::vector<eng::Vec2> at;
      l.clear();
      for (int f = 0; f < fingers; ++f) {
        at.push_back(r % 2 ? somethingToTap() : anywhere());
        // Fingers are numbered from 1, and the same number has to be used in the later move and up
        // lines.
        l += (f ? "\n" : "") + std::string("down ") + pt(at.back()) + " " + std::to_string(f + 1);
      }
      for (int step = pick(0, 6); step > 0; --step) {
        const int f = pick(0, fingers - 1);
        at[size_t(f)] += eng::Vec2(uniform(-60, 60), uniform(-60, 60));
        l += "\nmove " + pt(at[size_t(f)]) + " " + std::to_string(f + 1);
      }
      // A shuffled list of all fingers lifts each exactly once, so no touch stays down into the
      // next event.
      std::vector<int> order(static_cast<size_t>(fingers));
      for (int f = 0; f < fingers; ++f) order[size_t(f)] = f;
      std::shuffle(order.begin(), order.end(), rng_);
      for (int f : order) l += "\nup " + pt(at[size_t(f)]) + " " + std::to_string(f + 1);
    } else if (r <= 82) {
      // A burst of rapid taps on nearly the same spot.
      const eng::Vec2 p = somethingToTap();
      l.clear();
      for (int i = pick(3, 12); i > 0; --i)
        l += (l.empty() ? "" : "\n") + std::string("tap ") +
             pt(p + eng::Vec2(uniform(-8, 8), uniform(-8, 8)));
    } else if (r <= 87) {
      l = "back";
      // Only r == 87 qualifies, so with window events on, one in five of these back presses
      // becomes a window change.
      if (cfg_.windowEvents && r == 87) windowEvent(line);
    } else if (r <= 95) {
      l = "frames " + std::to_string(pick(1, 20));
    } else {
      l = "wait " + num(float(pick(1, 30)) / 20);
    }
  }

  // The window changes shape, or goes to the background and comes back.
  void windowEvent(std::string* line) {
    static constexpr int kSizes[][2] = {{360, 640}, {640, 360}, {480, 640}, {300, 700}};
    // Either way the event is complete in itself: a background line always comes with its
    // foreground, so the game is not left suspended.
    if (pick(0, 1)) {
      const auto& sz = kSizes[pick(0, 3)];
      *line = "resize " + std::to_string(sz[0]) + " " + std::to_string(sz[1]);
    } else {
      *line = "background\nframes " + std::to_string(pick(1, 30)) + "\nforeground";
    }
  }

  // Numbers the screens by depth: loading 0, main 1, level 2, and anything else, including an
  // empty name, 3. navigate compares these to choose between going back and going on.
  static int kindOf(const std::string& scene) {
    if (scene == "StartScreen") return 0;
    if (scene == "MainScreen") return 1;
    if (scene == "LevelScreen") return 2;
    return 3;
  }

  // One line that brings the child closer to `target`, through the screens' own buttons.
  void navigate(const std::string& here, const std::string& target, std::string* line) {
    std::string& l = *line;
    // The default reply is a short wait, which stands whenever nothing can be pressed yet: no
    // layer, a running transition, or a button below full scale.
    l = "wait 0.25";
    GameLayer* layer = gameLayer();
    if (!layer || eng::Director::getInstance()->isTransitionRunning()) return;
    const int from = kindOf(here), to = kindOf(target);
    CommonTindalo* overlay = layer->overlay();
    switch (from) {
      case 0:
        return;  // the loading screen moves on by itself
      case 1:
        if (to == 0) {
          l = "back";  // ends the application; the next launch shows the loading screen
        } else if (eng::Node* play = layer->getChildByTag(20); play && play->getScale() >= 1) {
          l = "tap " + pt(centreOnScreen(play)) + "\nwait 1";
        }
        return;
      case 2:
        // In the other branch the target is a game, since navigate is not called when the target
        // is already on screen.
        if (to < 2) {
          l = "back";
        } else if (auto* level = dynamic_cast<LevelScreen*>(layer)) {
          pressGame(level, target, line);
        }
        return;
      // Even when the target is another game, the way leads out to the level screen first, one
      // step per call: the completion popup's menu button if it shows, else the exit popup's yes
      // button, else back.
      default:
        // Popups by whether they are shown: the exit popup can outlive its flag, which the
        // overlay clears half a second into a game.
        if (overlay && overlay->completePopup() && overlay->completePopup()->getParent() &&
            overlay->completeMenuButton()) {
          if (overlay->completeMenuButton()->getScale() >= 1)
            l = "tap " + pt(centreOnScreen(overlay->completeMenuButton())) + "\nwait 0.6";
        } else if (overlay && overlay->exitPopup() && overlay->exitPopup()->getParent()) {
          if (overlay->exitYesButton() && overlay->exitYesButton()->getScale() >= 1)
            l = "tap " + pt(centreOnScreen(overlay->exitYesButton())) + "\nwait 0.6";
        } else {
          l = "back";
        }
        return;
    }
  }

  void pressGame(LevelScreen* level, const std::string& target, std::string* line) {
    // Maps the target name to its level number, then looks for the button carrying that number as
    // its tag.
    int game = 0;
    for (int n = 1; n <= kLevelCount; ++n)
      if (const LevelEntry* e = findLevel(n); e && target == e->name) game = n;
    eng::Button* button = nullptr;
    for (int i = 1; i <= 35; ++i)
      if (level->button(i) && level->button(i)->getTag() == game) button = level->button(i);
    eng::ScrollView* scroll = level->scrollView();
    // Returning here leaves the caller's wait line in place, so the search is repeated once the
    // scrolling has stopped.
    if (!button || !scroll || scroll->isScrolling()) return;
    const eng::Rect view = scroll->visibleWorldRect();
    const eng::Size c = button->getContentSize();
    const eng::Vec2 w = button->convertToWorldSpace({c.width / 2, c.height / 2});
    // 60 design units expressed in world units, 30 at finalSize 0.5. A button centre closer than
    // this to the window's edge is scrolled further in before it is tapped.
    const float margin = 60 * finalSize;
    if (w.y > view.minY() + margin && w.y < view.maxY() - margin) {
      *line = "tap " + pt(toDesign(w)) + "\nwait 0.6";  // the game starts 0.25 s later
      return;
    }
    // For a button below the window dir is 1: the drag starts a quarter of the window below its
    // middle and goes up 300 design units, bringing the content up with it. The next call looks
    // again and drags once more if needed.
    const float dir = w.y < view.minY() + margin ? 1.f : -1.f;  // content follows the finger
    const eng::Vec2 a = toDesign({view.midX(), view.midY() - dir * view.size.height / 4});
    const eng::Vec2 b = a + eng::Vec2(0, dir * 300);
    *line = "drag " + pt(a) + " " + pt(b) + " 0.4\nwait 1";
  }

  Config cfg_;
  std::mt19937 rng_;
  std::vector<std::string> todo_;
  size_t next_ = 0;
  Result result_;
  std::string lastScene_, previous_;
  bool settled_ = false;
  int navLines_ = 0;
  int sinceDraw_ = 0;
  EventSink* sink_ = nullptr;

  std::thread watchdog_;
  // Guards stop_ only; heartbeat_ is atomic because the game thread raises it without taking the
  // lock.
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::atomic<long> heartbeat_{0};
};

}  // namespace

// The order is the order of play: the three fixed screens, then the games by level number. Levels
// without createScene are left out, as no route could reach them.
std::vector<std::string> builtScreens() {
  std::vector<std::string> s = {"StartScreen", "MainScreen", "LevelScreen"};
  for (int n = 1; n <= kLevelCount; ++n)
    if (const LevelEntry* e = findLevel(n); e && e->createScene) s.push_back(e->name);
  return s;
}

Result run(const Config& cfgIn) {
  Config cfg = cfgIn;
  if (cfg.assets.empty())
    if (const char* a = std::getenv("TINDALO_ASSETS")) cfg.assets = a;
  // Only a folder created here is removed at the end; one passed in by the caller stays with its
  // files.
  bool ownFolder = false;
  if (cfg.writablePath.empty()) {
    char tmpl[] = "/tmp/tindalo-monkey-XXXXXX";
    if (const char* d = ::mkdtemp(tmpl)) cfg.writablePath = std::string(d) + "/";
    ownFolder = !cfg.writablePath.empty();
  }
  // Set before the handlers are installed, so that even an early crash knows where to write the
  // script.
  g_failurePath = cfg.failureScript;
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(onDeath);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, onSignal);
  Monkey m(cfg);
  Result r = m.run();
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, SIG_DFL);
  if (ownFolder) {
    std::error_code ignored;
    std::filesystem::remove_all(cfg.writablePath, ignored);
  }
  return r;
}

// The first two fields of statm are total and resident pages: 500 resident pages of 4096 bytes
// give 2,048,000. If the file cannot be read the result is 0.
long residentBytes() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace monkey
