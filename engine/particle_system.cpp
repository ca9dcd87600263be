/*
 * Loads particle descriptions, emits and moves particles from them, and draws each one as a
 * textured quad. Descriptions and their embedded pictures sit in a process-wide cache, so systems
 * made from the same file share one config. init() fetches the config and picks a texture; after
 * that update() emits what is due, then ages and moves the live particles, and may take the node
 * off its parent. draw() only turns the particle list into vertices. Without a config a system
 * stays inactive and draws nothing.
 */
#include "engine/particle_system.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "engine/asset_manifest.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/particle_config.h"
#include "engine/random.h"
#include "engine/texture.h"

namespace eng {
namespace {

// One parse per description file: bursts such as the touch sparkle are created on every
// tap, and a broken file must warn once, not once per tap. The cache lives until the
// process ends and is never destroyed: its textures must not outlive SDL at exit.
struct LoadedDescription {
  std::shared_ptr<const ParticleConfig> config;  // null: missing or corrupt
  RefPtr<Texture> embedded;                      // decoded embedded picture, if any
};

// Keyed by the resolved full path, so different names that reach the same file share one entry.
// References to entries stay valid when the map grows, which lets loadDescription() hand them out.
std::unordered_map<std::string, LoadedDescription>& descriptionCache() {
  static auto* cache = new std::unordered_map<std::string, LoadedDescription>;
  return *cache;
}

void warnOnce(const std::string& key, const std::string& message) {
  static std::unordered_set<std::string> warned;
  if (warned.insert(key).second) logWarning(message);
}

// SDL reads the bytes in place without copying them, so `bytes` must live until the decode is
// done. The 1 makes IMG_Load_RW close the stream, also when decoding fails.
Texture* textureFromBytes(const std::string& bytes, const std::string& name) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return nullptr;
  SDL_Surface* surface = IMG_Load_RW(rw, 1);
  if (!surface) return nullptr;
  return Texture::createFromSurface(surface, name);
}

// A soft white dot: what a system draws when its picture cannot be had at all, so the
// effect stays visible and takes the description's colours.
Texture* dotTexture() {
  static Texture* dot = nullptr;  // kept for the whole run, like the cache above
  if (dot) return dot;
  constexpr int kSize = 16;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  auto* px = static_cast<uint8_t*>(s->pixels);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Pixel centres are mapped to -1..1 and alpha falls linearly with the distance from the
      // middle: x = y = 7 gives -0.0625 each, distance 0.088 and alpha 232; the corner pixel lies
      // at distance 1.33 and is clamped to 0.
      float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
      float a = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
      uint8_t* p = px + y * s->pitch + x * 4;
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(a * 255);
    }
  Texture* t = Texture::createFromSurface(s, "particle-dot");
  if (!t) return nullptr;
  t->retain();
  dot = t;
  return t;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A file that cannot be located is not cached, so it is searched for again on the next call,
// though warned about once.
const LoadedDescription& loadDescription(const std::string& file) {
  static const LoadedDescription kNone;
  const std::string full = FileUtils::instance().fullPathForFilename(file);
  if (full.empty()) {
    warnOnce(file, "particle description not found: " + escapeName(file));
    return kNone;
  }
  auto& cache = descriptionCache();
  if (auto it = cache.find(full); it != cache.end()) return it->second;
  // The entry goes in before the file is read: on a failure it stays with a null config, and later
  // calls return it without reading or parsing again.
  LoadedDescription& entry = cache[full];
  std::optional<std::string> text = FileUtils::readFile(full);
  if (!text) {
    warnOnce(file, "particle description unreadable: " + escapeName(file));
    return entry;
  }
  auto config = std::make_shared<ParticleConfig>();
  std::string error, warning;
  if (!parseParticleConfig(*text, *config, error, &warning)) {
    warnOnce(file, "particle description " + escapeName(file) + " is corrupt: " + error);
    return entry;
  }
  if (!warning.empty()) warnOnce(file, "particle description " + escapeName(file) + ": " + warning);
  if (!config->textureImage.empty()) {
    if (Texture* t = textureFromBytes(config->textureImage, file + "#texture")) {
      entry.embedded = t;
    } else {
      warnOnce(file,
               "particle description " + escapeName(file) + ": embedded texture is not a picture");
    }
    config->textureImage.clear();  // the decoded picture is all that is needed from now on
    config->textureImage.shrink_to_fit();
  }
  entry.config = std::move(config);
  return entry;
}

// A named picture next to the description wins over the search paths, then the embedded
// one, then the search paths (which give the placeholder and its warning when missing).
Texture* pictureFor(const std::string& file, const LoadedDescription& d) {
  const std::string& name = d.config->textureFileName;
  FileUtils& fu = FileUtils::instance();
  if (!name.empty()) {
    std::string beside = folderOf(fu.fullPathForFilename(file)) + name;
    if (name.front() != '/' && fu.isFileExist(beside)) return TextureCache::instance().get(beside);
    if (!d.embedded && fu.isFileExist(name)) return TextureCache::instance().get(name);
  }
  if (d.embedded) return d.embedded.get();
  if (!name.empty()) return TextureCache::instance().get(name);
  return dotTexture();
}

// Uniform in [-1, 1) from the art generator: the game's shared one is never touched.
float artRandomMinus1To1() {
  return float(double(artRandomEngine()()) * (2.0 / 4294967296.0) - 1.0);
}

Color4F clampColor(Color4F c) {
  auto cl = [](float v) { return std::clamp(v, 0.f, 1.f); };
  return {cl(c.r), cl(c.g), cl(c.b), cl(c.a)};
}

constexpr float kDegToRad = std::numbers::pi_v<float> / 180;

}  // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
  return createAutoreleased<ParticleSystem>(plistFile);
}

