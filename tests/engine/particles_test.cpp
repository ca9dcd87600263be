// Particle systems and skeleton animations: loading from the fixtures, behaviour over time
// (stepped through the headless harness), and what broken files do.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "engine/particle_config.h"
#include "engine/particle_system.h"
#include "engine/plist.h"
#include "engine/random.h"
#include "engine/skeleton_animation.h"
#include "engine/skeleton_data.h"
#include "engine/texture.h"
#include "tests/harness/harness.h"

namespace {

std::string fixtures() {
  const char* f = std::getenv("TINDALO_FIXTURES");
  return f ? f : "tests/fixtures";
}

std::string slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

void writePng(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(s);
}

int warningsMentioning(const std::string& text) {
  int n = 0;
  for (const std::string& w : harness::warnings())
    if (w.find(text) != std::string::npos) ++n;
  return n;
}

std::string particlePlist(const std::string& extraEntries) {
  return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
         "<key>maxParticles</key><integer>50</integer>"
         "<key>particleLifespan</key><real>1</real>"
         "<key>emissionRate</key><real>30</real>"
         "<key>startParticleSize</key><real>6</real>" +
         extraEntries + "</dict></plist>\n";
}

class ParticlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = slash(session_.writablePath());
    eng::FileUtils& fu = eng::FileUtils::instance();
    fu.addSearchPath(fixtures() + "/particles");
    fu.addSearchPath(fixtures() + "/skeleton");
    fu.addSearchPath(dir_);
    writePng(dir_ + "fixture_dot.png", 8, 8);
    writePng(dir_ + "Fixture Unicorn.png", 64, 96);
    scene_ = eng::Scene::create();
    session_.run(scene_);
    harness::clearWarnings();
  }

  // A file in this test's own folder, found through the search paths.
  std::string write(const std::string& name, const std::string& content) {
    EXPECT_TRUE(eng::FileUtils::writeFileAtomically(dir_ + name, content));
    return name;
  }

  // Added to the scene and stepped once, so that its updates are running.
  template <class T>
  T* place(T* node, eng::Vec2 at = {100, 100}) {
    node->setPosition(at);
    scene_->addChild(node);
    session_.frames(1);
    return node;
  }

  harness::Session session_;
  eng::Scene* scene_ = nullptr;
  std::string dir_;
};

// ---------------------------------------------------------------- particles: loading

TEST_F(ParticlesTest, LoadsGravityAndRadiusDescriptionsWithTheirPictures) {
  struct Case {
    const char* file;
    eng::ParticleConfig::Emitter emitter;
    float duration;
    eng::ParticleSystem::PositionType position;
    const char* picture;
    int pictureSize;
  } cases[] = {
      // A named picture found through the search paths.
      {"gravity.plist", eng::ParticleConfig::Emitter::Gravity, 0.25f,
       eng::ParticleSystem::PositionType::Free, "fixture_dot.png", 8},
      // Its named picture does not exist; the embedded (gzip + base64) one is used.
      {"radius.plist", eng::ParticleConfig::Emitter::Radius, -1,
       eng::ParticleSystem::PositionType::Grouped, "radius.plist#texture", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    eng::ParticleSystem* ps = eng::ParticleSystem::create(c.file);
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(ps->isEmpty());
    ASSERT_NE(ps->getConfig(), nullptr);
    EXPECT_EQ(ps->getConfig()->emitter, c.emitter);
    EXPECT_FLOAT_EQ(ps->getDuration(), c.duration);
    EXPECT_EQ(ps->getPositionType(), c.position);
    EXPECT_EQ(ps->getConfig()->blendMode(), eng::BlendMode::Additive);
    ASSERT_NE(ps->getTexture(), nullptr);
    EXPECT_FALSE(ps->getTexture()->isPlaceholder());
    EXPECT_EQ(ps->getTexture()->name().substr(ps->getTexture()->name().rfind('/') + 1), c.picture);
    EXPECT_EQ(ps->getTexture()->width(), c.pictureSize);
  }
  EXPECT_TRUE(harness::warnings().empty());
}

TEST_F(ParticlesTest, MissingDescriptionGivesAnEmptySystemAndOneWarning) {
  for (int i = 0; i < 3; ++i) {
    eng::ParticleSystem* ps = eng::ParticleSystem::create("no_such_effect.plist");
    ASSERT_NE(ps, nullptr);  // callers add it without checking
    EXPECT_TRUE(ps->isEmpty());
    place(ps);
    session_.seconds(0.2);
    EXPECT_EQ(ps->getParticleCount(), 0u);
  }
  EXPECT_EQ(warningsMentioning("no_such_effect.plist"), 1);
}

TEST_F(ParticlesTest, CorruptDescriptionsGiveAnEmptySystemAndAWarning) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<array>";
  const std::string whole = *eng::FileUtils::readFile(fixtures() + "/particles/gravity.plist");
  const std::vector<std::string> contents = {
      "",
      "this is not XML at all",
      "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR",
      whole.substr(0, whole.size() / 2),                      // cut off mid-file
      "<plist><array><integer>1</integer></array></plist>",   // root is not a dictionary
      "<plist><dict><key>maxParticles</key></dict></plist>",  // key without value
      "<plist><dict><key>maxParticles</key><string>lots</string></dict></plist>",
      "<plist><dict><key>maxParticles</key><integer>5</integer><bogus/></dict></plist>",
      "<plist><dict><key>maxParticles</key><real>1e999x</real></dict></plist>",
      "<plist>" + deep + "</plist>",
  };
  for (size_t i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string name = write("corrupt_" + std::to_string(i) + ".plist", contents[i]);
    eng::ParticleSystem* ps = eng::ParticleSystem::create(name);
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->isEmpty());
    EXPECT_EQ(warningsMentioning(name), 1);
  }
}

