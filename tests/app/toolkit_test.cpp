// The shared toolkit: node, action, sound, settings, random and particle helpers, the Hint
// and Particle layers, and the five mended faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "app/GameApplication.h"
#include "app/game_layer.h"
#include "app/globals.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/particle_system.h"
#include "engine/random.h"
#include "engine/user_default.h"
#include "tests/harness/harness.h"
#include "toolkit/Hint.h"
#include "toolkit/Particle.h"
#include "toolkit/action_helpers.h"
#include "toolkit/node_helpers.h"
#include "toolkit/setting_penal.h"

namespace {

using eng::Vec2;

// A headless session whose bare asset names resolve through the game's folders.
class Session : public harness::Session {
 public:
  // The harness base is built before this body runs, so the folders are added to a session that
  // already exists. Tests that count random outcomes pass a seed of their own, so their numbers
  // stay the same from run to run.
  explicit Session(int w = 540, int h = 960, uint32_t seed = 1) : harness::Session(w, h, seed) {
    appendAssetFolders();
  }
};

// A scene holding one layer of each toolkit kind, run by the session.
struct Stage {
  // These are plain pointers that own nothing: the nodes are held as children in the scene's tree,
  // so they are good for as long as that scene lives.
  eng::Scene* scene = nullptr;
  eng::Layer* layer = nullptr;
  setting_penal* sound = nullptr;
  Particle* particle = nullptr;
  Hint* hint = nullptr;
};

// The tree is put together before the session runs the scene. The toolkit layers hang below
// st.layer, not beside it, so effects added to st.layer and effects added to st.particle sit in
// two separate child lists.
Stage makeStage(harness::Session& s) {
  Stage st;
  st.scene = eng::Scene::create();
  st.layer = eng::Layer::create();
  st.sound = setting_penal::create();
  st.particle = Particle::create();
  st.hint = Hint::create();
  st.scene->addChild(st.layer);
  st.layer->addChild(st.sound, 100);
  st.layer->addChild(st.particle, 100);
  st.layer->addChild(st.hint, 90);
  s.run(st.scene);
  return st;
}

// Looks an effect up by its id and gives null for an id that was not recorded, so check the id
// before following the result. The pointer leads into the recorder's own list; the checks below
// look it up again after each step instead of keeping it.
const eng::RecordingAudioBackend::Played* played(harness::Session& s, unsigned id) {
  for (const auto& p : s.audio().effects)
    if (p.id == id) return &p;
  return nullptr;
}

// Looks at direct children only, in child order, and matches any part of the file name. A folder
// or suffix in the name therefore does not matter, but a system added deeper in the tree is not
// found.
std::vector<eng::ParticleSystem*> systemsNamed(eng::Node* parent, const std::string& part) {
  std::vector<eng::ParticleSystem*> out;
  for (eng::Node* c : parent->getChildren())
    if (auto* ps = dynamic_cast<eng::ParticleSystem*>(c))
      if (ps->getFileName().find(part) != std::string::npos) out.push_back(ps);
  return out;
}

// Searching backwards from position 0 can match only at the very start, so this counts names that
// begin with the prefix, whatever their suffix.
long countOf(const std::vector<std::string>& names, const std::string& prefix) {
  return std::count_if(names.begin(), names.end(),
                       [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
}

// A game-layer screen as every game builds it, for the scene-change case.
class PlainScreen : public GameLayer {
 public:
  // The level global is set before initGameLayer runs, and input is switched on only once that has
  // succeeded. A failed base init is passed on as false.
  bool init() override {
    whichMainLevelSelected = 3;
    if (!initGameLayer()) return false;
    enableGameInput();
    return true;
  }
};

// A null scene gives null instead of a search, so callers can assert on the result alone.
PlainScreen* screenOf(eng::Scene* scene) {
  return scene ? harness::findFirst<PlainScreen>(scene) : nullptr;
}

// ---- the five mended faults: each check fails on the behaviour as first described ----

void timedStopStopsItsOwnEffect(harness::Session& s) {
  Stage st = makeStage(s);
  st.sound->PlaySound("button_tap_5.mp3", 2.0f);
  // The id is copied at once because the next PlaySound overwrites the global.
  const unsigned timed = soundId;
  ASSERT_NE(timed, 0u);
  st.sound->PlaySound("tool_come.mp3", true);  // a later effect takes soundId
  const unsigned loop = soundId;
  ASSERT_NE(loop, timed);
  // 1.9 s and then 0.2 s more give one look just before the 2 s limit and one at 2.1 s, just after
  // it.
  s.seconds(1.9);
  EXPECT_FALSE(played(s, timed)->stopped);
  EXPECT_TRUE(st.sound->isBusy());
  s.seconds(0.2);
  EXPECT_TRUE(played(s, timed)->stopped);
  EXPECT_FALSE(played(s, loop)->stopped);
  EXPECT_FALSE(st.sound->isBusy());
  // Ending the timed sound must leave the global alone, as it still names the running loop.
  EXPECT_EQ(soundId, loop);
}

// Places 1 to 5 ask for five different numbers from 1..3. The call has to return all the same,
// keep every value in range and leave element 0 at -7. The session parameter is there to match the
// table's function type.
void tooNarrowRangeFillsWithRepeats(harness::Session&) {
  // The warning list is shared, so it is emptied first; the count of 1 at the end then belongs to
  // this one call.
  harness::clearWarnings();
  int values[6] = {-7, 0, 0, 0, 0, 0};
  generateRandomArrayInt(values, 1, 5, 1, 3, false);  // five different from three: impossible
  for (int i = 1; i <= 5; ++i) {
    EXPECT_GE(values[i], 1);
    EXPECT_LE(values[i], 3);
  }
  EXPECT_EQ(values[0], -7);
  EXPECT_EQ(harness::warnings().size(), 1u);
}

// A zero width, a zero height and both together are tried apart, since a division by either side
// would give no usable scale.
void emptySizeScalesByOne(harness::Session&) {
  EXPECT_EQ(getScaleFacter(eng::Size(768, 1366), eng::Size(0, 200)), 1.f);
  EXPECT_EQ(getScaleFacter(eng::Size(768, 1366), eng::Size(100, 0)), 1.f);
  EXPECT_EQ(getScaleFacter(eng::Size(768, 1366), eng::Size(0, 0)), 1.f);
}

// Both requests are made before the first delay ends, so the layer's remembered point already
// holds (600, 900) when the first burst appears. Each burst must carry its own point from the
// moment it was asked for.
void delayedBurstsKeepTheirPoints(harness::Session& s) {
  Stage st = makeStage(s);
  st.particle->showParticle({100, 200}, false, 1);
  st.particle->showParticle({600, 900}, false, 1);
  EXPECT_EQ(st.particle->rememberedPoint(), Vec2(600, 900));
  // 1.05 s is just past the 1 s delay of both bursts.
  s.seconds(1.05);
  std::vector<eng::ParticleSystem*> bursts = systemsNamed(st.particle, "EventCompleteParticle");
  ASSERT_EQ(bursts.size(), 2u);
  // A set makes the order of the bursts irrelevant, and two bursts at one point would shrink it to
  // a single entry and fail the comparison.
  std::set<std::pair<float, float>> at;
  for (auto* b : bursts) at.insert({b->getPosition().x, b->getPosition().y});
  EXPECT_EQ(at, (std::set<std::pair<float, float>>{{100, 200}, {600, 900}}));
}

// Three sounds are running when the screen changes: music, a loop and a one-shot. Only the loop
// belongs to the leaving screen in a way that must end with it.
void loopingEffectsDieWithTheirScreen(harness::Session& s) {
  eng::AudioEngine& audio = eng::AudioEngine::instance();
  audio.playBackgroundMusic("TindaloBgm.mp3", true);
  s.run(createGameScene<PlainScreen>("First"));
  PlainScreen* first = screenOf(s.scene());
  ASSERT_NE(first, nullptr);
  first->sound()->PlaySound("tool_come.mp3", true);
  // The loop's id is read before anything else plays, so that it can be told from the one-shot
  // started next.
  const unsigned loop = soundId;
  const unsigned oneShot = audio.playEffect("button_tap_5.mp3");
  ASSERT_NE(loop, 0u);
  ASSERT_NE(oneShot, 0u);

  eng::Director::getInstance()->replaceScene(createGameScene<PlainScreen>("Second"), 0.35f);
  // Two frames are about 0.03 s of the 0.35 s fade, so the old loop has to stop as the change
  // begins, not when the fade is over.
  s.frames(2);
  EXPECT_TRUE(played(s, loop)->stopped);
  EXPECT_FALSE(played(s, oneShot)->stopped);  // a one-shot is left to finish
  EXPECT_TRUE(s.audio().musicPlaying);

  PlainScreen* second = screenOf(s.scene());
  ASSERT_NE(second, nullptr);
  // The session must already report the new screen here, while the fade still runs; otherwise the
  // second loop would be started on the old one.
  ASSERT_NE(second, first);
  second->sound()->PlaySound("tool_come.mp3", true);
  const unsigned secondLoop = soundId;
  s.seconds(1);  // the fade ends: the new screen's own loop keeps ringing
  EXPECT_FALSE(played(s, secondLoop)->stopped);
  EXPECT_TRUE(s.audio().musicPlaying);
}

// The name is shown in failure messages and the check is a plain function. The checks return void
// because gtest's ASSERT macros need that, and a failed ASSERT leaves just the one check, so the
// loop goes on to the next row.
struct MendedFault {
  const char* name;
  void (*check)(harness::Session&);
};

// Rows do not depend on each other or on their order, as the loop resets the globals and builds a
// new session for each. A new check needs only a function of this signature and a row here.
const MendedFault kMendedFaults[] = {
    {"timed PlaySound stops the effect it started", timedStopStopsItsOwnEffect},
    {"no-repeat draw from too narrow a range ends, with repeats", tooNarrowRangeFillsWithRepeats},
    {"getScaleFacter of an empty size is 1", emptySizeScalesByOne},
    {"delayed particle bursts keep their own points", delayedBurstsKeepTheirPoints},
    {"looping effects stop when their screen leaves", loopingEffectsDieWithTheirScreen},
};

TEST(MendedFaults, EachHoldsTheSoundBehaviour) {
  for (const MendedFault& f : kMendedFaults) {
    SCOPED_TRACE(f.name);
    // The globals outlive a session, so soundId and the like are cleared before the next one is
    // built.
    resetGlobals();
    Session s(540, 960, 11);
    f.check(s);
  }
}

// ---- node helpers ----

TEST(NodeHelpers, AnchorTable) {
  // Codes 0, 9 and -3 all give the centre, so a code outside the table falls back on it.
  const std::pair<int, Vec2> cases[] = {{0, {0.5f, 0.5f}}, {1, {0.5f, 0}},    {2, {0, 0}},
                                        {3, {0, 0.5f}},    {4, {0, 1}},       {5, {0.5f, 1}},
                                        {6, {1, 0}},       {7, {1, 0.5f}},    {8, {1, 0}},
                                        {9, {0.5f, 0.5f}}, {-3, {0.5f, 0.5f}}};
  Session s;
  // One node takes all the codes in turn. A code that left the point alone would show the value of
  // the case before: 9 has to bring {1, 0} back to the centre.
  eng::Node* n = eng::Node::create();
  for (auto [anchor, point] : cases) {
    SCOPED_TRACE(anchor);
    setNodeAnchorPoint(n, anchor, true);
    EXPECT_EQ(n->getAnchorPoint(), point);
  }
}

TEST(NodeHelpers, ValueCodesAndArrays) {
  Session s;
  eng::Node* n = eng::Node::create();
  // Opacity, tag and scale get three different numbers, so a code that read the wrong property
  // would fail its row.
  n->setOpacity(100);
  n->setTag(7);
  n->setScale(0.5f);
  // The codes go in fours: 0 to 3 test opacity, 4 to 7 the tag and 8 to 11 the scale, each as
  // equal, not equal, node below v, node above v. Tags are compared with v cut to a whole number,
  // so 7.9 matches tag 7, while NaN matches none. Codes 12 and -1 give false.
  const std::tuple<int, float, bool> cases[] = {
      {0, 100, true},   {0, 99, false},  {1, 99, true},    {2, 101, true},
      {3, 101, false},  {4, 7.9f, true}, {5, 7, false},    {6, 8, true},
      {7, 6.5f, true},  {8, 0.5f, true}, {9, 0.5f, false}, {10, 0.6f, true},
      {11, 0.4f, true}, {12, 0, false},  {-1, 100, false}, {4, NAN, false}};
  for (auto [code, v, want] : cases) {
    SCOPED_TRACE(testing::Message() << "code " << code << " v " << v);
    EXPECT_EQ(CheckNodeValue(n, code, v), want);
  }

  // Element 0 is never looked at: it is null here.
  eng::Node* other = eng::Node::create();
  other->setTag(7);
  eng::Node* nodes[4] = {nullptr, n, other, n};
  // A count of 3 means elements 1 to 3, so the last node of the array is included.
  EXPECT_TRUE(CheckNodeValue(nodes, 3, kTagEq, 7));
  // With a count of zero or less there is no node to disagree, so the answer is true even for a
  // tag none of them has.
  EXPECT_TRUE(CheckNodeValue(nodes, 0, kTagEq, 99));
  EXPECT_TRUE(CheckNodeValue(nodes, -2, kTagEq, 99));
  // One node that differs is enough to turn the whole answer to false.
  other->setTag(8);
  EXPECT_FALSE(CheckNodeValue(nodes, 3, kTagEq, 7));

  EXPECT_TRUE(CheckNodeValue(n, nodes[3], kSameScale));
  EXPECT_FALSE(CheckNodeValue(n, other, kSameTag));
  // An unknown code gives false even when a node is compared with itself.
  EXPECT_FALSE(CheckNodeValue(n, n, 53));
}

TEST(NodeHelpers, BoxesAndScaleFactor) {
  Session s;
  eng::Layer* layer = eng::Layer::create();
  eng::Sprite* a = createSprite(layer, "", 1, 1, {0, 0});
  a->setContentSize({100, 50});
  a->setPosition(200, 300);  // anchor centre: box 150..250 x 275..325
  // The edges belong to the box: two opposite corners are inside, and 0.01 beyond the right edge
  // is outside.
  EXPECT_TRUE(BoBx(a, {250, 325}));
  EXPECT_TRUE(BoBx(a, {150, 275}));
  EXPECT_FALSE(BoBx(a, {250.01f, 300}));
  // The action counts from the moment it is started, without a frame passing, so even the box's
  // centre is refused.
  a->runAction(eng::DelayTime::create(1));
  EXPECT_FALSE(BoBxWithRnActionZro(a, {200, 300}));

  eng::Sprite* b = createSprite(layer, "", 1, 1, 351, 300, 0, 0, "b");
  b->setContentSize({100, 50});  // 301..401: clear of a
  EXPECT_FALSE(IntersectTwoNode(a, b));
  b->setPosition(350, 300);  // 300..400 against 150..250: still apart
  EXPECT_FALSE(IntersectTwoNode(a, b));
  b->setPosition(300, 300);  // 250..350: the boxes share the edge x = 250 and meet
  EXPECT_TRUE(IntersectTwoNode(a, b));
  // The boxes still meet here, so the false below comes from the tags: both the overlap and the
  // comparison must hold.
  b->setTag(3);
  EXPECT_FALSE(IntersectTwoNodeCompare(a, b, kSameTag));
  EXPECT_TRUE(IntersectTwoNodeCompare(a, b, kTagEq));  // not a comparison code: box alone
  // At scale 0 the box has no extent, so not even the node's own position counts as a hit.
  b->setScale(0);
  EXPECT_FALSE(BoBx(b, {300, 300}));

  // 768 / 100 = 7.68 and 1366 / 200 = 6.83; the smaller ratio is taken, so the scaled size fits
  // both ways.
  EXPECT_NEAR(getScaleFacter(eng::Size(768, 1366), eng::Size(100, 200)), 6.83f, 1e-5);
  // The given size replaces the content size and is centred on the node: 200 - 20 = 180 and 300 -
  // 10 = 290.
  EXPECT_EQ(rectBounds(a, 40, 20), eng::Rect(180, 290, 40, 20));
}

TEST(NodeHelpers, CreationHonoursItsArguments) {
  Session s;
  eng::Layer* layer = eng::Layer::create();
  const size_t before = layer->getChildrenCount();
  // An empty second argument yields null and adds no child, so callers have to expect a null
  // label.
  EXPECT_EQ(createLabel(layer, "", 30, "text", {0, 0}), nullptr);
  EXPECT_EQ(layer->getChildrenCount(), before);

  // With an empty name the sprite is called after its picture, so it can still be found by name.
  eng::Sprite* named = createSprite(layer, "HandHint_1.png", 2, 3, 10, 20, 0, 0, "");
  EXPECT_EQ(named->getName(), "HandHint_1.png");
  EXPECT_EQ(named->getLocalZOrder(), 0);
  // The tag is compared with that of a fresh node, so the test does not depend on the default's
  // number.
  EXPECT_EQ(named->getTag(), eng::Node::create()->getTag());
  EXPECT_EQ(named->getScaleX(), 2);
  EXPECT_EQ(named->getScaleY(), 3);
  eng::Sprite* tagged = createSprite(layer, "HandHint_1.png", 1, 1, 0, 0, 5, 9, "hand");
  EXPECT_EQ(tagged->getName(), "hand");
  EXPECT_EQ(tagged->getLocalZOrder(), 5);
  EXPECT_EQ(tagged->getTag(), 9);
  // On an existing sprite an order of 0, a tag of -4 and an empty name mean "leave as it is", so
  // 5, 9 and "hand" all survive.
  setSpriteValues(tagged, 1, 2, 1, 1, 0, -4, "");
  EXPECT_EQ(tagged->getName(), "hand");
  EXPECT_EQ(tagged->getTag(), 9);
  EXPECT_EQ(tagged->getLocalZOrder(), 5);
}

// ---- action helpers ----

// Measured against a plain 0.5 s action started at the same moment: the jelly's three
// steps must end on the very same frame, exactly at scale 1.
TEST(ActionHelpers, JellyEndsAtOneAfterExactlyItsDuration) {
  Session s;
  Stage st = makeStage(s);
  eng::Sprite* n = createSprite(st.layer, "HandHint_1.png", 1, 1, {100, 100});
  eng::Node* reference = eng::Node::create();
  st.layer->addChild(reference);
  // The jelly is started just before the reference, in the same frame, so both get their first
  // step together.
  ActionSmartSimpleJelly(n, 0.9f, 1.1f, 0.9f, 1.1f, 0.5f, 0, 1);
  reference->runAction(eng::DelayTime::create(0.5));
  int frames = 0;
  // The limit of 100 ends the loop if the reference does not finish. Inside it, the jelly must not
  // be done before the reference is.
  while (reference->getNumberOfRunningActions() > 0 && frames < 100) {
    EXPECT_GT(n->getNumberOfRunningActions(), 0u) << "frame " << frames;
    s.frames(1);
    ++frames;
  }
  // 0.5 s is 30 steps of 1/60 s, and the frame that starts the action adds one more without moving
  // time on.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 31);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
  // The comparison is exact on purpose: a small rest would stay on the sprite and build up over
  // repeated jellies.
  EXPECT_EQ(n->getScaleX(), 1.f);
  EXPECT_EQ(n->getScaleY(), 1.f);
}

TEST(ActionHelpers, AnimateKeepsTheLastFrameAndTextureNeedsAPictureName) {
  Session s;
  Stage st = makeStage(s);
  eng::Sprite* horn = createSprite(st.layer, "CommonMobile_UniHorn_1.png", 1, 1, {100, 100});
  horn->runAction(rActionAnimate("CommonMobile_UniHorn_", 6, 0.1f, 1));
  std::vector<std::string> shown;
  // Six pictures of 0.1 s take 36 steps, so 50 frames run well past the end.
  for (int f = 0; f < 50; ++f) {
    s.frames(1);
    // A name is noted only when it differs from the last, so the list shows the order of pictures.
    // A jump back to the first picture at the end would add a seventh entry.
    if (shown.empty() || shown.back() != horn->getFileName()) shown.push_back(horn->getFileName());
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{"CommonMobile_UniHorn_1.png", "CommonMobile_UniHorn_2.png",
                                      "CommonMobile_UniHorn_3.png", "CommonMobile_UniHorn_4.png",
                                      "CommonMobile_UniHorn_5.png", "CommonMobile_UniHorn_6.png"}));
  // The .gif name leaves the old picture in place, while the .png name below replaces it.
  horn->runAction(rActSetTexture(horn, "HandHint_1.gif"));
  s.frames(2);
  EXPECT_EQ(horn->getFileName(), "CommonMobile_UniHorn_6.png");
  horn->runAction(rActSetTexture(horn, "HandHint_1.png"));
  s.frames(2);
  EXPECT_EQ(horn->getFileName(), "HandHint_1.png");
}

TEST(ActionHelpers, EntryStartsAWindowAwayOnTheNearSide) {
  Session s(1080, 1920);
  Stage st = makeStage(s);
  // The window is 1080 wide, so its middle is 540. A target at 100 lies left of it and starts at
  // 100 - 1080 = -980; one at 700 lies right of it and starts at 700 + 1080 = 1780. The height
  // does not change.
  const std::pair<Vec2, Vec2> cases[] = {{{100, 500}, {-980, 500}}, {{700, 500}, {1780, 500}}};
  for (auto [target, start] : cases) {
    eng::Node* n = eng::Node::create();
    st.layer->addChild(n);
    n->runAction(rActionEntry(target, 1.0f, 0.5f));
    // After two frames the node must stand exactly at the start, so it has been placed there but
    // has not yet begun to move.
    s.frames(2);
    EXPECT_EQ(n->getPosition(), start);
    // 2 s cover the 1.0 and 0.5 s handed to the action, with room to spare.
    s.seconds(2);
    EXPECT_EQ(n->getPosition(), target);
  }
}

TEST(ActionHelpers, SettersChangeValuesWhenTheyRun) {
  Session s;
  Stage st = makeStage(s);
  bool flag = false;
  int number = 0;
  eng::Node* n = eng::Node::create();
  st.layer->addChild(n);
  // The actions keep the addresses of flag and number and write through them later, so whatever is
  // pointed at has to outlive the sequence. The looks at 0.4 s and 0.6 s lie on either side of the
  // 0.5 s delay.
  n->runAction(eng::Sequence::create({eng::DelayTime::create(0.5), rActSetBool(&flag, true),
                                      rActSetInt(&number, 42), rActSetTag(n, 100)}));
  s.seconds(0.4);
  EXPECT_FALSE(flag);
  s.seconds(0.2);
  EXPECT_TRUE(flag);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(n->getTag(), 100);
}

// ---- sound, settings, random ----

TEST(SoundHelpers, TimedSoundIgnoresCallsWhileBusy) {
  Session s;
  Stage st = makeStage(s);
  // This sound keeps the layer busy until 2 s. The call at 1 s is dropped, not queued, and the one
  // at 2.5 s is played, which makes two sounds from three calls.
  st.sound->PlaySound("button_tap_5.mp3", 2.0f);
  s.seconds(1);
  st.sound->PlaySound("tool_come.mp3", 2.0f);
  s.seconds(1.5);
  st.sound->PlaySound("tool_come.mp3", 2.0f);
  EXPECT_EQ(s.soundsPlayed(), (std::vector<std::string>{"button_tap_5.mp3", "tool_come.mp3"}));

  // The prefix has no suffix, so any of the three requests below would be counted if it sounded; a
  // difference of 1 means that just one of them did.
  const long before = countOf(s.soundsPlayed(), "button_tap_5");
  st.layer->runAction(rActionPlaySound("button_tap_5.wav"));
  st.layer->runAction(rActionPlaySound("button_tap_5.mp3"));
  PlaySound("button_tap_5.ogg", false);
  s.frames(2);
  EXPECT_EQ(countOf(s.soundsPlayed(), "button_tap_5") - before, 1);
}

TEST(SoundHelpers, AppreciationIsSilentAboutOneTimeInThree) {
  Session s(540, 960, 3);
  Stage st = makeStage(s);
  const int calls = 1200;
  for (int i = 0; i < calls; ++i) st.particle->appreciationSound();
  const long spoken = countOf(s.soundsPlayed(), "Appritiation_");
  // A third of 1200 is 400 silent calls, so 341 to 459 are accepted. That is more than three
  // standard deviations (about 16 each) to either side, and the fixed seed keeps the result the
  // same.
  EXPECT_GT(calls - spoken, calls / 3 - 60);
  EXPECT_LT(calls - spoken, calls / 3 + 60);
}

TEST(Preferences, MissingKeysReadAsEmptyAndSetValuesSurviveAReload) {
  Session s;
  EXPECT_EQ(getSharedPreferencesInt("none"), 0);
  EXPECT_FALSE(getSharedPreferencesBool("none"));
  EXPECT_EQ(getSharedPreferencesFloat("none"), 0.f);
  EXPECT_EQ(getSharedPreferencesString("none"), "");
  setSharedPreferencesInt("i", -5);
  setSharedPreferencesBool("b", true);
  setSharedPreferencesFloat("f", 0.25f);
  // The control character checks that the store keeps bytes that are not printable text.
  setSharedPreferencesString("s", "a b\x10");
  // Without the reload the reads below could be answered from memory and would say nothing about
  // what was stored.
  eng::UserDefault::instance().reload();
  EXPECT_EQ(getSharedPreferencesInt("i"), -5);
  EXPECT_TRUE(getSharedPreferencesBool("b"));
  EXPECT_EQ(getSharedPreferencesFloat("f"), 0.25f);
  EXPECT_EQ(getSharedPreferencesString("s"), "a b\x10");
}

TEST(RandomArrays, DrawsStayInPlaceAndInRange) {
  for (uint32_t seed : {1u, 2u, 99u}) {
    SCOPED_TRACE(seed);
    eng::seedRandom(seed);
    // -1 and -2 stand just outside places 1 to 4, so a write one step too far on either side shows
    // up.
    int v[6] = {-1, 0, 0, 0, 0, -2};
    generateRandomArrayInt(v, 1, 4, 1, 9, false);
    EXPECT_EQ(v[0], -1);
    EXPECT_EQ(v[5], -2);
    // The second pointer is one past the last place. Four entries in the set mean that the four
    // numbers are all different.
    EXPECT_EQ(std::set<int>(v + 1, v + 5).size(), 4u);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(v[i] >= 1 && v[i] <= 9);

    // Exactly as many numbers as places: a permutation, without a warning.
    harness::clearWarnings();
    int w[7] = {};
    generateRandomArrayInt(w, 1, 6, 1, 6, false);
    EXPECT_EQ(std::set<int>(w + 1, w + 7), (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(harness::warnings().empty());

    // Numbers already before `first` are compared against too: only 3 is left for two places.
    int t[5] = {0, 1, 2, 0, 0};
    // Places 3 and 4 are to be filled while 1 and 2 are already taken. The single warning is
    // counted from the empty list that the permutation above left behind.
    generateRandomArrayInt(t, 3, 4, 1, 3, false);
    EXPECT_EQ(harness::warnings().size(), 1u);
    EXPECT_TRUE(t[3] >= 1 && t[3] <= 3 && t[4] >= 1 && t[4] <= 3);

    int p[8] = {100, 1, 2, 3, 4, 5, 6, 200};
    // Places 2 to 5, both included, are shuffled. The order is random, so the values are compared
    // as a multiset, and the neighbours on both sides must stay put.
    SwapArrayInt(p, 2, 5);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[6], 6);
    EXPECT_EQ(p[7], 200);
    EXPECT_EQ(std::multiset<int>(p + 2, p + 6), (std::multiset<int>{2, 3, 4, 5}));
  }
  int f[18];
  f[17] = -9;
  // The last index is included: 16 writes seventeen numbers, 0 to 16, and f[17] stands guard
  // behind them.
  FillArrayInt(f, 16);
  for (int i = 0; i <= 16; ++i) EXPECT_EQ(f[i], i);
  EXPECT_EQ(f[17], -9);
  // A last index of -1 writes nothing, so f[0] keeps its 0.
  FillArrayInt(f, -1);
  EXPECT_EQ(f[0], 0);
}

// ---- particles ----

TEST(Particles, NamesWithAndWithoutSuffixLoadOneFile) {
  Session s;
  Stage st = makeStage(s);
  ShowParticle(st.layer, "TouchEffect", {10, 10});
  ShowParticle(st.layer, "TouchEffect.plist", {20, 20});
  // The search leaves the suffix out, so it finds both systems; the equal file names then show
  // that the two spellings lead to one file.
  std::vector<eng::ParticleSystem*> both = systemsNamed(st.layer, "TouchEffect");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0]->getFileName(), both[1]->getFileName());
  EXPECT_EQ(both[0]->getLocalZOrder(), 10);
  // A system that removes itself when finished needs no clean-up by the caller, who should not
  // keep its pointer for long.
  EXPECT_TRUE(both[0]->isAutoRemoveOnFinish());
  EXPECT_FALSE(both[0]->isEmpty());
}

TEST(Particles, DelayedCelebrationComesAtOnceAfterItsDelay) {
  Session s;
  Stage st = makeStage(s);
  // True as the second argument gives the LevelComplete system, where false gives the
  // EventComplete one. The looks at 0.95 s and 1.05 s show that neither the system nor its sound
  // comes before the 1 s delay.
  st.particle->showParticle({300, 400}, true, 1);
  s.seconds(0.95);
  EXPECT_TRUE(systemsNamed(st.particle, "LevelCompleteParticle").empty());
  EXPECT_EQ(countOf(s.soundsPlayed(), "particles_"), 0);
  s.seconds(0.1);
  EXPECT_EQ(systemsNamed(st.particle, "LevelCompleteParticle").size(), 1u);
  EXPECT_EQ(countOf(s.soundsPlayed(), "particles_"), 1);
}

// ---- hints ----

TEST(Hints, EachHandHintReplacesTheLast) {
  Session s;
  Stage st = makeStage(s);
  Hint* h = st.hint;
  h->pressHint(0, {100, 100});
  s.seconds(0.3);
  // The new hint starts while the press hint is still running. Counts of exactly 1 show that the
  // old actions were stopped and not added to, and the scale of 0.7 that the hand does not keep a
  // size left by the press.
  h->OneWayHint(0.5f, {200, 200}, {600, 200});
  s.frames(1);
  EXPECT_EQ(h->hand()->getNumberOfRunningActions(), 1u);
  EXPECT_EQ(h->pressMark()->getNumberOfRunningActions(), 1u);
  EXPECT_FALSE(h->pressMark()->isVisible());
  EXPECT_EQ(h->hand()->getScaleX(), 0.7f);
  s.seconds(0.5 + 0.5 + 1.0);  // half way through the move
  // The move covers 400 units in 2 s, so one frame is about 3.3 units and the tolerance of 20
  // allows for some six frames of difference.
  EXPECT_NEAR(h->hand()->getPosition().x, 400, 20);
  EXPECT_EQ(h->hand()->getPosition().y, 200);
  EXPECT_TRUE(h->pressMark()->isVisible());

  h->HideHandHint();
  EXPECT_EQ(h->hand()->getNumberOfRunningActions(), 0u);
  EXPECT_FALSE(h->pressMark()->isVisible());
}

TEST(Hints, HideAllLeavesTheNumberedCircles) {
  Session s;
  Stage st = makeStage(s);
  Hint* h = st.hint;
  // The circle and the arrow share the number 5, so hiding one kind by number cannot be mistaken
  // for hiding the other.
  h->ShowMultiCircleHint(5, {300, 300});
  h->ShowMultiArrowHint(5, {400, 400});
  h->ShowArrowHint(3, {50, 60});  // the delay has no effect
  h->ShowRoundHint(0, {70, 80});
  s.frames(1);
  EXPECT_EQ(h->arrow(0)->getPosition().x, 50);
  h->HideallHint();
  EXPECT_EQ(h->circle(5)->getPosition(), Vec2(300, 300));
  EXPECT_EQ(h->circle(5)->getNumberOfRunningActions(), 1u);
  EXPECT_EQ(h->arrow(5)->getNumberOfRunningActions(), 0u);
  // Hidden arrows and the ring are parked far off the screen, so a test for a hidden hint must
  // look at the position. The two kinds use different heights.
  EXPECT_EQ(h->arrow(5)->getPosition(), Vec2(100000, 1000000));
  EXPECT_EQ(h->ring()->getPosition(), Vec2(100000, 100000));
  h->ShowMultiArrowHint(31, {1, 1});  // outside the 31 arrows: nothing happens
  // A negative number is outside the range as well; the test passes here if both calls simply
  // return.
  h->HideMultiCircleHint(-1);
}

}  // namespace