// A missing or corrupt description is not an init failure: the node exists but holds no config.
// Only a failing Node::init() returns false.
bool ParticleSystem::init(const std::string& plistFile) {
  if (!Node::init()) return false;
  file_ = plistFile;
  const LoadedDescription& d = loadDescription(plistFile);
  if (!d.config) {
    active_ = false;  // nothing to emit: an auto-removing burst goes away at once
    return true;
  }
  config_ = d.config;
  duration_ = config_->duration;
  // The two enums are separate types tied only by equal numbers, so their values must be kept in
  // step.
  positionType_ = PositionType(int(config_->positionType));
  texture_ = pictureFor(plistFile, d);
  particles_.reserve(size_t(std::min(config_->maxParticles, 256)));
  return true;
}

ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::isEmpty() const { return config_ == nullptr; }

// elapsed_ is left alone, so a duration shorter than the time already run ends emission in the
// next update. Zero is valid: one update may emit, then emission stops.
void ParticleSystem::setDuration(float seconds) {
  duration_ = std::isfinite(seconds) && seconds >= 0 ? seconds : DURATION_INFINITY;
}

float ParticleSystem::getDuration() const { return duration_; }

// Does nothing without a config, so an empty system cannot become active and isFinished() stays
// true for it.
void ParticleSystem::start() {
  if (!config_) return;
  active_ = true;
  elapsed_ = 0;
  emitCounter_ = 0;
  particles_.clear();
}