TEST_F(ParticlesTest, UndecodableEmbeddedPictureWarnsButKeepsTheEffect) {
  const std::vector<std::pair<std::string, std::string>> pictures = {
      {"gzip_junk", "H4sIAAAAAAAAA2JkYGBgAAAAAP//"},  // gzip header, then no valid stream
      {"not_base64", "this is *not* base64!"},        // bytes outside the alphabet
      {"not_a_picture", "aGVsbG8gd29ybGQ="},          // "hello world"
  };
  for (const auto& [label, data] : pictures) {
    SCOPED_TRACE(label);
    const std::string name =
        write(label + ".plist",
              particlePlist("<key>textureImageData</key><string>" + data + "</string>"));
    eng::ParticleSystem* ps = place(eng::ParticleSystem::create(name));
    EXPECT_FALSE(ps->isEmpty());
    ASSERT_NE(ps->getTexture(), nullptr);  // a plain dot instead of the picture
    EXPECT_EQ(warningsMentioning(name), 1);
    session_.seconds(0.2);
    EXPECT_GT(ps->getParticleCount(), 0u);
  }
}

// ---------------------------------------------------------------- particles: behaviour

TEST_F(ParticlesTest, GravityAndRadiusModesMoveParticlesTheirOwnWay) {
  // Straight down from rest: no speed, no spread, only gravity.
  const std::string falling =
      write("falling.plist", particlePlist("<key>gravityy</key><real>-100</real>"
                                           "<key>speed</key><real>0</real>"));
  eng::ParticleSystem* down = place(eng::ParticleSystem::create(falling));
  eng::ParticleSystem* round = place(eng::ParticleSystem::create("radius.plist"));
  session_.seconds(0.4);
  ASSERT_GT(down->getParticleCount(), 3u);
  for (const auto& p : down->getParticles()) {
    EXPECT_FLOAT_EQ(p.pos.x, 0);
    EXPECT_LE(p.pos.y, 0);
  }
  EXPECT_TRUE(std::any_of(down->getParticles().begin(), down->getParticles().end(),
                          [](const auto& p) { return p.pos.y < -1; }));

  // Radius mode: every particle is between the end radius (10) and the start radius (50),
  // and the radius shrinks with age.
  ASSERT_GT(round->getParticleCount(), 3u);
  bool shrunk = false;
  for (const auto& p : round->getParticles()) {
    EXPECT_LE(p.pos.length(), 50.01f);
    EXPECT_GE(p.pos.length(), 9.99f);
    shrunk |= p.pos.length() < 45;
  }
  EXPECT_TRUE(shrunk);
}

