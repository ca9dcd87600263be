/*
 * Runs the game without a window under the control of a text script and reports what happens as
 * output lines. Runner starts the headless engine, installs the desktop host and the game, then
 * reads commands one by one and turns them into touches, keys and stepped frames. Game time moves
 * on only through those steps, while observers for audio, bridge calls and scene changes write
 * their lines into the same stream as they occur. Tree dumps give positions as the engine holds
 * them, but boxes in the design units that scripts use for points, so a box can be aimed at
 * directly.
 */
#include "host/script_runner.h"

#include <cxxabi.h>

#include <typeinfo>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>

#include "app/GameApplication.h"
#include "app/bridge.h"
#include "app/globals.h"
#include "engine/asset_manifest.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/headless.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/progress_timer.h"
#include "engine/random.h"
#include "engine/skeleton_animation.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/user_default.h"
#include "engine/view.h"
#include "host/desktop_host.h"

namespace host {

// Trailing zeros are cut, and the dot too when nothing follows it: 1.5 prints as 1.500 and becomes
// 1.5, while 100.000 becomes 100. The search stops at the dot, so the zeros of 100 itself survive.
std::string formatNumber(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  // Three decimals hide float noise (359.99997 reads 360) and keep what a game sets.
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  size_t dot = s.find('.');
  if (dot != std::string::npos) {
    size_t end = s.find_last_not_of('0');
    s.erase(end == dot ? dot : end + 1);
  }
  // A tiny negative value such as -0.0001 prints as -0.000 and is trimmed to -0; without this
  // step, equal-looking dumps would differ by a sign.
  if (s == "-0") s = "0";
  return s;
}

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

namespace {

// Names in dumps: the manifest's \xHH escapes, and quotes so spaces stay readable.
std::string quoted(const std::string& raw) {
  std::string e = eng::escapeName(raw), out = "\"";
  for (char c : e) {
    if (c == '"')
      out += "\\x22";
    else
      out += c;
  }
  return out + "\"";
}

// Design units of the screen <-> engine units: every layer sits at the physical padding,
// scaled by finalSize.
eng::Vec2 designToEngine(eng::Vec2 d) {
  // With a padding of 10 and a finalSize of 2, design x 50 lands at 10 + 50 * 2 = 110.
  // engineToDesignX and engineToDesignY undo this, so the formulas have to change together.
  return {XSpaceToPaddingForPhysical + d.x * finalSize,
          YSpaceToPaddingForPhysical + d.y * finalSize};
}

// With a finalSize of zero there is no scale to divide by, so the engine value is returned
// unchanged.
double engineToDesignX(double x) {
  return finalSize != 0 ? (x - XSpaceToPaddingForPhysical) / finalSize : x;
}
double engineToDesignY(double y) {
  return finalSize != 0 ? (y - YSpaceToPaddingForPhysical) / finalSize : y;
}

// The bounding box is in the parent's space, so it is the parent's world transform that applies,
// not the node's own. A node without a parent needs none. The result reads left, bottom, right,
// top in design units.
std::string boxOnScreen(const eng::Node* n) {
  eng::Rect box = n->getBoundingBox();
  if (const eng::Node* p = n->getParent()) box = p->getNodeToWorldTransform().applyToRect(box);
  return formatNumber(engineToDesignX(box.minX())) + "," +
         formatNumber(engineToDesignY(box.minY())) + "," +
         formatNumber(engineToDesignX(box.maxX())) + "," +
         formatNumber(engineToDesignY(box.maxY()));
}

// The game's own class where it has one (FoodCatch, CommonTindalo), else the engine's.
std::string className(const eng::Node* n) {
  int status = 0;
  // The demangled name is allocated with malloc, or null on failure. It is copied into c before
  // being freed, and freeing null does nothing.
  char* name = abi::__cxa_demangle(typeid(*n).name(), nullptr, nullptr, &status);
  std::string c = status == 0 && name ? name : n->typeName();
  std::free(name);
  if (c.rfind("eng::", 0) == 0) return n->typeName();
  return c;
}

// Writes one line for the node and then its children in order, each level indented by two more
// spaces, so the nesting can be read back from the indentation.
void dumpNode(const eng::Node* n, int depth, std::vector<std::string>& out) {
  std::string l(size_t(depth) * 2, ' ');
  l += className(n);
  l += " name=" + quoted(n->getName());
  l += " tag=" + std::to_string(n->getTag());
  l += " pos=" + formatNumber(n->getPositionX()) + "," + formatNumber(n->getPositionY());
  l += " scale=" + formatNumber(n->getScaleX()) + "," + formatNumber(n->getScaleY());
  l += " rot=" + formatNumber(n->getRotation());
  l += " opacity=" + std::to_string(int(n->getOpacity()));
  l += std::string(" visible=") + (n->isVisible() ? "1" : "0");
  l += " z=" + std::to_string(n->getLocalZOrder());
  l += " actions=" + std::to_string(n->getNumberOfRunningActions());
  // The first matching type decides which extra fields appear; a game class derived from one of
  // these gets the fields of its base.
  if (const auto* s = dynamic_cast<const eng::Sprite*>(n)) {
    l +=
        std::string(" flip=") + (s->isFlippedX() ? "1" : "0") + "," + (s->isFlippedY() ? "1" : "0");
    l += " file=" + quoted(s->getFileName());
  } else if (const auto* lb = dynamic_cast<const eng::Label*>(n)) {
    l += " text=" + quoted(lb->getString());
  } else if (const auto* pt = dynamic_cast<const eng::ProgressTimer*>(n)) {
    l += " percent=" + formatNumber(pt->getPercentage());
    if (const eng::Sprite* s = pt->getSprite()) l += " file=" + quoted(s->getFileName());
  } else if (const auto* sk = dynamic_cast<const eng::SkeletonAnimation*>(n)) {
    l += " skeleton=" + quoted(sk->getJsonFile());
    l += " animation=" + quoted(sk->getCurrentAnimation(0));
  }
  l += " box=" + boxOnScreen(n);
  out.push_back(std::move(l));
  for (const eng::Node* c : n->getChildren()) dumpNode(c, depth + 1, out);
}

}  // namespace

// Tries the manifest in the given folder first, then the one compiled in, if the build names one.
// When neither loads, the lookup already in place stays.
void usePackManifest(const std::string& dir) {
  std::optional<eng::AssetManifest> m;
  if (!dir.empty()) m = eng::AssetManifest::load(dir + "/manifest");
#ifdef TINDALO_SOURCE_MANIFEST
  if (!m) m = eng::AssetManifest::load(TINDALO_SOURCE_MANIFEST);
#endif
  if (!m) return;
  // The lookup outlives this function and std::function needs a copyable capture, so the manifest
  // is held by shared pointer and lives as long as the lookup does.
  auto shared = std::make_shared<eng::AssetManifest>(std::move(*m));
  eng::TextureCache::instance().setPlaceholderSizeLookup(
      [shared](const std::string& file, eng::Size& size) {
        const eng::ManifestEntry* e = shared->find(file);
        // An unlisted file or one without a positive size answers false and leaves size untouched,
        // rather than handing out an empty size.
        if (!e || e->size.width <= 0 || e->size.height <= 0) return false;
        size = e->size;
        return true;
      });
}

std::vector<std::string> dumpTree(const eng::Node* root) {
  std::vector<std::string> out;
  if (root) dumpNode(root, 0, out);
  return out;
}

namespace {

// Owns one scripted run from engine start to shutdown. The observers it registers capture this, so
// they must be removed before the object dies; the destructor sees to that through stop().
class Runner {
 public:
  Runner(const ScriptOptions& opts, std::ostream& out) : opts_(opts), out_(out) {}