void ParticleSystem::stop() {
  active_ = false;
  elapsed_ = duration_;
  emitCounter_ = 0;
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

// Draws one particle's start and end values and stores their difference as a rate per second, so
// stepParticles() can advance it by dt alone. The caller keeps the count within maxParticles.
void ParticleSystem::emitOne() {
  const ParticleConfig& c = *config_;
  auto rnd = artRandomMinus1To1;
  Particle p;
  p.timeToLive = std::max(0.f, c.life + c.lifeVar * rnd());
  p.pos = {c.sourcePosVar.x * rnd(), c.sourcePosVar.y * rnd()};
  // The emission point is recorded in the space draw() will need: world for Free, the parent's for
  // Relative. Grouped leaves it unused.
  if (positionType_ == PositionType::Free)
    p.origin = getNodeToWorldTransform().apply({0, 0});
  else if (positionType_ == PositionType::Relative)
    p.origin = getPosition();

  Color4F start = clampColor(
      {c.startColor.r + c.startColorVar.r * rnd(), c.startColor.g + c.startColorVar.g * rnd(),
       c.startColor.b + c.startColorVar.b * rnd(), c.startColor.a + c.startColorVar.a * rnd()});
  Color4F end =
      clampColor({c.endColor.r + c.endColorVar.r * rnd(), c.endColor.g + c.endColorVar.g * rnd(),
                  c.endColor.b + c.endColorVar.b * rnd(), c.endColor.a + c.endColorVar.a * rnd()});
  // A particle with no life left dies in the step it was born in; its deltas never apply.
  const float inv = p.timeToLive > 0 ? 1 / p.timeToLive : 0;
  p.color = start;
  p.deltaColor = {(end.r - start.r) * inv, (end.g - start.g) * inv, (end.b - start.b) * inv,
                  (end.a - start.a) * inv};

  p.size = std::max(0.f, c.startSize + c.startSizeVar * rnd());
  if (c.endSize >= 0) {
    float endSize = std::max(0.f, c.endSize + c.endSizeVar * rnd());
    p.deltaSize = (endSize - p.size) * inv;
  }
  p.rotation = c.startSpin + c.startSpinVar * rnd();
  // Measured from the rotation just drawn, not from startSpin, so the particle reaches its end
  // spin when its life runs out.
  p.deltaRotation = (c.endSpin + c.endSpinVar * rnd() - p.rotation) * inv;

  const float angle = (c.angle + c.angleVar * rnd()) * kDegToRad;
  if (c.emitter == ParticleConfig::Emitter::Gravity) {
    const float speed = c.speed + c.speedVar * rnd();
    p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
    p.radialAccel = c.radialAccel + c.radialAccelVar * rnd();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * rnd();
  } else {
    const float startRadius = c.maxRadius + c.maxRadiusVar * rnd();
    const float endRadius = c.minRadius + c.minRadiusVar * rnd();
    // pos still holds the source offset here; stepParticles() runs in the same update and replaces
    // it with the point on the circle before anything is drawn.
    p.radius = startRadius;
    p.deltaRadius = (endRadius - startRadius) * inv;
    p.angle = angle;
    // Holds radians per second despite its name, matching p.angle.
    p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVar * rnd()) * kDegToRad;
  }
  particles_.push_back(p);
}

void ParticleSystem::stepParticles(float dt) {
  const ParticleConfig& c = *config_;
  const bool gravityMode = c.emitter == ParticleConfig::Emitter::Gravity;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.timeToLive -= dt;
    if (p.timeToLive <= 0) {
      p = particles_.back();  // order does not matter; keeps removal O(1)
      particles_.pop_back();
      continue;
    }
    if (gravityMode) {
      Vec2 radial;
      const float len = p.pos.length();
      if (len > 0) radial = p.pos / len;
      // The radial direction turned 90 degrees counter-clockwise: at (3, 4) radial is (0.6, 0.8)
      // and the tangential direction (-0.8, 0.6).
      const Vec2 tangential = Vec2(-radial.y, radial.x) * p.tangentialAccel;
      const Vec2 accel = radial * p.radialAccel + tangential + c.gravity;
      p.dir += accel * dt;
      p.pos += p.dir * dt;
    } else {
      p.angle += p.degreesPerSecond * dt;
      p.radius += p.deltaRadius * dt;
      // The minus signs put the particle opposite its angle: angle 0 with radius 10 is at (-10,
      // 0).
      p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
    }
    p.color = clampColor({p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                          p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt});
    p.size = std::max(0.f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    ++i;
  }
}