TEST_F(ParticlesTest, StopEndsEmissionAndLiveParticlesFinish) {
  eng::ParticleSystem* ps = place(eng::ParticleSystem::create("radius.plist"));  // endless
  session_.seconds(0.3);
  size_t live = ps->getParticleCount();
  ASSERT_GT(live, 0u);
  ps->stop();
  EXPECT_FALSE(ps->isActive());
  for (int i = 0; i < 20; ++i) {  // 1/3 s: less than a particle's life of 0.5 s
    session_.frames(1);
    EXPECT_LE(ps->getParticleCount(), live);
    live = ps->getParticleCount();
  }
  EXPECT_GT(live, 0u);  // the youngest are still flying
  session_.seconds(0.3);
  EXPECT_EQ(ps->getParticleCount(), 0u);
  EXPECT_TRUE(ps->isFinished());
  EXPECT_EQ(ps->getParent(), scene_);  // not marked: it stays for a restart

  ps->start();
  session_.seconds(0.1);
  EXPECT_TRUE(ps->isActive());
  EXPECT_GT(ps->getParticleCount(), 0u);
}

TEST_F(ParticlesTest, FinishedSystemRemovesItselfOnlyWhenMarked) {
  // gravity.plist emits for 0.25 s; its particles live 0.5 s.
  eng::ParticleSystem* kept = place(eng::ParticleSystem::create("gravity.plist"));
  eng::ParticleSystem* burst = place(eng::ParticleSystem::create("gravity.plist"));
  burst->setAutoRemoveOnFinish(true);
  const long before = harness::liveNodes();
  session_.seconds(0.5);
  EXPECT_FALSE(burst->isActive());
  EXPECT_GT(burst->getParticleCount(), 0u);
  EXPECT_EQ(scene_->getChildrenCount(), 2u);  // emission over, particles alive: stays

  session_.seconds(0.5);
  EXPECT_EQ(scene_->getChildrenCount(), 1u);
  EXPECT_EQ(scene_->getChildren()[0], kept);
  EXPECT_EQ(harness::liveNodes(), before - 1);  // freed, not just detached
  EXPECT_TRUE(kept->isFinished());

  // A duration set from outside holds over the description's; an empty system that is
  // marked goes at once.
  eng::ParticleSystem* longer = place(eng::ParticleSystem::create("gravity.plist"));
  longer->setDuration(1);
  longer->setAutoRemoveOnFinish(true);
  session_.seconds(0.9);
  EXPECT_TRUE(longer->isActive());
  eng::ParticleSystem* empty = eng::ParticleSystem::create("also_missing.plist");
  empty->setAutoRemoveOnFinish(true);
  place(empty);
  session_.frames(2);
  EXPECT_EQ(scene_->getChildrenCount(), 2u);  // kept and longer
}

TEST_F(ParticlesTest, ParticlesLeaveTheSharedGeneratorAlone) {
  eng::seedRandom(1234);
  const std::mt19937 shared = eng::randomEngine();
  const std::mt19937 art = eng::artRandomEngine();
  place(eng::ParticleSystem::create("radius.plist"));
  place(eng::ParticleSystem::create("gravity.plist"));
  session_.seconds(1);
  EXPECT_TRUE(eng::randomEngine() == shared);
  EXPECT_FALSE(eng::artRandomEngine() == art);  // the particles did draw numbers
}

TEST_F(ParticlesTest, PositionTypeDecidesWhetherParticlesFollowTheEmitter) {
  // Still white dots: no speed, no spread, no gravity; only the position type differs.
  auto make = [&](const char* name, int type) {
    return eng::ParticleSystem::create(
        write(name, particlePlist("<key>speed</key><real>0</real><key>positionType</key><integer>" +
                                  std::to_string(type) + "</integer>")));
  };
  eng::Node* holder = eng::Node::create();
  scene_->addChild(holder);
  eng::ParticleSystem* free = place(make("still_free.plist", 0), {100, 100});
  eng::ParticleSystem* grouped = place(make("still_grouped.plist", 2), {100, 400});
  eng::ParticleSystem* relative = make("still_relative.plist", 1);
  relative->setPosition(100, 700);
  holder->addChild(relative);
  session_.seconds(0.2);
  for (eng::ParticleSystem* ps : {free, grouped, relative}) {
    ASSERT_GT(ps->getParticleCount(), 0u);
    ps->stop();  // no new particles at the new places
    ps->setPositionX(400);
  }
  session_.frames(1);
  const int h = 960;
  auto lit = [&](int x, int y) { return (session_.pixel(x, h - y) >> 24) > 128; };
  EXPECT_TRUE(lit(100, 100));  // free: left behind
  EXPECT_FALSE(lit(400, 100));
  EXPECT_FALSE(lit(100, 400));  // grouped: went along
  EXPECT_TRUE(lit(400, 400));
  EXPECT_TRUE(lit(100, 700));  // relative: stays in its parent's space...
  EXPECT_FALSE(lit(400, 700));
  holder->setPositionY(-100);  // ...so it follows the parent
  session_.frames(1);
  EXPECT_TRUE(lit(100, 600));
  EXPECT_FALSE(lit(100, 700));
}

