// Application costs with the demo pack: start-up to the first drawn frame, the set-up of
// the level screen and of food catch (goal: under 5 ms each once the pack's pictures are
// cached), and food catch's per-frame update with 20 foods falling (goal: under 0.2 ms).
// Run from the build folder, or with TINDALO_ASSETS naming the pack.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "app/bridge.h"
#include "app/globals.h"
#include "app/screens/LevelScreen.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/user_default.h"
#include "games/arcade/FoodCatch.h"
#include "host/desktop_host.h"
#include "host/script_runner.h"
#include "tests/harness/harness.h"

namespace {

std::string assets() {
  const char* a = std::getenv("TINDALO_ASSETS");
  return a && *a ? a : "assets";  // the pack in the build folder
}

// The game as the script runner starts it: headless 1080 x 1920, host handlers, start-up.
struct Game {
  std::unique_ptr<harness::Session> session;
  Game() {
    eng::setWarningsQuiet(true);
    setenv("TINDALO_ASSETS", assets().c_str(), 0);
    session = std::make_unique<harness::Session>(1080, 1920, 1);
    host::usePackManifest(assets());
    host::HostOptions o;
    o.headless = true;
    o.print = [](const std::string&) {};
    host::DesktopHost::install(o);
    resetGlobals();
    tindaloStartup()->applicationDidFinishLaunching();
  }
  ~Game() {
    host::DesktopHost::uninstall();
    tindaloShutdown();
    session.reset();
  }
};

void BM_StartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    auto g = std::make_unique<Game>();
    g->session->frames(1);  // the loading screen enters and is drawn
    benchmark::DoNotOptimize(eng::Director::getInstance()->getRunningScene());
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Builds a scene with the pack already loaded once; the scene is freed outside the timing.
template <eng::Scene* (*Make)()>
void BM_SetUp(benchmark::State& state) {
  Game g;
  g.session->frames(1);
  {
    eng::RefPtr<eng::Scene> warm(Make());  // first build fills the texture cache
  }
  eng::AutoreleasePool::instance().drain();
  for (auto _ : state) {
    eng::Scene* s = Make();
    benchmark::DoNotOptimize(s);
    state.PauseTiming();
    eng::AutoreleasePool::instance().drain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetUp<&LevelScreen::createScene>)
    ->Name("BM_LevelScreenSetUp")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetUp<&FoodCatch::createScene>)
    ->Name("BM_FoodCatchSetUp")
    ->Unit(benchmark::kMillisecond);

void BM_FoodCatchUpdate20Foods(benchmark::State& state) {
  Game g;
  g.session->frames(1);
  isHintShow = 0;
  g.session->run(FoodCatch::createScene());
  g.session->seconds(1);
  FoodCatch* game = harness::findFirst<FoodCatch>(g.session->scene());
  if (!game) {
    state.SkipWithError("no food catch layer");
    return;
  }
  game->unscheduleUpdate();  // only the timed calls below step it
  // Out of reach, so nothing is caught, and foods that fall low go back up: twenty stay in
  // play without pausing the clock (pausing costs more than the update itself).
  game->character()->setPositionX(-10000);
  while (game->foodsOnScreen() < 20) game->SpawnFood();
  for (auto _ : state) {
    game->update(float(eng::headless::kStep));
    for (eng::Node* c : game->getChildren())
      if (c->getName() == "FOOD" && c->getPositionY() < 200) c->setPositionY(1500);
  }
  state.counters["foods"] = game->foodsOnScreen();
}
BENCHMARK(BM_FoodCatchUpdate20Foods)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
