// Engine frame cost: 2,000 animated sprites, 20 labels and a 500-particle system at
// 768 x 1366 on the software renderer, against a plain SDL program drawing the same quads
// with one SDL_RenderCopyEx each. Also the memory a sprite costs beyond its picture.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/particle_system.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "tests/harness/harness.h"

// --- live heap bytes, for the memory figure ---
namespace {
// Atomic because operator new and delete may run on any thread. Memory taken straight from malloc,
// such as SDL's pixels, is not counted.
std::atomic<long> gHeapBytes{0};
}

// Adds the block's usable size rather than n. The plain delete is not told the requested size, so
// both sides must ask malloc for the same figure or the counter would drift.
void* operator new(size_t n) {
  // malloc(0) may return null, which would be taken for exhaustion, while new must give a real
  // pointer even for zero bytes.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  gHeapBytes += long(malloc_usable_size(p));
  return p;
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  void* p = std::malloc(n ? n : 1);
  if (p) gHeapBytes += long(malloc_usable_size(p));
  return p;
}
// The size has to be read before free(), since the block may not be queried afterwards.
void operator delete(void* p) noexcept {
  if (!p) return;
  gHeapBytes -= long(malloc_usable_size(p));
  std::free(p);
}
// Ignores the size passed in, because the counter works in usable sizes.
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

constexpr int kW = 768, kH = 1366;
constexpr int kSprites = 2000, kTextures = 10, kLabels = 20;
constexpr double kStep = 1.0 / 60;

// The fixed seed gives the same layout on every run, so timings can be compared.
struct Lcg {
  uint32_t s = 12345;
  float next() {  // [0, 1)
    s = s * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, so the largest result is (2^24 - 1) /
    // 2^24 and rounding can't produce 1.
    return float(s >> 8) / float(1u << 24);
  }
};

// The static initialiser writes the pictures and the particle file on the first call; later calls
// in the process just return the path.
std::string assetDir() {
  static std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / "tindalo-engine-bench").string();
    std::filesystem::create_directories(d);
    for (int i = 0; i < kTextures; ++i) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
      // The channels stay within a byte for all ten pictures: i = 9 gives 220, 65 and 225.
      SDL_FillRect(
          s, nullptr,
          SDL_MapRGBA(s->format, Uint8(40 + i * 20), Uint8(200 - i * 15), Uint8(i * 25), 255));
      SDL_Rect hole{8, 8, 16, 16};
      // SDL_FillRect overwrites instead of blending, so the centre really has alpha 128 and the
      // renderers must blend it.
      SDL_FillRect(s, &hole, SDL_MapRGBA(s->format, 255, 255, 255, 128));
      IMG_SavePNG(s, (d + "/pic" + std::to_string(i) + ".png").c_str());
      SDL_FreeSurface(s);
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // path is returned. 500 particles a second living one second each settle at about 500, the
    // maximum.
    std::ofstream(d + "/spark.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><real>500</real>
<key>duration</key><real>-1</real>
<key>emitterType</key><real>0</real>
<key>particleLifespan</key><real>1</real>
<key>emissionRate</key><real>500</real>
<key>angle</key><real>90</real><key>angleVariance</key><real>180</real>
<key>speed</key><real>150</real><key>speedVariance</key><real>50</real>
<key>gravityx</key><real>0</real><key>gravityy</key><real>-100</real>
<key>startParticleSize</key><real>16</real><key>finishParticleSize</key><real>4</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.8</real>
<key>startColorBlue</key><real>0.2</real><key>startColorAlpha</key><real>1</real>
<key>finishColorAlpha</key><real>0</real>
<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>1</integer>
<key>textureFileName</key><string>pic0.png</string>
</dict></plist>
)";
    return d;
  }();
  return dir;
}