// ---------------------------------------------------------------- skeletons

constexpr const char* kJson = "Fixture Unicorn.json";
constexpr const char* kAtlas = "Fixture Unicorn.atlas";

float boneX(eng::SkeletonAnimation* s, const char* bone) { return s->findBonePose(bone)->x; }
float boneRotation(eng::SkeletonAnimation* s, const char* bone) {
  return s->findBonePose(bone)->rotation;
}

TEST_F(ParticlesTest, SkeletonLoadsBonesSlotsSkinAndAtlas) {
  eng::SkeletonAnimation* s = eng::SkeletonAnimation::createWithJsonFile(kJson, kAtlas);
  ASSERT_NE(s, nullptr);
  ASSERT_FALSE(s->isEmpty());
  const eng::SkeletonData& d = *s->getData();
  EXPECT_EQ(d.bones.size(), 3u);
  ASSERT_EQ(d.slots.size(), 3u);
  EXPECT_EQ(d.slots[2].blend, eng::BlendMode::Additive);
  EXPECT_EQ(d.animations.size(), 3u);
  EXPECT_FLOAT_EQ(d.findAnimation("walk")->duration, 1);
  EXPECT_EQ(s->getSlotAttachment("eyes"), "eyes-open");
  EXPECT_EQ(s->getCurrentAnimation(), "");
  EXPECT_TRUE(d.missingRegions.empty());

  // Page pixels of the corners (bottom-left, bottom-right, top-right, top-left): upright,
  // and turned a quarter counter-clockwise on the page.
  struct Corners {
    const char* attachment;
    eng::Vec2 uv[4];
  } expected[] = {
      {"body", {{0, 60}, {40, 60}, {40, 0}, {0, 0}}},
      {"head", {{30, 92}, {30, 62}, {0, 62}, {0, 92}}},
  };
  for (const Corners& c : expected) {
    SCOPED_TRACE(c.attachment);
    const int slot = c.attachment == std::string("body") ? 0 : 1;
    const int a = d.findAttachment(slot, c.attachment);
    ASSERT_GE(a, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(d.attachments[size_t(a)].uvs[k], c.uv[k]) << k;
  }
  EXPECT_TRUE(harness::warnings().empty());
}

TEST_F(ParticlesTest, SkeletonBoundingBoxIsTheSetupPoseUnderTheNodeTransform) {
  // Setup pose in skeleton space: body -20..20 x 20..80, head -15..15 x 85..115.
  eng::SkeletonAnimation* s = eng::SkeletonAnimation::createWithJsonFile(kJson, kAtlas);
  place(s, {100, 200});
  s->setScale(2);
  EXPECT_EQ(s->getBoundingBox(), eng::Rect(60, 240, 80, 190));
  EXPECT_TRUE(s->getBoundingBox().containsPoint({60, 240}));  // an edge is inside
  EXPECT_FALSE(s->getBoundingBox().containsPoint({100, 239}));

  s->setAnimation(0, "walk", true);  // the box stays that of the setup pose
  session_.seconds(0.5);
  EXPECT_EQ(s->getBoundingBox(), eng::Rect(60, 240, 80, 190));

  s->setScale(0);
  EXPECT_TRUE(s->getBoundingBox().isEmpty());
  EXPECT_FALSE(s->getBoundingBox().containsPoint({100, 200}));

  // A skeleton created at scale 0.5 has a box half the size around the same origin.
  eng::SkeletonAnimation* half = eng::SkeletonAnimation::createWithJsonFile(kJson, kAtlas, 0.5f);
  EXPECT_EQ(half->getBoundingBox(), eng::Rect(-10, 10, 20, 47.5f));
}

TEST_F(ParticlesTest, LoopedAnimationWrapsAndOnceOnlyHoldsItsLastPose) {
  eng::SkeletonAnimation* loop = place(eng::SkeletonAnimation::createWithJsonFile(kJson, kAtlas));
  eng::SkeletonAnimation* once = place(eng::SkeletonAnimation::createWithJsonFile(kJson, kAtlas));
  loop->setAnimation(0, "walk", true);
  once->setAnimation(0, "nod", false);
  session_.seconds(0.25);
  EXPECT_NEAR(boneX(loop, "body"), 5, 1e-3);
  EXPECT_NEAR(boneRotation(loop, "head"), 22.5, 1e-3);
  EXPECT_NEAR(boneRotation(once, "head"), 15, 1e-3);
  EXPECT_FLOAT_EQ(once->findBonePose("head")->scaleX, 1);  // stepped key: held until 0.5

  session_.seconds(1);  // walk at 1.25 = 0.25 into its second loop
  EXPECT_NEAR(boneX(loop, "body"), 5, 1e-3);
  EXPECT_NEAR(boneRotation(loop, "head"), 22.5, 1e-3);
  EXPECT_NEAR(boneRotation(once, "head"), 30, 1e-4);
  EXPECT_FLOAT_EQ(once->findBonePose("head")->scaleX, 2);
  EXPECT_FLOAT_EQ(once->findBonePose("head")->scaleY, 0.5f);
  EXPECT_EQ(once->getCurrentAnimation(), "nod");
  session_.seconds(3);
  EXPECT_NEAR(boneRotation(once, "head"), 30, 1e-4);
  EXPECT_EQ(loop->getCurrentAnimation(0), "walk");
  EXPECT_EQ(loop->getCurrentAnimation(1), "");
}

TEST_F(ParticlesTest, SlotAttachmentTimelineSwitchesPictures) {
  eng::SkeletonAnimation* s = place(eng::SkeletonAnimation::createWithJsonFile(kJson, kAtlas));
  s->setAnimation(0, "blink", false);
  EXPECT_EQ(s->getSlotAttachment("eyes"), "eyes-closed");
  session_.seconds(0.1);
  EXPECT_EQ(s->getSlotAttachment("eyes"), "eyes-closed");
  session_.seconds(0.2);
  EXPECT_EQ(s->getSlotAttachment("eyes"), "eyes-open");
  s->clearTracks();
  EXPECT_EQ(s->getCurrentAnimation(), "");
  EXPECT_EQ(s->getSlotAttachment("eyes"), "eyes-open");
}

TEST_F(ParticlesTest, QueuedAnimationsFollowInTurn) {
  eng::SkeletonAnimation* s = place(eng::SkeletonAnimation::createWithJsonFile(kJson, kAtlas));
  // After a once-only animation: when it ends, the overshoot carried over.
  s->setAnimation(0, "nod", false);
  s->addAnimation(0, "walk", true);
  session_.seconds(0.25);
  EXPECT_EQ(s->getCurrentAnimation(), "nod");
  session_.seconds(0.5);
  EXPECT_EQ(s->getCurrentAnimation(), "walk");
  EXPECT_NEAR(boneX(s, "body"), 5, 1e-3);
  EXPECT_NEAR(boneRotation(s, "head"), 22.5, 1e-3);  // walk's own value, not nod's 30

  // After a looped one: at the end of the loop it is in.
  s->setAnimation(0, "walk", true);
  session_.seconds(0.4);
  s->addAnimation(0, "nod", false);
  session_.seconds(0.5);
  EXPECT_EQ(s->getCurrentAnimation(), "walk");
  session_.seconds(0.15);
  EXPECT_EQ(s->getCurrentAnimation(), "nod");

  // A positive delay counts from the start of the entry before it; an unknown name in the
  // queue warns and gives the rest pose when its turn comes.
  s->setAnimation(0, "walk", true);
  s->addAnimation(0, "nod", false, 0.3f);
  s->addAnimation(0, "no such move", false);
  session_.seconds(0.25);
  EXPECT_EQ(s->getCurrentAnimation(), "walk");
  session_.seconds(0.1);
  EXPECT_EQ(s->getCurrentAnimation(), "nod");
  EXPECT_EQ(warningsMentioning("no such move"), 1);
  session_.seconds(0.5);
  EXPECT_EQ(s->getCurrentAnimation(), "");
  EXPECT_FLOAT_EQ(boneRotation(s, "head"), 0);

  // An empty track: the delay holds the start back.
  s->addAnimation(2, "walk", false, 0.5f);
  EXPECT_EQ(s->getCurrentAnimation(2), "walk");
  session_.seconds(0.25);
  EXPECT_FLOAT_EQ(boneX(s, "body"), 0);
  session_.seconds(0.5);
  EXPECT_NEAR(boneX(s, "body"), 5, 1e-3);
}

TEST_F(ParticlesTest, UnknownAnimationNameWarnsAndGivesTheRestPose) {
  eng::SkeletonAnimation* s = place(eng::SkeletonAnimation::createWithJsonFile(kJson, kAtlas));
  s->setAnimation(0, "walk", true);
  session_.seconds(0.25);
  ASSERT_NEAR(boneX(s, "body"), 5, 1e-3);
  s->setAnimation(0, "Walk", true);  // names are exact
  EXPECT_EQ(warningsMentioning("\"Walk\""), 1);
  EXPECT_EQ(s->getCurrentAnimation(), "");
  EXPECT_FLOAT_EQ(boneX(s, "body"), 0);
  session_.seconds(0.5);
  EXPECT_FLOAT_EQ(boneX(s, "body"), 0);
  EXPECT_FLOAT_EQ(boneRotation(s, "head"), 0);
  EXPECT_FALSE(s->hasAnimation("Walk"));
}

TEST_F(ParticlesTest, SkeletonFileNamesAreExact) {
  const std::vector<std::pair<std::string, std::string>> wrong = {
      {"fixture unicorn.json", kAtlas},   // case
      {"FixtureUnicorn.json", kAtlas},    // the space
      {"Fixture Unicorn.json ", kAtlas},  // a trailing space
      {kJson, "Fixture Unicorn.Atlas"},
  };
  for (const auto& [json, atlas] : wrong) {
    SCOPED_TRACE(json + " / " + atlas);
    eng::SkeletonAnimation* s = eng::SkeletonAnimation::createWithJsonFile(json, atlas);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isEmpty());
  }
  EXPECT_EQ(harness::warnings().size(), wrong.size());
  EXPECT_FALSE(eng::SkeletonAnimation::createWithJsonFile(kJson, kAtlas)->isEmpty());
}