void ParticleSystem::update(float dt) {
  // A NaN step would make timeToLive NaN, and such a particle never dies, so a bad step counts as
  // no time.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  if (config_ && active_) {
    const size_t limit = size_t(config_->maxParticles);
    if (config_->emissionRate > 0) {
      const float rate = 1 / config_->emissionRate;
      if (particles_.size() < limit) emitCounter_ += dt;
      // At 100 particles per second rate is 0.01 s: a 0.016 s step emits one and carries 0.006 s
      // over, the next has 0.022 s and emits two. Each pass adds a particle, so the limit also
      // bounds the loop after a long step.
      while (particles_.size() < limit && emitCounter_ > 0 && emitCounter_ >= rate) {
        emitOne();
        emitCounter_ -= rate;
      }
      // A full system does not save up emissions for later.
      if (particles_.size() >= limit) emitCounter_ = 0;
    }
    elapsed_ += dt;
    if (duration_ >= 0 && elapsed_ >= duration_) stop();
  }
  // Runs after emission and also once stopped: new particles are aged by the full step at once,
  // and live ones get to finish.
  if (config_) stepParticles(dt);
  // An empty system is finished from the start, so with auto-remove it goes in its first update
  // under a parent.
  if (autoRemove_ && isFinished() && getParent()) {
    removeFromParent();  // may free this node: nothing may follow
    return;
  }
  if (!particles_.empty()) markDirty();
}

void ParticleSystem::draw(Renderer& renderer, const VisitState& self) {
  if (particles_.empty() || !texture_) return;
  const AffineTransform& world = self.worldTransform;
  if (!transformIsDrawable(world)) return;

  // The parent's world transform, for particles kept in the parent's space.
  const AffineTransform parentWorld = world * getNodeToParentTransform().inverse();
  const Vec2 worldOrigin = world.apply({0, 0});
  const Vec2 position = getPosition();
  const Color3B tint = getDisplayedColor();
  const float nodeAlpha = getDisplayedOpacity() / 255.f;

  vertices_.clear();
  indices_.clear();
  vertices_.reserve(particles_.size() * 4);
  indices_.reserve(particles_.size() * 6);
  for (const Particle& p : particles_) {
    if (p.size <= 0) continue;
    Vec2 centre;
    switch (positionType_) {
      case PositionType::Free:
        // The current rotation and scale apply to the offset, but it is anchored at the recorded
        // emission point, so moving the emitter leaves the particle behind.
        centre = world.apply(p.pos) - worldOrigin + p.origin;
        break;
      case PositionType::Relative: {
        const Vec2 shift = p.origin - position;  // the emitter's move since the emission
        // shift is a direction, not a point, so only the matrix part of parentWorld applies and
        // its translation is left out. An emitter moved from (0, 0) to (10, 0) gives a shift of
        // (-10, 0), which cancels the move.
        centre = world.apply(p.pos) + Vec2(parentWorld.a * shift.x + parentWorld.c * shift.y,
                                           parentWorld.b * shift.x + parentWorld.d * shift.y);
        break;
      }
      case PositionType::Grouped:
        centre = world.apply(p.pos);
        break;
    }
    // Clockwise spin, y up; then the node's own rotation and scale.
    const float half = p.size / 2;
    // Negated because cos and sin turn counter-clockwise: at 90 degrees the bottom-left corner
    // (-1, -1) lands at the top left.
    const float r = -p.rotation * kDegToRad;
    const float cs = std::cos(r) * half, sn = std::sin(r) * half;
    auto corner = [&](float lx, float ly) {
      const Vec2 local(lx * cs - ly * sn, lx * sn + ly * cs);
      return centre +
             Vec2(world.a * local.x + world.c * local.y, world.b * local.x + world.d * local.y);
    };
    // Skipped before any vertex is added, so vertices and indices stay matched.
    if (!centre.isFinite()) continue;
    const Color4B color(uint8_t(std::lround(p.color.r * tint.r)),
                        uint8_t(std::lround(p.color.g * tint.g)),
                        uint8_t(std::lround(p.color.b * tint.b)),
                        uint8_t(std::lround(p.color.a * nodeAlpha * 255)));
    // Four vertices per particle: the second one drawn has base 4 and indices 4 5 6 4 6 7.
    const int base = int(vertices_.size());
    vertices_.push_back({corner(-1, -1), color, {0, 1}});
    vertices_.push_back({corner(1, -1), color, {1, 1}});
    vertices_.push_back({corner(1, 1), color, {1, 0}});
    vertices_.push_back({corner(-1, 1), color, {0, 0}});
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
  }
  if (indices_.empty()) return;
  renderer.drawTriangles(texture_.get(), vertices_.data(), int(vertices_.size()), indices_.data(),
                         int(indices_.size()), config_->blendMode());
}

}  // namespace eng