  bool start() {
    if (!eng::headless::start(opts_.width, opts_.height, /*recordAudio=*/true)) {
      emit("error could not start the headless engine");
      return false;
    }
    // Set as soon as the engine is up, so that a failure further down still gets the full teardown
    // from stop().
    started_ = true;
    eng::FileUtils& fu = eng::FileUtils::instance();
    if (!opts_.writablePath.empty()) fu.setWritablePath(opts_.writablePath);
    // Comes after the writable path is set, so the stored settings are read again with that path
    // in place.
    eng::UserDefault::instance().reload();
    if (!opts_.assets.empty()) fu.setResourceRoot(opts_.assets);
    fu.setSearchPaths({});  // the start-up appends the asset folders to what is there
    usePackManifest(opts_.assets);
    // Seeding comes before tindaloStartup, so random numbers drawn while the game starts already
    // follow the seed.
    if (opts_.seed) eng::seedRandom(*opts_.seed);
    eng::Director::getInstance()->setDrawEveryFrame(opts_.drawEveryFrame);

    eng::AudioEngine::instance().setEventObserver([this](const std::string& l) { emit(l); });
    bridge::setObserver([this](const std::string& l) { emit(l); });
    HostOptions h;
    h.headless = !opts_.speakAloud;
    h.noMethods = !opts_.hostMethods;
    h.denyPermissions = opts_.denyPermissions;
    h.print = [this](const std::string& l) { emit(l); };
    DesktopHost* dh = DesktopHost::install(h);
    dh->setSceneListener([this](eng::Scene* s) {
      emit("scene " + eng::escapeName(s ? s->getName() : std::string()));
    });

    app_ = tindaloStartup();
    if (!app_) {
      emit("error the application could not be created");
      return false;
    }
    app_->initContextAttrs();
    if (!app_->applicationDidFinishLaunching()) {
      emit("error the application did not finish launching");
      return false;
    }
    step(1);  // the first scene enters
    return true;
  }