TEST_F(ParticlesTest, CorruptSkeletonOrAtlasGivesAnEmptyNodeAndOneWarning) {
  const std::string goodJson = *eng::FileUtils::readFile(fixtures() + "/skeleton/" + kJson);
  const std::string goodAtlas = *eng::FileUtils::readFile(fixtures() + "/skeleton/" + kAtlas);
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += '[';
  struct Case {
    const char* label;
    std::string json, atlas;
    bool atlasIsBad;
  } cases[] = {
      {"json garbage", "{\"bones\": [", goodAtlas, false},
      {"json empty", "", goodAtlas, false},
      {"json root array", "[1, 2, 3]", goodAtlas, false},
      {"json deep", deep, goodAtlas, false},
      {"json bone type", "{\"bones\":[{\"name\":\"root\",\"x\":\"far\"}]}", goodAtlas, false},
      {"json late parent",
       "{\"bones\":[{\"name\":\"root\"},{\"name\":\"a\",\"parent\":\"b\"},"
       "{\"name\":\"b\",\"parent\":\"root\"}]}",
       goodAtlas, false},
      {"json slot bone",
       "{\"bones\":[{\"name\":\"root\"}],\"slots\":[{\"name\":\"s\",\"bone\":\"x\"}]}", goodAtlas,
       false},
      {"json cut", goodJson.substr(0, goodJson.size() / 2), goodAtlas, false},
      {"atlas empty", goodJson, "", true},
      {"atlas garbage", goodJson, "hello\nworld\n", true},
      {"atlas bad xy", goodJson, "\np.png\nbody\n  xy: a, b\n  size: 4, 4\n", true},
      {"atlas no size", goodJson, "\np.png\nbody\n  xy: 1, 1\n", true},
      {"atlas nul", goodJson, std::string("\np.png\nbo") + '\0' + "dy\n  size: 4, 4\n", true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string json = write("bad" + std::to_string(i) + ".json", c.json);
    const std::string atlas = write("bad" + std::to_string(i) + ".atlas", c.atlas);
    ++i;
    harness::clearWarnings();
    eng::SkeletonAnimation* s = eng::SkeletonAnimation::createWithJsonFile(json, atlas);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_TRUE(s->getBoundingBox().isEmpty());
    ASSERT_EQ(harness::warnings().size(), 1u);
    EXPECT_NE(harness::warnings()[0].find(c.atlasIsBad ? atlas : json), std::string::npos)
        << harness::warnings()[0];
    // The empty node still behaves.
    place(s);
    s->setAnimation(0, "walk", true);
    session_.frames(2);
    EXPECT_EQ(s->getCurrentAnimation(), "");
  }
}

TEST_F(ParticlesTest, ParsersAcceptBothFileGenerations) {
  // The newer atlas lines: bounds, offsets, rotate in degrees, no indentation.
  eng::Atlas atlas;
  std::string error;
  ASSERT_TRUE(
      eng::parseAtlas("page.png\nsize:64,64\nfilter:Linear,Linear\nhead\nbounds:2,4,10,20\n"
                      "offsets:1,2,12,24\nrotate:90\n\npage2.png\nsize: 8, 8\ndot\n"
                      "bounds: 0, 0, 8, 8\n",
                      atlas, error))
      << error;
  ASSERT_EQ(atlas.pages.size(), 2u);
  const eng::AtlasRegion* head = atlas.find("head");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->page, 0);
  EXPECT_TRUE(head->rotated);
  EXPECT_EQ(head->width, 10);
  EXPECT_EQ(head->origHeight, 24);
  EXPECT_EQ(head->offsetY, 2);
  EXPECT_EQ(atlas.find("dot")->page, 1);
  EXPECT_EQ(atlas.find("dot")->origWidth, 8);  // no offsets: the original is the packed size

  // The older skin layout (an object keyed by skin name), rotations keyed "value", and an
  // attachment whose picture the atlas lacks: kept for the box, not drawn.
  const char* json =
      "{\"bones\":[{\"name\":\"root\",\"rotation\":90}],"
      "\"slots\":[{\"name\":\"a\",\"bone\":\"root\",\"attachment\":\"head\"},"
      "{\"name\":\"b\",\"bone\":\"root\",\"attachment\":\"ghost\"}],"
      "\"skins\":{\"default\":{\"a\":{\"head\":{\"width\":12,\"height\":24}},"
      "\"b\":{\"ghost\":{\"width\":2,\"height\":2}}}},"
      "\"animations\":{\"spin\":{\"bones\":{\"root\":{\"rotate\":[{\"value\":0},"
      "{\"time\":2,\"value\":350}]}}}}}";
  eng::SkeletonData sk;
  ASSERT_TRUE(eng::parseSkeletonJson(json, atlas, 1, sk, error)) << error;
  EXPECT_EQ(sk.attachments[0].region, 0);
  EXPECT_EQ(sk.attachments[1].region, -1);
  EXPECT_EQ(sk.missingRegions, std::vector<std::string>{"ghost"});
  // The 12 x 24 original less its stripped borders is 10 x 20; the bone's quarter turn
  // lays it 20 wide and 10 high.
  EXPECT_NEAR(sk.setupBounds.size.width, 20, 1e-4);
  EXPECT_NEAR(sk.setupBounds.size.height, 10, 1e-4);
  // 0 to 350 degrees is the short way round: -10 over two seconds.
  auto pose = sk.setupPose();
  std::vector<int> slots(sk.slots.size());
  sk.apply(*sk.findAnimation("spin"), 1, pose, slots);
  EXPECT_NEAR(pose[0].rotation, 85, 1e-4);
}

}  // namespace
