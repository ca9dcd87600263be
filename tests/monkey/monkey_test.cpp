// Random play of every built screen: 2,000 events each by default, on a window shape of
// its own. TINDALO_MONKEY_EVENTS and TINDALO_MONKEY_SEED change the amount and the seed;
// TINDALO_SOAK_EVENTS runs the long soak instead (scripts/soak).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/monkey/monkey.h"

namespace {

long envLong(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

struct Shape {
  int w, h;
};
// Portrait phone, tall phone, tablet, landscape: every screen must play on each.
constexpr Shape kShapes[] = {{360, 640}, {360, 780}, {480, 640}, {640, 360}};

std::string failurePath(const std::string& screen, uint32_t seed) {
  return "monkey-" + screen + "-" + std::to_string(seed) + ".script";
}

class MonkeyScreen : public testing::TestWithParam<std::string> {};

TEST_P(MonkeyScreen, TwoYearOldCannotBreakIt) {
  const std::string screen = GetParam();
  const std::vector<std::string> all = monkey::builtScreens();
  size_t index = 0;
  while (index < all.size() && all[index] != screen) ++index;
  monkey::Config cfg;
  cfg.seed = uint32_t(envLong("TINDALO_MONKEY_SEED", 20261223) + long(index));
  cfg.eventsPerScreen = envLong("TINDALO_MONKEY_EVENTS", 2000);
  cfg.screens = {screen};
  cfg.width = kShapes[index % std::size(kShapes)].w;
  cfg.height = kShapes[index % std::size(kShapes)].h;
  cfg.failureScript = failurePath(screen, cfg.seed);
  const monkey::Result r = monkey::run(cfg);
  EXPECT_TRUE(r.ok) << r.failure << "\nreplay: " << cfg.failureScript;
  EXPECT_GE(r.eventsByScreen.count(screen) ? r.eventsByScreen.at(screen) : 0, cfg.eventsPerScreen);
  std::printf("monkey %s %dx%d seed %u: %ld events, %ld launches\n", screen.c_str(), cfg.width,
              cfg.height, cfg.seed, r.events, long(r.launches));
}

INSTANTIATE_TEST_SUITE_P(BuiltScreens, MonkeyScreen, testing::ValuesIn(monkey::builtScreens()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// The long run: all screens in turn, events per second and memory at start and end.
TEST(MonkeySoak, Soak) {
  const long total = envLong("TINDALO_SOAK_EVENTS", 0);
  if (total <= 0) GTEST_SKIP() << "set TINDALO_SOAK_EVENTS (scripts/soak)";
  const std::vector<std::string> screens = monkey::builtScreens();
  monkey::Config cfg;
  cfg.seed = uint32_t(envLong("TINDALO_MONKEY_SEED", 7));
  cfg.failureScript = failurePath("soak", cfg.seed);
  // Rounds over all screens, so memory is measured across many scene changes.
  const long perRound = 500;
  long done = 0, rounds = 0;
  const long startRss = monkey::residentBytes();
  long afterFirstRound = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (done < total) {
    cfg.eventsPerScreen =
        std::min<long>(perRound, (total - done + long(screens.size()) - 1) / long(screens.size()));
    const monkey::Result r = monkey::run(cfg);
    ASSERT_TRUE(r.ok) << r.failure << "\nreplay: " << cfg.failureScript;
    done += r.events;
    if (++rounds == 1) afterFirstRound = monkey::residentBytes();
    cfg.seed += 1;
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long endRss = monkey::residentBytes();
  std::printf("soak: %ld events in %.1f s (%.0f events/s), %ld rounds\n", done, secs, done / secs,
              rounds);
  std::printf(
      "soak: resident memory %.1f MB at start, %.1f MB after the first round, %.1f MB "
      "at the end\n",
      startRss / 1048576.0, afterFirstRound / 1048576.0, endRss / 1048576.0);
  // Flat: what the first round warmed up (caches, fonts) may stay; nothing may keep growing.
  EXPECT_LT(endRss - afterFirstRound, 64L << 20);
}

}  // namespace