  // Does nothing before a successful engine start or on a second call. The host and observers go
  // first, so the application's shutdown adds no lines to the output through this object.
  void stop() {
    if (!started_) return;
    DesktopHost::uninstall();
    bridge::setObserver(nullptr);
    eng::AudioEngine::instance().setEventObserver(nullptr);
    tindaloShutdown();
    eng::headless::stop();
    started_ = false;
  }

  int run(std::istream& in) {
    std::string line;
    int lineNo = 0;
    while (!ended_ && std::getline(in, line)) {
      ++lineNo;
      // Scripts saved with Windows line ends would otherwise carry a carriage return into the file
      // names that restOf extracts.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      command(line, lineNo);
      out_.flush();
    }
    return errors_ ? 1 : 0;
  }

 private:
  void emit(const std::string& line) { out_ << line << '\n' << std::flush; }

  // Counts the error but lets the script go on; run() turns any count above zero into exit code 1.
  void error(int lineNo, const std::string& what) {
    ++errors_;
    emit("error line " + std::to_string(lineNo) + ": " + what);
  }

  // Advances one frame at a time to notice the end in the very frame it happens. Once ended_ is
  // set, further calls do nothing, so "end" is printed once, and run() reads no more commands.
  void step(int frames) {
    eng::Director* d = eng::Director::getInstance();
    for (int i = 0; i < frames && !ended_; ++i) {
      eng::headless::frames(1);
      if (d->isEnded()) {
        ended_ = true;
        emit("end");
      }
    }
  }

  // A point of the script in window pixels (y down).
  bool point(const std::vector<std::string>& w, size_t i, bool pixels, eng::Vec2* px) {
    double x, y;
    if (!number(w, i, &x) || !number(w, i + 1, &y)) return false;
    // Pixel coordinates pass through as given. Design coordinates go to engine units first and
    // then through the view, so without a view they fail.
    if (pixels) {
      *px = {float(x), float(y)};
      return true;
    }
    eng::View* view = eng::Director::getInstance()->getView();
    if (!view) return false;
    *px = view->engineToPixel(designToEngine({float(x), float(y)}));
    return true;
  }

  static bool number(const std::vector<std::string>& w, size_t i, double* v) {
    if (i >= w.size()) return false;
    const char* s = w[i].c_str();
    char* end = nullptr;
    double d = std::strtod(s, &end);
    // The whole word must be a finite number: 3x stops at the x and is refused, as are inf and
    // nan. On failure v keeps its old value.
    if (end == s || *end != '\0' || !std::isfinite(d)) return false;
    *v = d;
    return true;
  }

  // Works on the raw line instead of the split words, so a file name may contain spaces: "dump my
  // tree.txt" gives "my tree.txt". Only blanks around the name are dropped.
  static std::string restOf(const std::string& line, const std::string& cmd) {
    size_t p = line.find(cmd);
    if (p == std::string::npos) return {};
    std::string r = line.substr(p + cmd.size());
    size_t a = r.find_first_not_of(" \t"), b = r.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : r.substr(a, b - a + 1);
  }