// The engine scene: a session (headless software renderer on a surface) running it.
// grouped: sprites sharing a picture are added one after another (one batch per picture);
// else the pictures alternate sprite by sprite, the worst case for batching.
struct EngineScene {
  harness::Session session{kW, kH, 7};
  eng::Sprite* first = nullptr;
  explicit EngineScene(bool grouped) {
    session.setDrawEveryFrame(true);  // the frame benchmarks measure drawing
    eng::setWarningsQuiet(true);
    eng::FileUtils::instance().setResourceRoot(assetDir());
    eng::Scene* scene = eng::Scene::create();
    Lcg rnd;
    for (int i = 0; i < kSprites; ++i) {
      // With 200 sprites per picture, sprite 399 gets picture 1 when grouped and picture 9 when
      // alternating.
      int pic = grouped ? i / (kSprites / kTextures) : i % kTextures;
      eng::Sprite* s = eng::Sprite::create("pic" + std::to_string(pic) + ".png");
      if (!first) first = s;
      s->setPosition(rnd.next() * kW, rnd.next() * kH);
      float dx = rnd.next() * 40 - 20, dy = rnd.next() * 40 - 20;
      // One round lasts 2.5 s. The two moves cancel out and the scale returns to 1, so sprites
      // stay near their start however long the run is; the rotation gains 90 degrees a round.
      s->runAction(eng::RepeatForever::create(eng::Sequence::create(
          {eng::MoveBy::create(0.5, {dx, dy}), eng::ScaleTo::create(0.5, 1.5f),
           eng::RotateBy::create(0.5, 90), eng::MoveBy::create(0.5, {-dx, -dy}),
           eng::ScaleTo::create(0.5, 1.0f)})));
      scene->addChild(s);
    }
    for (int i = 0; i < kLabels; ++i) {
      eng::Label* l = eng::Label::createWithTTF("Label " + std::to_string(i), "Bench.ttf", 28);
      // Four columns and five rows: label 19 lands at (550, 900).
      l->setPosition(100 + (i % 4) * 150, 100 + (i / 4) * 200);
      scene->addChild(l, 1);
    }
    eng::ParticleSystem* p = eng::ParticleSystem::create("spark.plist");
    // If the particle file can't be loaded the scene runs without particles, and its timings then
    // cover less work.
    if (p) {
      p->setPosition(kW / 2.f, kH / 2.f);
      scene->addChild(p, 2);
    }
    session.run(scene);
    // At 1/60 s a frame this is 1.5 s, longer than the one-second particle life.
    session.frames(90);  // particles reach their steady count
  }
};

void BM_EngineUpdate(benchmark::State& state) {
  EngineScene e(true);
  eng::Director* d = eng::Director::getInstance();
  eng::Vec2 start = e.first->getPosition();
  for (auto _ : state) {
    // Steps the scheduler and the actions directly instead of through stepFrame(), which keeps
    // drawing out of this figure.
    d->getScheduler()->update(kStep);
    d->getActionManager()->update(kStep);
  }
  state.counters["actions"] = double(d->getActionManager()->totalCount());
  // A check that the timed steps did something: 0 means the first sprite ended exactly where it
  // began.
  state.counters["moved"] = e.first->getPosition() == start ? 0 : 1;
}
BENCHMARK(BM_EngineUpdate)->Unit(benchmark::kMillisecond);

