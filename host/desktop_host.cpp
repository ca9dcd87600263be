/*
 * Plays the part of the Android activity on a desktop: bridge calls arrive as class, method and
 * signature, are looked up in tables filled by the constructor, and run as local handlers.
 * Depending on the method, the effect is a printed or logged line, a copied picture, queued speech
 * or an overlay node in the running scene. Installing gives the host to the bridge and registers a
 * scene observer, which moves the overlays into each new scene. The espeak-ng calls run on a
 * separate thread behind a queue; the handlers themselves run on the caller's thread.
 */
#include "host/desktop_host.h"

#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/actions.h"
#include "engine/asset_manifest.h"
#include "engine/director.h"
#include "engine/draw_node.h"
#include "engine/event_dispatcher.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/user_default.h"
#include "engine/view.h"

namespace host {

namespace {

// Does not own the host; the bridge does. The destructor and uninstall both clear it, so the scene
// observer can test it.
DesktopHost* g_current = nullptr;

// Above everything a game puts in its scene.
constexpr int kOverlayZ = 1 << 30;
// The engine's bundled font by its full path: the overlays must not depend on the pack.
#ifdef TINDALO_HOST_FONT
constexpr const char* kOverlayFont = TINDALO_HOST_FONT;
#else
// A bare name, so in this build the font has to be found by the engine's own lookup.
constexpr const char* kOverlayFont = "ANJA ELIANE.TTF";
#endif

// A missing argument and one of another type both give an empty string.
std::string argString(const std::vector<bridge::Arg>& args, size_t i) {
  if (i < args.size())
    if (const auto* s = std::get_if<std::string>(&args[i])) return *s;
  return {};
}

// Wants exactly n arguments, all of them int. On failure out may be partly filled, so it is to be
// read only after true.
bool argInts(const std::vector<bridge::Arg>& args, int* out, size_t n) {
  if (args.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    const int* v = std::get_if<int>(&args[i]);
    if (!v) return false;
    out[i] = *v;
  }
  return true;
}

// Resolves links and dot segments. The path must exist, otherwise there is no result.
std::optional<std::string> realPath(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

// Creates each level in turn: "/a/b" makes "/a" and then "/a/b". Starting at 1 skips the leading
// slash. An existing name is accepted on the way even if it is a file, which is why the end result
// is checked with stat.
bool makeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The extension of the source, when it is a plain one; the new name is ours alone.
std::string safeExtension(const std::string& path) {
  size_t slash = path.rfind('/'), dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension and gets ".png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ".png";
  std::string ext = path.substr(dot);
  // The dot is counted, so one to five characters may follow it.
  if (ext.size() < 2 || ext.size() > 6) return ".png";
  for (size_t i = 1; i < ext.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(ext[i]))) return ".png";
  return ext;
}

// A single write may take only part of the data, so the loop goes on from where it stopped, and
// repeats a call that a signal interrupted.
bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= size_t(w);
  }
  return true;
}

std::string utcNow() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Can return null when the font does not load, so callers test the label and show the overlay
// without text.
eng::Label* overlayLabel(const std::string& text, float size) {
  eng::Label* l = eng::Label::createWithTTF(text, kOverlayFont, size);
  if (l) l->setTextColor({255, 255, 255, 255});
  return l;
}

}  // namespace

DesktopHost* DesktopHost::install(const HostOptions& opts) {
  auto owned = std::make_unique<DesktopHost>(opts);
  // Taken before ownership moves to the bridge; the returned pointer is valid only while the host
  // stays the backend.
  DesktopHost* h = owned.get();
  bridge::setBackend(std::move(owned));
  g_current = h;
  eng::UserDefault& ud = eng::UserDefault::instance();
  ud.setStringForKey(bridge::kPackageNameKey, kPackageName);
  ud.flush();
  // Captures nothing and goes through g_current, so a scene change after the host is gone does
  // nothing.
  eng::Director::getInstance()->setSceneObserver([](eng::Scene* s) {
    if (g_current) g_current->onSceneChanged(s);
  });
  return h;
}

void DesktopHost::uninstall() {
  eng::Director::getInstance()->setSceneObserver(nullptr);
  // Another backend may have been set since install; that one is left in place.
  if (g_current && bridge::backend() == g_current) bridge::setBackend(nullptr);
  g_current = nullptr;
}

DesktopHost* DesktopHost::current() { return g_current; }

