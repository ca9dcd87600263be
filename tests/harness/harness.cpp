/*
 * Runs the engine headless for tests: a Session starts it, points its writable files at a
 * temporary folder, and turns gestures into touches and frame steps. Touch calls hand over pixel
 * positions and the game sees them on a following frame, so tap and drag alternate input with
 * frames. Sound and scene observers append to one event list in the Session. The free functions
 * search the node tree through a single recursive walk, or read node counts and warnings that
 * belong to the whole engine rather than to a Session.
 */
#include "tests/harness/harness.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/asset_manifest.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/user_default.h"
#include "engine/view.h"

namespace harness {

namespace {

// Tests speak engine units but touches enter in window pixels; without a view the point passes
// through unchanged.
eng::Vec2 toPixel(eng::Vec2 p) {
  eng::View* v = eng::Director::getInstance()->getView();
  return v ? v->engineToPixel(p) : p;
}

std::string makeTempFolder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp overwrites the six X's in place, so after the call pattern holds the real folder name.
  // The slash is added because file names are appended to the writable path directly.
  std::string pattern = (base / "tindalo-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return (base / "tindalo-test").string() + "/";
  return pattern + "/";
}

// Puts a parent into out before its children. With firstOnly, a non-empty out is also the stop
// signal for siblings still to be visited, so callers must pass in an empty vector.
void collect(eng::Node* n, const std::function<bool(eng::Node*)>& match,
             std::vector<eng::Node*>& out, bool firstOnly) {
  if (!n || (firstOnly && !out.empty())) return;
  if (match(n)) {
    out.push_back(n);
    if (firstOnly) return;
  }
  for (eng::Node* c : n->getChildren()) collect(c, match, out, firstOnly);
}

// A null root means the running scene, which can be null too; collect then finds nothing.
eng::Node* rootOr(eng::Node* root) {
  return root ? root : eng::Director::getInstance()->getRunningScene();
}

}  // namespace

Session::Session(int w, int h, uint32_t seed) {
  eng::headless::start(w, h, true);
  writable_ = makeTempFolder();
  eng::FileUtils& files = eng::FileUtils::instance();
  files.setWritablePath(writable_);
  const char* assets = std::getenv("TINDALO_ASSETS");
  files.setResourceRoot(assets && *assets ? assets : ".");
  files.setSearchPaths({});
  // Reloads only after the writable path is set, so settings come from the fresh folder and not
  // from an earlier session.
  eng::UserDefault::instance().reload();
  eng::seedRandom(seed);
  eng::clearWarnings();
  // Both observers capture this and share events_, so sound and scene lines stay in the order they
  // happened.
  eng::AudioEngine::instance().setEventObserver(
      [this](const std::string& line) { events_.push_back(line); });
  eng::Director::getInstance()->setDrawEveryFrame(false);
  eng::Director::getInstance()->setSceneObserver([this](eng::Scene* s) {
    events_.push_back("scene " + eng::escapeName(s ? s->getName() : ""));
  });
}

Session::~Session() {
  // The engine stops while its folder still exists. The error_code form of remove_all reports
  // failure without throwing from the destructor.
  eng::headless::stop();
  std::error_code ec;
  std::filesystem::remove_all(writable_, ec);
}

void Session::run(eng::Scene* scene) {
  eng::Director* d = eng::Director::getInstance();
  if (d->getRunningScene())
    d->replaceScene(scene, 0);
  else
    d->runWithScene(scene);
  frames(1);
}

eng::Scene* Session::scene() const { return eng::Director::getInstance()->getRunningScene(); }

void Session::frames(int n) { eng::headless::frames(n); }

void Session::seconds(double s) { eng::headless::seconds(s); }

void Session::down(eng::Vec2 p, int id) { eng::headless::touchDown(id, toPixel(p)); }
void Session::move(eng::Vec2 p, int id) { eng::headless::touchMove(id, toPixel(p)); }
void Session::up(eng::Vec2 p, int id) { eng::headless::touchUp(id, toPixel(p)); }

void Session::tap(eng::Vec2 p, int id) {
  down(p, id);
  frames(1);
  up(p, id);
  frames(1);
}

void Session::drag(eng::Vec2 from, eng::Vec2 to, double seconds, int id) {
  down(from, id);
  frames(1);
  // At least one step, so a drag of 0 seconds still moves. With n = 4 and y going from 300 to 400,
  // the moves land on 325, 350, 375 and 400, and the release repeats the last point.
  const int n = std::max(1, eng::headless::framesFor(seconds));
  for (int k = 1; k <= n; ++k) {
    const float f = float(k) / float(n);
    move(from + (to - from) * f, id);
    frames(1);
  }
  up(to, id);
  frames(1);
}

void Session::back() {
  eng::headless::key(eng::KeyCode::Back);
  frames(1);
}

eng::RecordingAudioBackend& Session::audio() {
  auto* rec = dynamic_cast<eng::RecordingAudioBackend*>(eng::AudioEngine::instance().backend());
  if (!rec) {
    // A test swapped the backend: give it one that records from now on.
    eng::AudioEngine::instance().setBackend(std::make_unique<eng::RecordingAudioBackend>());
    rec = static_cast<eng::RecordingAudioBackend*>(eng::AudioEngine::instance().backend());
  }
  return *rec;
}

// Unlike audio(), this leaves a swapped backend in place and returns an empty list for it.
std::vector<std::string> Session::soundsPlayed() const {
  std::vector<std::string> out;
  auto* rec = dynamic_cast<eng::RecordingAudioBackend*>(eng::AudioEngine::instance().backend());
  if (rec)
    for (const auto& e : rec->effects) out.push_back(e.file);
  return out;
}

std::vector<std::string> Session::events() const { return events_; }

void Session::clearEvents() { events_.clear(); }

void Session::setDrawEveryFrame(bool on) { eng::Director::getInstance()->setDrawEveryFrame(on); }

bool Session::screenshot(const std::string& path) { return eng::headless::screenshot(path); }

uint32_t Session::pixel(int x, int y) {
  eng::Director* d = eng::Director::getInstance();
  eng::View* v = d->getView();
  if (!v || !v->renderer()) return 0;
  // Redraws first because frames are normally stepped without drawing.
  d->redraw();
  SDL_Renderer* r = v->renderer();
  SDL_Texture* target = SDL_GetRenderTarget(r);
  // Reads from the window itself, then puts the previous render target back for whoever set it.
  if (target) SDL_SetRenderTarget(r, nullptr);
  SDL_Rect one{x, y, 1, 1};
  Uint32 value = 0;
  // RGBA8888 is a packed format: the 32-bit value reads 0xRRGGBBAA on any byte order.
  if (SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGBA8888, &value, 4) != 0) value = 0;
  if (target) SDL_SetRenderTarget(r, target);
  return value;
}