void BM_EngineUpdateDraw(benchmark::State& state) {
  EngineScene e(state.range(0) == 1);
  eng::Director* d = eng::Director::getInstance();
  size_t calls = 0;
  for (auto _ : state) {
    d->stepFrame(kStep);
    // Overwritten each frame, so the counter reports the last frame and not a sum.
    calls = d->getRenderer()->drawCallsThisFrame();
  }
  state.counters["draw_calls"] = double(calls);
}
// The argument name becomes part of the benchmark's name, "BM_EngineUpdateDraw/grouped:1", which
// RatioReporter looks up; rename both together.
BENCHMARK(BM_EngineUpdateDraw)->ArgName("grouped")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same quads the plain way: one SDL_RenderCopyEx per sprite.
void BM_PlainSdlRenderCopyEx(benchmark::State& state) {
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  std::vector<SDL_Texture*> tex;
  for (int i = 0; i < kTextures; ++i) {
    SDL_Surface* s = IMG_Load((assetDir() + "/pic" + std::to_string(i) + ".png").c_str());
    tex.push_back(SDL_CreateTextureFromSurface(r, s));
    SDL_SetTextureBlendMode(tex.back(), SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(s);
  }
  struct Q {
    float x, y, angle, scale;
  };
  std::vector<Q> quads;
  Lcg rnd;
  for (int i = 0; i < kSprites; ++i) quads.push_back({rnd.next() * kW, rnd.next() * kH, 0, 1});
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (int i = 0; i < kSprites; ++i) {
      Q& q = quads[size_t(i)];
      // Angle and scale change every frame, as in the engine scene. In frame 1 sprite 45 has angle
      // 46 and scale 1 + 0.5 * 16 / 30 = 1.27, so it is about 40.5 wide.
      q.angle = float((frame + i) % 360);
      q.scale = 1.f + 0.5f * float((frame + i) % 30) / 30.f;
      float w = 32 * q.scale;
      // Subtracting half the width keeps the quad centred on its point as it grows.
      SDL_FRect dst{q.x - w / 2, q.y - w / 2, w, w};
      SDL_RenderCopyExF(r, tex[size_t(i % kTextures)], nullptr, &dst, q.angle, nullptr,
                        SDL_FLIP_NONE);
    }
    // SDL queues render commands; flushing makes the drawing happen inside the timed loop.
    SDL_RenderFlush(r);
  }
  // Order matters: textures belong to the renderer, and the renderer draws into the target
  // surface, so the surface goes last.
  for (SDL_Texture* t : tex) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_PlainSdlRenderCopyEx)->Unit(benchmark::kMillisecond);

// Heap bytes of 2,000 sprites sharing 10 pictures, pictures excluded.
void BM_SpriteMemory(benchmark::State& state) {
  harness::Session session(kW, kH, 1);
  eng::setWarningsQuiet(true);
  eng::FileUtils::instance().setResourceRoot(assetDir());
  // Filling the cache before measuring keeps the pictures out of the sprites' bill.
  for (int i = 0; i < kTextures; ++i)
    eng::TextureCache::instance().get("pic" + std::to_string(i) + ".png");
  long bytes = 0;
  for (auto _ : state) {
    // Objects still waiting in the pool would otherwise be freed between the two readings and
    // lower the result.
    eng::AutoreleasePool::instance().drain();
    long before = gHeapBytes.load();
    eng::RefPtr<eng::Node> root(eng::Node::create());
    for (int i = 0; i < kSprites; ++i)
      root->addChild(eng::Sprite::create("pic" + std::to_string(i % kTextures) + ".png"));
    // Drops the pool's references, leaving the sprites held by root. The difference therefore also
    // includes the root node and its list of children.
    eng::AutoreleasePool::instance().drain();
    bytes = gHeapBytes.load() - before;
    // Frees the tree so the next iteration starts from the same level.
    root.reset();
  }
  state.counters["bytes_total"] = double(bytes);
  state.counters["bytes_per_sprite"] = double(bytes) / kSprites;
}
BENCHMARK(BM_SpriteMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints the frame ratio after the ordinary report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps plain iteration runs and passes over aggregates such as means. With repetitions, a later
  // run of the same name replaces the earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A benchmark left out by a filter is absent from times_, and its line is then not printed.
    auto plain = times_.find("BM_PlainSdlRenderCopyEx");
    for (const char* name : {"BM_EngineUpdateDraw/grouped:1", "BM_EngineUpdateDraw/grouped:0"}) {
      auto engine = times_.find(name);
      if (engine != times_.end() && plain != times_.end() && plain->second > 0)
        std::printf("%s / plain SDL_RenderCopyEx = %.3f (goal <= 1.0)\n", name,
                    engine->second / plain->second);
    }
    // The stored time is in the benchmark's own unit, so this text and the ratios rely on the
    // kMillisecond registrations.
    auto update = times_.find("BM_EngineUpdate");
    if (update != times_.end())
      std::printf("engine update alone = %.3f ms per frame (goal < 0.5)\n", update->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize() has removed the flags it knows, so whatever remains is an error.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  // Passing the reporter replaces the default console one, which is why main() is written out
  // here.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