  void command(const std::string& line, int lineNo) {
    const std::vector<std::string> w = splitWords(line);
    if (w.empty() || w[0][0] == '#') return;
    std::string cmd = w[0];
    bool pixels = false;
    // tap-px becomes tap with pixels set. The length test keeps a bare -px from turning into an
    // empty command.
    if (cmd.size() > 3 && cmd.compare(cmd.size() - 3, 3, "-px") == 0) {
      pixels = true;
      cmd.erase(cmd.size() - 3);
    }
    auto bad = [&](const char* usage) { error(lineNo, "usage: " + std::string(usage)); };
    const bool pointCmd = cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up";
    // The suffix makes sense only for commands that take points, so wait-px is an unknown command
    // and does not run as wait.
    if (pixels && !pointCmd && cmd != "drag") return error(lineNo, "unknown command " + w[0]);

    if (cmd == "wait") {
      double s;
      if (w.size() != 2 || !number(w, 1, &s) || s < 0 || s > 1e6) return bad("wait SECONDS");
      return step(eng::headless::framesFor(s));
    }
    if (cmd == "frames") {
      double n;
      if (w.size() != 2 || !number(w, 1, &n) || n < 0 || n != std::floor(n) || n > 1e8)
        return bad("frames N");
      return step(int(n));
    }
    if (pointCmd) {
      eng::Vec2 p;
      double finger = 0;  // several fingers at once: each has its own number
      if ((w.size() != 3 && w.size() != 4) || !point(w, 1, pixels, &p) ||
          (w.size() == 4 &&
           (!number(w, 3, &finger) || finger < 0 || finger > 255 || finger != std::floor(finger))))
        return bad("tap|down|move|up X Y [FINGER]");
      const int id = int(finger);
      if (cmd == "tap") {
        eng::headless::touchDown(id, p);
        // The finger stays down for one frame before it lifts, and the shared step below adds
        // another, so a tap takes two frames.
        step(1);
        eng::headless::touchUp(id, p);
      } else if (cmd == "down") {
        eng::headless::touchDown(id, p);
      } else if (cmd == "move") {
        eng::headless::touchMove(id, p);
      } else {
        eng::headless::touchUp(id, p);
      }
      return step(1);
    }
    if (cmd == "drag") {
      eng::Vec2 a, b;
      double s;
      if (w.size() != 6 || !point(w, 1, pixels, &a) || !point(w, 3, pixels, &b) ||
          !number(w, 5, &s) || s < 0 || s > 1e6)
        return bad("drag X1 Y1 X2 Y2 SECONDS");
      eng::headless::touchDown(0, a);
      step(1);
      // One moved event per frame, landing on the end point in the last one.
      const int n = std::max(1, eng::headless::framesFor(s));
      for (int i = 1; i <= n && !ended_; ++i) {
        const float t = float(i) / float(n);
        eng::headless::touchMove(0, a + (b - a) * t);
        step(1);
      }
      eng::headless::touchUp(0, b);
      return step(1);
    }
    if (cmd == "draw") {
      if (w.size() != 1) return bad("draw");
      // Draws the current state without stepping a frame, so game time stays where it is.
      eng::Director::getInstance()->redraw();
      return;
    }
    if (cmd == "resize") {
      double rw, rh;
      if (w.size() != 3 || !number(w, 1, &rw) || !number(w, 2, &rh) || rw < 1 || rh < 1 ||
          rw > 8192 || rh > 8192 || rw != std::floor(rw) || rh != std::floor(rh))
        return bad("resize WIDTH HEIGHT");
      if (eng::View* view = eng::Director::getInstance()->getView())
        view->setFrameSize(int(rw), int(rh));
      return step(1);
    }
    if (cmd == "background" || cmd == "foreground") {
      if (w.size() != 1) return bad("background|foreground");
      if (cmd == "background")
        app_->applicationDidEnterBackground();
      else
        app_->applicationWillEnterForeground();
      return step(1);
    }
    if (cmd == "back") {
      if (w.size() != 1) return bad("back");
      eng::headless::key(eng::KeyCode::Back);
      return step(1);
    }
    if (cmd == "dump") {
      // A dump steps no frame. With no running scene the list is empty, which gives no output
      // lines or an empty file.
      const std::vector<std::string> lines =
          dumpTree(eng::Director::getInstance()->getRunningScene());
      const std::string file = restOf(line, "dump");
      if (file.empty()) {
        for (const std::string& l : lines) out_ << l << '\n';
        out_.flush();
        return;
      }
      std::string text;
      for (const std::string& l : lines) text += l + '\n';
      if (!eng::FileUtils::writeFileAtomically(file, text))
        error(lineNo, "cannot write " + eng::escapeName(file));
      return;
    }
    if (cmd == "screenshot") {
      const std::string file = restOf(line, "screenshot");
      if (file.empty()) return bad("screenshot FILE");
      if (!eng::headless::screenshot(file)) error(lineNo, "cannot write " + eng::escapeName(file));
      return;
    }
    error(lineNo, "unknown command " + eng::escapeName(w[0]));
  }

  ScriptOptions opts_;
  std::ostream& out_;
  GameApplication* app_ = nullptr;
  bool started_ = false;
  bool ended_ = false;
  int errors_ = 0;

 public:
  // Covers every way out of runScript, including a start() that failed halfway.
  ~Runner() { stop(); }
};

}  // namespace

int runScript(const ScriptOptions& opts, std::istream& in, std::ostream& out) {
  Runner r(opts, out);
  // Exit code 2 means the run never began, which sets it apart from the 1 of a script that ran
  // with errors.
  if (!r.start()) return 2;
  return r.run(in);
}

}  // namespace host