// Fills the method tables. A handler's true means that the method exists, not that its work
// succeeded: a failed picture copy still answers true. The handlers capture this, so they must not
// outlive the host.
DesktopHost::DesktopHost(HostOptions opts) : opts_(std::move(opts)) {
  using Args = std::vector<bridge::Arg>;
  addVoid("showInterstitial", "()V", [this](const Args&) {
    showInterstitial();
    return true;
  });
  addVoid("storeScreenName", "(Ljava/lang/String;)V", [this](const Args& a) {
    appendUsage("storeScreenName", argString(a, 0));
    return true;
  });
  addVoid("sendLevelCompleteStatus", "(Ljava/lang/String;)V", [this](const Args& a) {
    appendUsage("sendLevelCompleteStatus", argString(a, 0));
    return true;
  });
  addVoid("PlayTextToSpeech", "(Ljava/lang/String;)V", [this](const Args& a) {
    speak(argString(a, 0));
    return true;
  });
  addVoid("StopTextToSpeech", "()V", [this](const Args&) {
    stopSpeech();
    return true;
  });
  // Requests have nothing to do here, since the answers below come straight from the options.
  addVoid("RequestPermission", "()V", [](const Args&) { return true; });
  addVoid("RequestCameraPermission", "()V", [](const Args&) { return true; });
  addBool("isPermissionGiven", [this] { return !opts_.denyPermissions; });
  addBool("isCameraPermissionGiven", [this] { return !opts_.denyPermissions; });
  addVoid("SaveImageToGallery", "(Ljava/lang/String;)V", [this](const Args& a) {
    saveImageToGallery(argString(a, 0));
    return true;
  });
  addVoid("Open_Share_Sheet", "()V", [this](const Args&) {
    // Before the first successful save there is no gallery copy, so the picture's default path is
    // shared.
    std::string path = lastSaved_.empty()
                           ? eng::FileUtils::instance().getWritablePath() + "Tindalo.png"
                           : lastSaved_;
    print("share " + eng::escapeName(path));
    return true;
  });
  addVoid("CallLiveCamera", "(IIII)V", [this](const Args& a) {
    int r[4];
    // Wrong arguments are ignored, yet the call still counts as found.
    if (argInts(a, r, 4)) showCamera(r[0], r[1], r[2], r[3]);
    return true;
  });
  addVoid("HideCamera", "()V", [this](const Args&) {
    // Hiding keeps the node, so ShowCamera can bring it back without the rectangle being given
    // again.
    if (camera_) camera_->setVisible(false);
    return true;
  });
  addVoid("ShowCamera", "()V", [this](const Args&) {
    if (camera_) camera_->setVisible(true);
    return true;
  });
}

// The card's touch listener and timer capture this, so the card must leave the scene together with
// the host.
DesktopHost::~DesktopHost() {
  if (g_current == this) g_current = nullptr;
  if (card_) card_->removeFromParent();
  if (camera_) camera_->removeFromParent();
}

// The key is the name with the JNI signature appended, such as "StopTextToSpeech()V", so the same
// name with other parameters is a different method.
void DesktopHost::addVoid(const std::string& method, const std::string& signature, Handler h) {
  voids_.emplace_back(method + signature, std::move(h));
}

void DesktopHost::addBool(const std::string& method, std::function<bool()> h) {
  bools_.emplace_back(method + "()Z", std::move(h));
}

// False means no such method. A foreign class name and the noMethods option give the same answer
// as an unknown key.
bool DesktopHost::callVoid(const std::string& cls, const std::string& method,
                           const std::string& signature, const std::vector<bridge::Arg>& args) {
  if (cls != kActivityClass || opts_.noMethods) return false;
  const std::string key = method + signature;
  for (auto& [k, h] : voids_)
    if (k == key) return h(args);
  return false;
}

// When no method matches, *result keeps its old value. A null result is allowed; the handler still
// runs.
bool DesktopHost::callBool(const std::string& cls, const std::string& method,
                           const std::string& signature, bool* result) {
  if (cls != kActivityClass || opts_.noMethods) return false;
  const std::string key = method + signature;
  for (auto& [k, h] : bools_)
    if (k == key) {
      bool v = h();
      if (result) *result = v;
      return true;
    }
  return false;
}

void DesktopHost::print(const std::string& line) {
  if (opts_.print) {
    opts_.print(line);
  } else {
    std::fprintf(stdout, "%s\n", line.c_str());
    // Flushed at once so that a program reading the output through a pipe sees the line
    // immediately.
    std::fflush(stdout);
  }
}