eng::Node* findByName(eng::Node* root, const std::string& name) {
  std::vector<eng::Node*> out;
  collect(
      rootOr(root), [&](eng::Node* n) { return n->getName() == name; }, out, true);
  return out.empty() ? nullptr : out.front();
}

eng::Node* findByTag(eng::Node* root, int tag) {
  std::vector<eng::Node*> out;
  collect(
      rootOr(root), [&](eng::Node* n) { return n->getTag() == tag; }, out, true);
  return out.empty() ? nullptr : out.front();
}

std::vector<eng::Node*> findAllByName(eng::Node* root, const std::string& name) {
  std::vector<eng::Node*> out;
  collect(
      rootOr(root), [&](eng::Node* n) { return n->getName() == name; }, out, false);
  return out;
}

// Compares the name each node reports for itself, so a subclass reporting another name is not
// found, whereas findFirst accepts subclasses.
std::vector<eng::Node*> findAllByType(eng::Node* root, const std::string& typeName) {
  std::vector<eng::Node*> out;
  collect(
      rootOr(root), [&](eng::Node* n) { return typeName == n->typeName(); }, out, false);
  return out;
}

long liveNodes() {
  // Nodes that only the autorelease pool still holds would otherwise count as alive.
  eng::AutoreleasePool::instance().drain();
  return eng::Node::liveCount();
}

std::vector<std::string> warnings() { return eng::warnings(); }

void clearWarnings() { eng::clearWarnings(); }

}  // namespace harness
