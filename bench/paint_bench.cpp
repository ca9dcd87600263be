// Finger painting: a drawing node full of radius-5 segments inside a clipping node, in the
// software renderer. The cost of a frame must not depend on how much has been painted.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/clipping_node.h"
#include "engine/draw_node.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "tests/harness/harness.h"

namespace {

constexpr int kW = 540, kH = 960, kPage = 400;

// A round page: opaque inside a circle, transparent around it.
eng::Texture* pagePicture() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPage, kPage, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < kPage; ++y)
    for (int x = 0; x < kPage; ++x) {
      auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      float dx = x - kPage / 2.f, dy = y - kPage / 2.f;
      p[0] = p[1] = p[2] = 255;
      p[3] = dx * dx + dy * dy < (kPage / 2.f) * (kPage / 2.f) ? 255 : 0;
    }
  return eng::Texture::createFromSurface(s, "page");
}

struct Painting {
  explicit Painting(int segments) : session(kW, kH) {
    session.setDrawEveryFrame(true);
    eng::Scene* scene = eng::Scene::create();
    session.run(scene);
    eng::Sprite* stencil = eng::Sprite::create();
    stencil->setTexture(pagePicture());
    stencil->setPosition(kW / 2.f, kH / 2.f);
    clip = eng::ClippingNode::create(stencil);
    clip->setAlphaThreshold(0);
    paint = eng::DrawNode::create();
    clip->addChild(paint);
    scene->addChild(clip);
    for (int i = 0; i < segments; ++i) stroke();
    session.frames(2);
  }
  // One finger move: a short segment somewhere on the page.
  void stroke() {
    std::uniform_real_distribution<float> x(kW / 2.f - kPage / 2.f, kW / 2.f + kPage / 2.f);
    std::uniform_real_distribution<float> y(kH / 2.f - kPage / 2.f, kH / 2.f + kPage / 2.f);
    std::uniform_real_distribution<float> step(-12, 12);
    eng::Vec2 a(x(rng), y(rng));
    paint->drawSegment(a, a + eng::Vec2(step(rng), step(rng)), 5, eng::Color4F{1, 0, 0, 1});
  }
  harness::Session session;
  eng::ClippingNode* clip = nullptr;
  eng::DrawNode* paint = nullptr;
  std::mt19937 rng{7};
};

// The same window with nothing in it: what a frame costs before any painting.
void BM_EmptyFrame(benchmark::State& state) {
  harness::Session session(kW, kH);
  session.setDrawEveryFrame(true);
  session.run(eng::Scene::create());
  for (auto _ : state) session.frames(1);
}

// The page picture alone, unclipped: the cost of showing a picture of the page's size.
void BM_PagePictureFrame(benchmark::State& state) {
  harness::Session session(kW, kH);
  session.setDrawEveryFrame(true);
  eng::Scene* scene = eng::Scene::create();
  session.run(scene);
  eng::Sprite* page = eng::Sprite::create();
  page->setTexture(pagePicture());
  page->setPosition(kW / 2.f, kH / 2.f);
  scene->addChild(page);
  for (auto _ : state) session.frames(1);
}

// Nothing changes between frames.
void BM_PaintedPageIdleFrame(benchmark::State& state) {
  Painting p(int(state.range(0)));
  int composed = p.clip->composeBuilds();
  for (auto _ : state) p.session.frames(1);
  state.counters["segments"] = double(p.paint->primitiveCount());
  state.counters["recomposed"] = double(p.clip->composeBuilds() - composed);
}

// The child keeps painting: one new segment every frame.
void BM_PaintedPageStrokeFrame(benchmark::State& state) {
  Painting p(int(state.range(0)));
  for (auto _ : state) {
    p.stroke();
    p.session.frames(1);
  }
  state.counters["segments"] = double(p.paint->primitiveCount());
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagePictureFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedPageIdleFrame)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedPageStrokeFrame)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