// ---------------------------------------------------------------- speech

namespace {

// espeak-ng runs on a thread of its own, started once per process and never torn down:
// espeak_Cancel can block when the sound device is missing or stuck, and a second
// initialisation after espeak_Terminate hangs inside the library. The game's thread only
// queues requests, so no frame ever waits on speech.
class SpeechWorker {
 public:
  static SpeechWorker& instance() {
    // Allocated and kept, because a static object would be destroyed at exit while the detached
    // thread may still be waiting on its mutex.
    static SpeechWorker* w = new SpeechWorker;  // lives until the process ends
    return *w;
  }
  void speak(const std::string& text) { push(Request{true, text}); }
  void stop() { push(Request{false, {}}); }

 private:
  struct Request {
    bool speak;
    std::string text;
  };
  SpeechWorker() {
    // Started in the body, when the mutex, the queue and ready_ are already initialised, since the
    // thread uses them at once.
    std::thread([this] { run(); }).detach();
  }
  // A stop replaces waiting speech too: if two texts and a stop arrive while the worker is busy,
  // it sees just the stop.
  void push(Request r) {
    {
      std::lock_guard<std::mutex> l(mu_);
      // Only the latest request matters: a new line of speech replaces the ones waiting.
      queue_.clear();
      queue_.push_back(std::move(r));
    }
    cv_.notify_one();
  }
  void run() {
    // espeak_Initialize returns the sample rate, or a negative value on failure.
    const bool ready = espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) > 0;
    if (ready) espeak_SetVoiceByName("en");
    ready_ = ready;
    for (;;) {
      Request r;
      {
        std::unique_lock<std::mutex> l(mu_);
        // The condition covers false wake-ups and a request queued before the wait began.
        cv_.wait(l, [this] { return !queue_.empty(); });
        // The request is moved out under the lock, which is released before espeak is called;
        // otherwise a slow call would hold up push and with it the game.
        r = std::move(queue_.front());
        queue_.pop_front();
      }
      // Without a working engine the loop still empties the queue and drops the requests.
      if (!ready) continue;
      // Cuts off what is playing. For a stop request this is the whole job; for speech it makes
      // room for the new text.
      espeak_Cancel();
      if (r.speak)
        espeak_Synth(r.text.c_str(), r.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                     nullptr, nullptr);
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Request> queue_;

 public:
  // Atomic because the worker writes it while the game's thread reads it in DesktopHost::speak
  // without the mutex.
  std::atomic<int> ready_{-1};  // -1 not known yet, then 0 or 1
};

}  // namespace

void DesktopHost::speak(const std::string& text) {
  // Recorded before any test, so spoken_ also holds empty texts and those of headless runs.
  spoken_.push_back(text);
  if (opts_.headless || text.empty()) return;
  SpeechWorker& w = SpeechWorker::instance();
  // Warns once. The worker starts on the first call and ready_ may still be -1 then, so the
  // warning can come with a later text.
  if (!speechTried_ && w.ready_ == 0) {
    speechTried_ = true;
    eng::logWarning("espeak-ng is not available; spoken text stays silent");
  }
  w.speak(text);
  speechReady_ = true;
}

void DesktopHost::stopSpeech() {
  // speechReady_ says that a text has been queued before, not that the engine works. Without this
  // test a stop would start the worker for nothing.
  if (speechReady_) SpeechWorker::instance().stop();
}

// ---------------------------------------------------------------- usage log

std::string DesktopHost::usageLogPath() const {
  return eng::FileUtils::instance().getWritablePath() + "usage.log";
}

void DesktopHost::appendUsage(const std::string& event, const std::string& value) {
  nlohmann::json j = {{"time", utcNow()},
                      {"frame", eng::Director::getInstance()->frameCount()},
                      {"event", event},
                      {"value", value}};
  // Names are not guaranteed UTF-8: replace bad bytes rather than throw.
  std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // O_APPEND puts each write at the current end of the file, even when another process has added
  // lines since it was opened.
  int fd = ::open(usageLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    eng::logWarning("cannot open " + usageLogPath() + ": " + std::strerror(errno));
    return;
  }
  // One write per line, so concurrent runs never interleave inside a line.
  if (!writeAll(fd, line.data(), line.size()))
    eng::logWarning("cannot append to " + usageLogPath() + ": " + std::strerror(errno));
  ::close(fd);
}

// ---------------------------------------------------------------- gallery

std::string DesktopHost::picturesFolder() {
  const char* xdg = std::getenv("XDG_PICTURES_DIR");
  // A relative value is ignored. Trailing slashes are cut, so "/data/pics//" gives
  // "/data/pics/Tindalo", and "/" alone gives "/Tindalo".
  if (xdg && xdg[0] == '/') {
    std::string dir = xdg;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return (dir == "/" ? "" : dir) + "/Tindalo";
  }
  const char* home = std::getenv("HOME");
  // Without a usable HOME the folder is made under the current directory.
  return std::string(home && home[0] ? home : ".") + "/Pictures/Tindalo";
}

// Copies a file from the writable path into the pictures folder under a fresh numbered name and
// returns that name. Each failure logs its reason and returns nothing, and lastSaved_ changes only
// after a complete copy.
std::optional<std::string> DesktopHost::saveImageToGallery(const std::string& path) {
  auto refuse = [&](const std::string& why) -> std::optional<std::string> {
    eng::logWarning("SaveImageToGallery: " + why + ": " + eng::escapeName(path));
    return std::nullopt;
  };
  // The game passes "/" + the full path; a doubled slash resolves the same.
  auto src = realPath(path);
  // Both paths are resolved before they are compared, so links and ".." cannot make an outside
  // file look like an inside one.
  auto root = realPath(eng::FileUtils::instance().getWritablePath());
  if (!src || !root) return refuse("no such file");
  // The slash matters: without it "/data/app2/x.png" would match the root "/data/app".
  const std::string prefix = *root + "/";
  if (src->compare(0, prefix.size(), prefix) != 0) return refuse("outside the writable path");
  int in = ::open(src->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return refuse("cannot open");
  struct stat st;
  // Asks the open descriptor and not the path, so the file that is checked is the file that is
  // read.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return refuse("not a regular file");
  }
  const std::string folder = picturesFolder();
  if (!makeDirs(folder)) {
    ::close(in);
    return refuse("cannot create " + folder);
  }
  const std::string ext = safeExtension(*src);
  int out = -1;
  std::string dest;
  for (int n = 1; n < 100000 && out < 0; ++n) {
    dest = folder + "/Tindalo_" + std::to_string(n) + ext;
    // O_EXCL tests and creates in one step, so an existing picture is not overwritten even if two
    // runs save together. With 1 and 2 taken, the third try makes Tindalo_3.
    out = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Other errors, such as a folder without write permission, would repeat for each number, so
    // the search ends.
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    ::close(in);
    return refuse("cannot create a file in " + folder);
  }
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    // Zero bytes read is the normal end and leaves ok true; a negative count ends the loop as a
    // failure.
    if (r < 0) ok = false;
    if (r <= 0) break;
    if (!writeAll(out, buf, size_t(r))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  // Some write errors show up only at fsync or close, so both results count before the copy is
  // accepted.
  if (::fsync(out) != 0) ok = false;
  if (::close(out) != 0) ok = false;
  if (!ok) {
    ::unlink(dest.c_str());
    return refuse("copy failed");
  }
  lastSaved_ = dest;
  return dest;
}

// ---------------------------------------------------------------- overlays

void DesktopHost::attachOverlay(eng::Node* node, int z) {
  eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
  if (!scene || node->getParent() == scene) return;
  // No cleanup, so the card's timer and touch listener survive the move. The host's own reference
  // keeps the node alive while it has no parent.
  node->removeFromParentAndCleanup(false);
  scene->addChild(node, z);
}

void DesktopHost::onSceneChanged(eng::Scene* scene) {
  // Like the activity's own views, the overlays stay over whatever scene runs.
  if (card_) attachOverlay(card_.get(), kOverlayZ + 1);
  if (camera_) attachOverlay(camera_.get(), kOverlayZ);
  if (sceneListener_) sceneListener_(scene);
}

void DesktopHost::showInterstitial() {
  // Counted even when there is no scene to show the card in.
  ++interstitials_;
  eng::Director* d = eng::Director::getInstance();
  if (!d->getRunningScene()) return;
  // At most one card is current; an earlier one is closed before the new one is built.
  closeInterstitial();
  eng::Node* card = eng::Node::create();
  card->setName(kInterstitialName);
  // Placed from the visible origin, since part of the design area can lie outside the window.
  const eng::Vec2 o = d->getVisibleOrigin();
  const eng::Size s = d->getVisibleSize();
  eng::DrawNode* bg = eng::DrawNode::create();
  bg->drawSolidRect(o, {o.x + s.width, o.y + s.height}, {0.05f, 0.05f, 0.15f, 0.85f});
  const float w = s.width * 0.7f, h = s.height * 0.3f;
  const eng::Vec2 c{o.x + s.width / 2, o.y + s.height / 2};
  bg->drawSolidRect({c.x - w / 2, c.y - h / 2}, {c.x + w / 2, c.y + h / 2},
                    {0.95f, 0.75f, 0.2f, 1});
  card->addChild(bg);
  if (eng::Label* title = overlayLabel("Advertisement", h * 0.18f)) {
    title->setPosition({c.x, c.y + h * 0.12f});
    title->setAnchorPoint({0.5f, 0.5f});
    card->addChild(title);
  }
  if (eng::Label* hint = overlayLabel("tap to close", h * 0.1f)) {
    hint->setPosition({c.x, c.y - h * 0.2f});
    hint->setAnchorPoint({0.5f, 0.5f});
    card->addChild(hint);
  }
  // A tap anywhere closes it and does not reach the game's widgets below.
  eng::EventListenerTouchOneByOne* l = eng::EventListenerTouchOneByOne::create();
  l->swallowTouches = true;
  // Claiming the touch is what makes its end arrive at the handler below.
  l->onTouchBegan = [](eng::Touch*) { return true; };
  l->onTouchEnded = [this](eng::Touch*) { closeInterstitial(); };
  d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, card);
  // Closes the card by itself after kInterstitialSeconds. The reference is dropped before the node
  // is removed, and only if card_ still means this card and not a newer one.
  card->runAction(eng::Sequence::create({eng::DelayTime::create(kInterstitialSeconds),
                                         eng::CallFunc::create([this, card] {
                                           if (card_.get() == card) card_.reset();
                                         }),
                                         eng::RemoveSelf::create()}));
  // Stored before attaching, so the host already holds a reference when the node enters the scene.
  card_ = card;
  attachOverlay(card, kOverlayZ + 1);
}

void DesktopHost::closeInterstitial() {
  if (!card_) return;
  // Removal waits for the action step, never inside the card's own handler.
  eng::RefPtr<eng::Node> card = std::move(card_);
  // With card_ empty, a further tap or a scene change no longer acts on the closing card; the
  // local reference keeps it valid to the end of this function.
  card_.reset();
  // Ends the timed sequence first, as it would otherwise also stop the removal step if it were run
  // after that step was added.
  card->stopAllActions();
  card->setVisible(false);
  card->runAction(eng::RemoveSelf::create());
}

// Draws a labelled rectangle where the camera picture would be, replacing an earlier one. The
// arguments are window pixels with y down and are converted with the view's present scale, so a
// later resize does not adjust the rectangle.
void DesktopHost::showCamera(int left, int top, int width, int height) {
  eng::Director* d = eng::Director::getInstance();
  eng::View* view = d->getView();
  if (!view) return;
  if (camera_) camera_->removeFromParent();
  camera_.reset();
  const eng::Vec2 a = view->pixelToEngine({float(left), float(top)});
  // Converted to float before adding, so large arguments cannot overflow an int.
  const eng::Vec2 b = view->pixelToEngine({float(left) + float(width), float(top) + float(height)});
  // The y flip swaps top and bottom, so the corners are sorted. At scale 1 in a frame 960 high,
  // left 10, top 20, width 100 and height 200 give a (10, 940) and b (110, 740), hence lo (10,
  // 740) and hi (110, 940).
  const eng::Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
  const eng::Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
  eng::Node* cam = eng::Node::create();
  cam->setName(kCameraName);
  eng::DrawNode* rect = eng::DrawNode::create();
  rect->drawSolidRect(lo, hi, {0.15f, 0.2f, 0.25f, 1});
  rect->drawRect(lo, hi, {0.9f, 0.9f, 0.9f, 1});
  cam->addChild(rect);
  // 12 percent of the shorter side, but at least 8 so the text stays legible: a side of 100 gives
  // 12, a side of 50 gives 8 instead of 6.
  const float size = std::max(8.f, std::min(hi.x - lo.x, hi.y - lo.y) * 0.12f);
  if (eng::Label* label = overlayLabel("camera", size)) {
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2});
    cam->addChild(label);
  }
  camera_ = cam;
  attachOverlay(cam, kOverlayZ);
}

}  // namespace host
