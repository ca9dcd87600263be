// Director, event dispatcher and view: scene changes and fades, input routing, pixel mapping.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "engine/file_utils.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/view.h"
#include "tests/harness/harness.h"

namespace {

using eng::Director;
using eng::Vec2;

// Drives whole frames through a headless harness::Session and checks what the director,
// dispatcher, view and platform event pump do with them. Scene changes and input are queued first
// and take effect when frames are stepped, so the frame counts between a request and its check are
// part of what is tested. A step is a sixtieth of a second, which makes a fade of 0.5 last 30
// frames. Most checks read a log filled by listeners, and that log has to outlive the listeners
// writing to it.
Director* director() { return Director::getInstance(); }
// Looked up on each call, so no dispatcher pointer is carried from one session to the next.
eng::EventDispatcher* events() { return director()->getEventDispatcher(); }

// A scene that says when it is freed and counts its own per-frame updates.
class ProbeScene : public eng::Scene {
 public:
  // The flag is borrowed and written again by the destructor, so the scene has to be freed before
  // the flag goes out of scope.
  static ProbeScene* make(const std::string& name, bool* freed = nullptr) {
    auto* s = eng::createAutoreleased<ProbeScene>();
    s->setName(name);
    s->freed_ = freed;
    if (freed) *freed = false;
    return s;
  }
  ~ProbeScene() override {
    if (freed_) *freed_ = true;
  }
  void onEnter() override {
    eng::Scene::onEnter();
    // Asked for on each entry rather than once at creation, so a kept scene that returns asks for
    // its updates again.
    scheduleUpdate();
  }
  void update(float) override { ++updates; }
  int updates = 0;

 private:
  bool* freed_ = nullptr;
};

// Fills its content rect with one flat colour.
class ColorBox : public eng::Node {
 public:
  static ColorBox* make(eng::Size size, eng::Color4B color) {
    auto* n = eng::createAutoreleased<ColorBox>();
    n->setContentSize(size);
    n->color_ = color;
    return n;
  }
  void draw(eng::Renderer& r, const eng::VisitState& s) override {
    const eng::Size c = getContentSize();
    // The corners go round the rectangle from the local origin and are moved to world space one by
    // one, so a turned or scaled box is drawn correctly too.
    const Vec2 corners[4] = {{0, 0}, {c.width, 0}, {c.width, c.height}, {0, c.height}};
    eng::Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {s.worldTransform.apply(corners[i]), color_, {0, 0}};
    // Two triangles share the diagonal from corner 0 to corner 2. With a null texture the vertex
    // colour alone fills them, and the texture coordinates stay at zero.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    r.drawTriangles(nullptr, v, 4, idx, 6);
  }

 private:
  eng::Color4B color_;
};

// Records what a one-by-one listener sees, as "<name> <phase>" lines.
eng::EventListenerTouchOneByOne* recordOneByOne(eng::Node* node, const std::string& name,
                                                std::vector<std::string>* log, bool claims = true,
                                                bool swallow = true) {
  auto* l = eng::EventListenerTouchOneByOne::create();
  l->swallowTouches = swallow;
  // Captures by value, because the handler runs long after this function has returned. The name is
  // copied, while the log is still the caller's vector.
  l->onTouchBegan = [=](eng::Touch*) {
    log->push_back(name + " began");
    // The call is logged before the answer is given, so a listener that declines still shows up
    // with its "began" line and nothing more.
    return claims;
  };
  l->onTouchMoved = [=](eng::Touch*) { log->push_back(name + " moved"); };
  l->onTouchEnded = [=](eng::Touch*) { log->push_back(name + " ended"); };
  l->onTouchCancelled = [=](eng::Touch*) { log->push_back(name + " cancelled"); };
  events()->addEventListenerWithSceneGraphPriority(l, node);
  return l;
}

// Records each all-at-once event as "<name> <phase> <ids...>".
void recordAllAtOnce(eng::Node* node, const std::string& name, std::vector<std::string>* log) {
  auto* l = eng::EventListenerTouchAllAtOnce::create();
  auto rec = [=](const char* phase) {
    // Copies the name, the log pointer and the phase, since the outer lambda and its parameter are
    // gone when an event arrives.
    return [=](const std::vector<eng::Touch*>& ts) {
      std::string line = name + " " + phase;
      for (const eng::Touch* t : ts) line += " " + std::to_string(t->id);
      log->push_back(line);
    };
  };
  l->onTouchesBegan = rec("began");
  l->onTouchesMoved = rec("moved");
  l->onTouchesEnded = rec("ended");
  l->onTouchesCancelled = rec("cancelled");
  events()->addEventListenerWithSceneGraphPriority(l, node);
}

int countOf(const std::vector<std::string>& log, const std::string& line) {
  // Counts whole lines, so "overlay moved 2" doesn't match a line that lists further ids.
  return int(std::count(log.begin(), log.end(), line));
}

// --- scene changes and fades ---

TEST(DirectorFade, NewSceneEntersAtOnceAndInputStaysOffForTheWholeFade) {
  harness::Session s;
  bool oldFreed = false;
  auto* a = ProbeScene::make("A", &oldFreed);
  s.run(a);
  auto* b = ProbeScene::make("B");
  std::vector<std::string> log;
  recordOneByOne(b, "b", &log);
  recordAllAtOnce(b, "all", &log);

  // A request, not a swap: the checks start after one frame has been stepped.
  director()->replaceScene(b, 0.5f);
  s.frames(1);
  EXPECT_EQ(director()->getRunningScene(), b);
  EXPECT_TRUE(b->isRunning());
  EXPECT_TRUE(director()->isTransitionRunning());
  EXPECT_TRUE(events()->isEnabled());  // the block is the director's, not the switch
  s.frames(1);
  EXPECT_GT(b->updates, 0) << "the new scene's schedules start with the fade";
  // Taken after the fade has begun, so any later growth would mean that the outgoing scene is
  // still being updated.
  const int aUpdates = a->updates;

  s.frames(27);  // 29 frames into the fade
  EXPECT_TRUE(director()->isTransitionRunning());
  EXPECT_FALSE(oldFreed) << "the outgoing scene is still drawn";
  EXPECT_EQ(a->updates, aUpdates) << "the outgoing scene is paused";
  s.down({100, 100});
  s.frames(1);  // frame 30: delivered while the fade still runs, then the fade ends
  EXPECT_FALSE(director()->isTransitionRunning());
  EXPECT_TRUE(oldFreed);
  // The touch began while input was blocked, so its lift must not produce an "ended" without a
  // "began".
  s.up({100, 100});
  s.frames(1);
  // The message is evaluated on failure alone, so front() isn't called on an empty log.
  EXPECT_TRUE(log.empty()) << log.front();

  s.tap({100, 100});
  // The one-by-one listener claims and swallows the touch, yet the all-at-once listener still sees
  // it, after the other in each phase.
  EXPECT_EQ(log, (std::vector<std::string>{"b began", "all began 0", "b ended", "all ended 0"}));
}

TEST(DirectorFade, ReplacingFreesEveryNodeOfTheOldScene) {
  for (float fade : {0.f, 0.5f}) {
    SCOPED_TRACE(fade);
    harness::Session s;
    const long baseline = harness::liveNodes();
    auto* a = ProbeScene::make("A");
    for (int i = 0; i < 5; ++i) {
      auto* layer = eng::Layer::create();
      // z runs from -2 to 1, so children on both sides of their parent in draw order have to be
      // freed.
      for (int k = 0; k < 4; ++k) layer->addChild(eng::Node::create(), k - 2);
      a->addChild(layer);
    }
    std::vector<std::string> log;
    recordOneByOne(a->getChildren()[0], "a", &log);
    s.run(a);
    // One scene, five layers and five times four nodes make 26.
    EXPECT_EQ(harness::liveNodes(), baseline + 26);

    director()->replaceScene(ProbeScene::make("B"), fade);
    s.seconds(fade);
    // For a fade of 0 no time passes in the step above, so this frame is the one that applies the
    // cut.
    s.frames(1);
    EXPECT_FALSE(director()->isTransitionRunning());
    EXPECT_EQ(harness::liveNodes(), baseline + 1);
    // The listener was tied to a layer of the old scene and has to go with it, though nobody
    // removed it by hand.
    EXPECT_EQ(events()->listenerCount(), 0u);
  }
}

TEST(DirectorFade, SecondReplaceDuringAFadeReplacesItsTarget) {
  harness::Session s;
  bool aFreed = false, bFreed = false, cFreed = false;
  s.run(ProbeScene::make("A", &aFreed));
  director()->replaceScene(ProbeScene::make("B", &bFreed), 0.5f);
  s.frames(10);
  auto* c = ProbeScene::make("C", &cFreed);
  director()->replaceScene(c, 0.5f);
  s.frames(1);
  EXPECT_EQ(director()->getRunningScene(), c);
  EXPECT_TRUE(bFreed) << "the first target is dropped";
  EXPECT_FALSE(aFreed) << "the original scene keeps fading out";
  EXPECT_TRUE(director()->isTransitionRunning());
  // The fade keeps its clock: it still ends 30 frames after it began.
  s.frames(18);
  EXPECT_TRUE(director()->isTransitionRunning());
  s.frames(1);
  EXPECT_FALSE(director()->isTransitionRunning());
  EXPECT_TRUE(aFreed);
  EXPECT_FALSE(cFreed);
  EXPECT_EQ(s.events(), (std::vector<std::string>{"scene A", "scene B", "scene C"}));

  // A cut asked during a fade ends the fade at once.
  director()->replaceScene(ProbeScene::make("D"), 0.5f);
  s.frames(3);
  director()->replaceScene(ProbeScene::make("E"), 0);
  s.frames(1);
  EXPECT_FALSE(director()->isTransitionRunning());
  // C is the outgoing scene of the fade that was cut short, so nothing else may still be holding
  // it.
  EXPECT_TRUE(cFreed);
  // The input block belongs to the fade and has to be lifted on this early exit as well, or the
  // new scene would never receive input.
  EXPECT_FALSE(events()->isBlocked());
}

TEST(DirectorFade, ReplaceInsideACallbackIsAppliedAtASafePoint) {
  harness::Session s;
  // The test still reads A's counters after the change, when the director has let go of it.
  eng::RefPtr<ProbeScene> keepA(ProbeScene::make("A"));
  ProbeScene* a = keepA.get();
  auto* b = ProbeScene::make("B");
  // B isn't handed to the director until the timer fires some frames later. Without this reference
  // the pool would free it before then.
  b->retain();
  int laterCalls = 0;
  eng::Scene* seenInside = nullptr;
  a->scheduleOnce(
      [&](float) {
        // Called from inside A's own timer. Swapping here could free the scene whose callback is
        // still on the stack, so the request is stored and applied later.
        director()->replaceScene(b, 0);
        seenInside = director()->getRunningScene();
      },
      0.1f, "change");
  // Due in the same frame, after the one that asks for the change.
  a->scheduleOnce([&](float) { ++laterCalls; }, 0.1f, "later");
  auto* child = eng::Node::create();
  a->addChild(child);
  s.run(a);
  // Six frames, ending with the one in which both timers fall due.
  s.seconds(0.1);
  EXPECT_EQ(seenInside, a) << "never swapped inside the old scene's own callback";
  EXPECT_EQ(laterCalls, 0) << "nothing of the old scene fires once the change is asked";
  EXPECT_EQ(director()->getRunningScene(), b) << "applied before that frame is drawn";
  const int updates = a->updates;
  s.frames(2);
  // A is kept alive, so a steady count shows that it was taken off the scheduler and not simply
  // destroyed.
  EXPECT_EQ(a->updates, updates);
  EXPECT_FALSE(a->isRunning());
  b->release();
}

TEST(DirectorFade, AKeptSceneThatComesBackRunsAgain) {
  harness::Session s;
  // Keeps A alive through its absence, so the same object, paused while it faded out, is entered a
  // second time.
  eng::RefPtr<ProbeScene> a(ProbeScene::make("A"));
  s.run(a.get());
  director()->replaceScene(ProbeScene::make("B"), 0.5f);
  s.seconds(0.5);
  director()->replaceScene(a.get(), 0);
  s.frames(2);
  EXPECT_FALSE(a->isPaused());
  const int updates = a->updates;
  s.frames(3);
  // Exactly one update per frame: a count of 6 would mean that the second entry had registered the
  // scene twice.
  EXPECT_EQ(a->updates, updates + 3);
}

TEST(DirectorFade, InputSwitchedOffDuringSetUpStaysOffAfterTheFade) {
  harness::Session s;
  s.run(ProbeScene::make("A"));
  auto* b = ProbeScene::make("B");
  std::vector<std::string> log;
  recordOneByOne(b, "b", &log);
  // Set while A is still running. The fade uses its own separate block, so finishing it must not
  // turn this switch back on.
  events()->setEnabled(false);  // the game's set-up
  director()->replaceScene(b, 0.5f);
  s.seconds(0.5);
  EXPECT_FALSE(director()->isTransitionRunning());
  EXPECT_FALSE(events()->isEnabled());
  s.tap({10, 10});
  EXPECT_TRUE(log.empty());
  events()->setEnabled(true);
  s.tap({10, 10});
  EXPECT_EQ(countOf(log, "b began"), 1);
}

TEST(DirectorFade, LoopsOfTheOldSceneStopAtTheChangeOthersPlayOn) {
  harness::Session s;
  const std::string dir = s.writablePath() + "sounds";
  std::filesystem::create_directories(dir);
  // The contents are dummies: the headless audio needs the files to exist but doesn't decode them.
  for (const char* f : {"loop.wav", "once.wav", "bgm.mp3"}) std::ofstream(dir + "/" + f) << "x";
  eng::FileUtils::instance().setSearchPaths({dir});
  eng::AudioEngine& audio = eng::AudioEngine::instance();

  s.run(ProbeScene::make("A"));
  const unsigned loop = audio.playEffect("loop.wav", true);
  const unsigned once = audio.playEffect("once.wav");
  audio.playBackgroundMusic("bgm.mp3");
  ASSERT_NE(loop, 0u);
  ASSERT_NE(once, 0u);
  // Drops the entries of the set-up, so the list below holds what the change itself caused.
  s.clearEvents();

  auto* b = ProbeScene::make("B");
  director()->replaceScene(b, 0.5f);
  s.frames(1);
  // The loop is stopped before the new scene enters, so sounds started on entry aren't caught by
  // it.
  EXPECT_EQ(s.events(),
            (std::vector<std::string>{"sound stop " + std::to_string(loop), "scene B"}));
  EXPECT_TRUE(audio.activeLoopingEffects().empty());
  EXPECT_TRUE(s.audio().musicPlaying);
  // An effect must be marked stopped exactly when it is the loop; the one-shot sound and the music
  // play on.
  for (const auto& e : s.audio().effects) EXPECT_EQ(e.stopped, e.id == loop) << e.file;

  // Loops started by the new scene belong to it and die with it in turn.
  const unsigned loopB = audio.playEffect("loop.wav", true);
  // Lets the fade finish, so the next change starts from a settled scene B.
  s.seconds(0.5);
  director()->replaceScene(ProbeScene::make("C"));
  s.frames(1);
  EXPECT_TRUE(audio.activeLoopingEffects().empty()) << loopB;

  // A loop that a screen's set-up starts, after its scene is made and before it runs (a
  // phone that rings as the game opens), is that screen's and plays on after the change.
  const unsigned oldLoop = audio.playEffect("loop.wav", true);
  auto* d = ProbeScene::make("D");
  // The owner is decided by the moment of making D: oldLoop started before it and stops, while
  // ringing started after it and stays, although C was still running both times.
  const unsigned ringing = audio.playEffect("loop.wav", true);
  director()->replaceScene(d, 0.35f);
  s.frames(1);
  EXPECT_EQ(audio.activeLoopingEffects(), std::vector<unsigned>{ringing}) << oldLoop;
}

// --- input routing ---

TEST(EventDispatch, OneByOneListenersTopmostFirstAndTheEnableSwitch) {
  harness::Session s;
  auto* scene = ProbeScene::make("S");
  auto* back = eng::Node::create();   // z 0, arrives first
  auto* front = eng::Node::create();  // z 5
  auto* under = eng::Node::create();  // child of front at z -1: drawn before front
  // Seen from the bottom, the draw order is back, onTop, under, front. A child of the lower branch
  // stays below the whole upper branch, whatever its own z.
  auto* onTop = eng::Node::create();  // child of back: above back, below front
  scene->addChild(back, 0);
  scene->addChild(front, 5);
  front->addChild(under, -1);
  back->addChild(onTop);
  s.run(scene);

  struct Case {
    const char* name;
    bool frontClaims;
    bool frontSwallows;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"topmost claims and keeps it", true, true, {"front began", "front moved", "front ended"}},
      {"topmost declines: next one down",
       false,
       true,
       {"front began", "under began", "under moved", "under ended"}},
      {"no swallow: the next claims too",
       true,
       false,
       {"front began", "under began", "front moved", "under moved", "front ended", "under ended"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    // The nodes are reused between cases, so listeners of the previous case would otherwise answer
    // again.
    events()->removeAllEventListeners();
    // Registered from the bottom up, the reverse of the expected calls, so the order of
    // registration can't explain the result.
    recordOneByOne(back, "back", &log);
    recordOneByOne(onTop, "onTop", &log);
    recordOneByOne(under, "under", &log);
    recordOneByOne(front, "front", &log, c.frontClaims, c.frontSwallows);
    s.down({5, 5});
    // A frame after each step delivers that phase before the next one is queued.
    s.frames(1);
    s.move({6, 6});
    s.frames(1);
    s.up({6, 6});
    s.frames(1);
    // In the third case `under` swallows by default, so the touch stops there and onTop and back
    // hear nothing.
    EXPECT_EQ(log, c.expected);
  }

  // Full draw order, everyone declining: front, under, onTop, back.
  std::vector<std::string> log;
  events()->removeAllEventListeners();
  for (auto [node, name] :
       {std::pair{back, "back"}, {onTop, "onTop"}, {under, "under"}, {front, "front"}})
    recordOneByOne(node, name, &log, false);
  s.tap({1, 1});
  // Nobody claims the touch, so nobody receives its end and the tap leaves just four lines.
  EXPECT_EQ(log,
            (std::vector<std::string>{"front began", "under began", "onTop began", "back began"}));

  log.clear();
  events()->setEnabled(false);
  s.tap({1, 1});
  EXPECT_TRUE(log.empty());
  events()->setEnabled(true);
  s.tap({1, 1});
  EXPECT_EQ(log.size(), 4u);

  // A claim held when input goes off is released by the lift all the same.
  events()->removeAllEventListeners();
  log.clear();
  auto* l = recordOneByOne(front, "front", &log);
  s.down({1, 1});
  s.frames(1);
  EXPECT_TRUE(events()->isClaimedBy(l, 0));
  events()->setEnabled(false);
  s.up({1, 1});
  s.frames(1);
  // A claim that outlived the lift would still tie touch id 0 to this listener when the next
  // finger uses the same id.
  EXPECT_FALSE(events()->isClaimedBy(l, 0));
  events()->setEnabled(true);
}

TEST(EventDispatch, ListenersWorkOnlyWhileTheirNodeIsInTheRunningScene) {
  harness::Session s;
  auto* scene = ProbeScene::make("S");
  auto* inScene = eng::Node::create();
  auto* paused = eng::Node::create();
  auto* detached = eng::Node::create();
  // This node never gets a parent, so a reference has to be held here to keep it from being freed
  // with the pool.
  detached->retain();
  scene->addChild(inScene);
  scene->addChild(paused);
  s.run(scene);
  paused->pause();
  std::vector<std::string> log;
  // The listeners decline on purpose: a claim by one could hide the touch from the others and make
  // their silence meaningless.
  recordOneByOne(inScene, "in", &log, false);
  recordOneByOne(paused, "paused", &log, false);
  recordOneByOne(detached, "detached", &log, false);
  s.tap({1, 1});
  EXPECT_EQ(log, (std::vector<std::string>{"in began"}));

  // Removed by its own handler: no further calls, no crash.
  log.clear();
  auto* self = eng::EventListenerTouchOneByOne::create();
  self->onTouchBegan = [&](eng::Touch*) {
    log.push_back("self");
    // Removes the listener while its own handler is running, so the dispatcher must not free it or
    // go on using its slot until the call returns.
    events()->removeEventListener(self);
    // Claims the touch although the listener is already gone; no later phase may be sent to it.
    return true;
  };
  events()->addEventListenerWithSceneGraphPriority(self, inScene);
  s.tap({1, 1});
  s.tap({1, 1});
  EXPECT_EQ(countOf(log, "self"), 1);
  detached->release();
}

TEST(EventDispatch, AllAtOnceListenersSeeEveryTouch) {
  harness::Session s;
  auto* scene = ProbeScene::make("S");
  auto* overlay = eng::Node::create();
  auto* game = eng::Node::create();
  auto* widget = eng::Node::create();
  scene->addChild(game);
  scene->addChild(widget);
  scene->addChild(overlay, 10);
  s.run(scene);
  std::vector<std::string> log;
  recordAllAtOnce(overlay, "overlay", &log);
  recordAllAtOnce(game, "game", &log);
  recordOneByOne(widget, "widget", &log);  // claims and swallows

  // Two fingers down in one frame: one event, lowest id first.
  s.down({10, 10}, 2);
  // Pressed in the order 2, 1 within the same frame, so the sorted ids in the log come from the
  // dispatcher and not from arrival.
  s.down({20, 20}, 1);
  s.frames(1);
  // The widget gets one call per finger and swallows both, yet the two all-at-once listeners still
  // receive a single event with both ids.
  EXPECT_EQ(log, (std::vector<std::string>{"widget began", "widget began", "overlay began 1 2",
                                           "game began 1 2"}));

  // Each move is one moved event; a finger at rest sends none.
  log.clear();
  s.move({11, 11}, 2);
  s.frames(1);
  s.move({12, 12}, 2);
  s.move({13, 13}, 2);
  s.frames(1);
  s.frames(3);
  // One move in the first frame and two in the second make three events; moves in one frame aren't
  // merged, and the three idle frames add none.
  EXPECT_EQ(countOf(log, "overlay moved 2"), 3);
  EXPECT_EQ(countOf(log, "game moved 2"), 3);
  EXPECT_EQ(countOf(log, "widget moved"), 3);
  // Both fingers are lifted so that the drag below, which uses id 0, is the only touch left.
  s.up({13, 13}, 2);
  s.up({20, 20}, 1);
  s.frames(1);

  // A drag: one moved event per frame of it, the location where the finger is.
  log.clear();
  std::vector<Vec2> seen;
  auto* at = eng::EventListenerTouchAllAtOnce::create();
  at->onTouchesMoved = [&](const std::vector<eng::Touch*>& ts) {
    seen.push_back(ts.front()->getLocation());
  };
  events()->addEventListenerWithSceneGraphPriority(at, game);
  s.drag({0, 100}, {300, 100}, 0.5);
  EXPECT_EQ(countOf(log, "overlay moved 0"), 30);
  // Stops on a wrong count, because front() and back() of an empty vector are undefined.
  ASSERT_EQ(seen.size(), 30u);
  // 300 units over 30 frames is 10 per frame, so the first event is already one step along and the
  // last is exactly at the end.
  EXPECT_FLOAT_EQ(seen.front().x, 10);
  EXPECT_FLOAT_EQ(seen.back().x, 300);
  EXPECT_FLOAT_EQ(seen.back().y, 100);
}

TEST(EventDispatch, BackKeyReachesKeyListeners) {
  harness::Session s;
  auto* scene = ProbeScene::make("S");
  s.run(scene);
  std::vector<std::string> log;
  auto* k = eng::EventListenerKeyboard::create();
  k->onKeyPressed = [&](eng::KeyCode c) {
    log.push_back(c == eng::KeyCode::Back ? "down back" : "down");
  };
  k->onKeyReleased = [&](eng::KeyCode c) {
    log.push_back(c == eng::KeyCode::Back ? "up back" : "up");
  };
  events()->addEventListenerWithSceneGraphPriority(k, scene);
  s.back();
  EXPECT_EQ(log, (std::vector<std::string>{"down back", "up back"}));
  // Not during a fade, and not for a scene that has left.
  log.clear();
  director()->replaceScene(ProbeScene::make("T"), 0.5f);
  // Pressed during the fade, so it must be dropped and not saved up for the time after it.
  s.back();
  s.seconds(0.5);
  // Input works again by now, but the listener's scene is gone, so this press has nobody to reach.
  s.back();
  EXPECT_TRUE(log.empty());
}

// --- view: pixels to engine units ---

TEST(ViewMapping, PixelsToEngineUnitsForSeveralWindows) {
  harness::Session s;
  struct Case {
    int w, h;
    float dw, dh;
    eng::ResolutionPolicy policy;
    Vec2 pixel, engine;
    eng::Size visible;
    Vec2 origin;
  };
  using P = eng::ResolutionPolicy;
  // In the tablet row the scale is the larger of 1536 / 768 = 2 and 2048 / 1366, about 1.5. The
  // visible height is 2048 / 2 = 1024, and half of the remaining 342 is cut from each end, giving
  // an origin of 171. Pixel row 1024 is half way down, so y is 171 + 512 = 683.
  const Case cases[] = {
      // Design = window: one unit per pixel, y flipped.
      {540, 960, 540, 960, P::NoBorder, {0, 0}, {0, 960}, {540, 960}, {0, 0}},
      {540, 960, 540, 960, P::NoBorder, {540, 960}, {540, 0}, {540, 960}, {0, 0}},
      {1080, 1920, 540, 960, P::NoBorder, {270, 480}, {135, 720}, {540, 960}, {0, 0}},
      // Tablet window, tall design, no border: the width fills, top and bottom are cut.
      {1536, 2048, 768, 1366, P::NoBorder, {0, 1024}, {0, 683}, {768, 1024}, {0, 171}},
      // Show all: the height fills and the sides are bars.
      {1536, 2048, 768, 1366, P::ShowAll, {768, 1024}, {384, 683}, {768, 1366}, {0, 0}},
      {1000, 1000, 500, 250, P::ExactFit, {1000, 0}, {500, 250}, {500, 250}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    eng::RefPtr<eng::View> v(eng::View::createHeadless(c.w, c.h));
    ASSERT_TRUE(v);
    v->setDesignResolutionSize(c.dw, c.dh, c.policy);
    // ExactFit scales the axes separately, here by 2 and 4, so one shared factor would fail the
    // last row.
    const Vec2 e = v->pixelToEngine(c.pixel);
    EXPECT_NEAR(e.x, c.engine.x, 1e-3);
    EXPECT_NEAR(e.y, c.engine.y, 1e-3);
    const Vec2 back = v->engineToPixel(e);
    // Going back has to return the starting pixel, which also covers the offset of the bars in the
    // ShowAll row.
    EXPECT_NEAR(back.x, c.pixel.x, 1e-3);
    EXPECT_NEAR(back.y, c.pixel.y, 1e-3);
    // The matrix form is checked against the point function, because the two have to agree for
    // drawn nodes to be hit where they appear.
    const Vec2 viaTransform = v->engineToPixelTransform().apply(e);
    EXPECT_NEAR(viaTransform.x, c.pixel.x, 1e-3);
    EXPECT_NEAR(viaTransform.y, c.pixel.y, 1e-3);
    EXPECT_NEAR(v->getVisibleSize().width, c.visible.width, 1e-3);
    EXPECT_NEAR(v->getVisibleSize().height, c.visible.height, 1e-3);
    EXPECT_NEAR(v->getVisibleOrigin().x, c.origin.x, 1e-3);
    EXPECT_NEAR(v->getVisibleOrigin().y, c.origin.y, 1e-3);
  }
}

TEST(ViewMapping, TouchesReachHandlersInEngineUnits) {
  harness::Session s(1080, 1920);
  director()->getView()->setDesignResolutionSize(540, 960, eng::ResolutionPolicy::NoBorder);
  auto* scene = ProbeScene::make("S");
  s.run(scene);
  Vec2 got;
  auto* l = eng::EventListenerTouchOneByOne::create();
  l->onTouchBegan = [&](eng::Touch* t) {
    got = t->getLocation();
    return true;
  };
  events()->addEventListenerWithSceneGraphPriority(l, scene);
  // The window is twice the design size, so x is 200 / 2 = 100 and y is (1920 - 1800) / 2 = 60.
  eng::headless::touchDown(0, {200, 1800});  // window pixels, y down
  s.frames(1);
  EXPECT_FLOAT_EQ(got.x, 100);
  EXPECT_FLOAT_EQ(got.y, 60);
  s.tap({30, 40});  // the harness takes engine units
  EXPECT_FLOAT_EQ(got.x, 30);
  EXPECT_FLOAT_EQ(got.y, 40);
}

// --- drawing: the picture's top row is the screen's top; the fade goes through black ---

TEST(ViewDrawing, ScreenshotTopRowIsTheScreenTopAndTheFadeDarkens) {
  harness::Session s(80, 60);
  auto* a = ProbeScene::make("A");
  auto* red = ColorBox::make({80, 20}, {255, 0, 0, 255});
  red->setPosition(0, 40);  // the top third
  a->addChild(red);
  s.run(a);
  // Pixels are packed as red, green, blue, alpha from the top byte down, with y counted from the
  // top. Row 5 is engine y 55, inside the red band from 40 to 60.
  EXPECT_EQ(s.pixel(10, 5), 0xff0000ffu);
  EXPECT_EQ(s.pixel(10, 55), 0x000000ffu);

  const std::string path = s.writablePath() + "shot.png";
  ASSERT_TRUE(s.screenshot(path));
  SDL_Surface* png = IMG_Load(path.c_str());
  ASSERT_NE(png, nullptr);
  // Brings the loaded picture to a known byte order, whatever format the loader chose, so that
  // byte 0 of a row is red.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(png);
  ASSERT_NE(rgba, nullptr);
  const auto* top = static_cast<const uint8_t*>(rgba->pixels);
  // Steps by the pitch, because rows may be padded beyond width * 4 bytes.
  const auto* bottom = top + (rgba->h - 1) * rgba->pitch;
  EXPECT_EQ(rgba->w, 80);
  EXPECT_EQ(top[0], 255);  // red
  EXPECT_EQ(bottom[0], 0);
  SDL_FreeSurface(rgba);
  // A folder that doesn't exist has to be reported as a failure and is not created on the way.
  EXPECT_FALSE(s.screenshot(s.writablePath() + "no/such/folder/shot.png"));

  // Half way through the first half of a fade: the old picture half covered in black.
  director()->replaceScene(ProbeScene::make("B"), 1.0f);
  s.frames(15);
  const uint32_t mid = s.pixel(10, 5);
  // The first half lasts 30 frames, so frame 15 leaves 255 * 0.5 of the red. One frame changes it
  // by 8.5, so the tolerance of 3 still catches a fade that is a frame off.
  EXPECT_NEAR(double(mid >> 24), 127.5, 3);
  s.frames(15);  // the new (empty) scene from here on
  EXPECT_EQ(s.pixel(10, 5), 0x000000ffu);
}

// --- the desktop loop's event translation ---

class LifecycleApp : public eng::Application {
 public:
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override { calls.push_back("background"); }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
  // Kept in order of arrival, so the test can see repeated calls as well as missing ones.
  std::vector<std::string> calls;
};

// Motion and button events use different members of the SDL_Event union, so the fields are filled
// according to the type. A `which` of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a
// touch.
SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode k) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = k;
  return e;
}

SDL_Event windowEvent(Uint8 what) {
  // Zeroes the event, so fields that a test doesn't set hold no stray values.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

TEST(PlatformEvents, MouseFingersKeysAndFocusBecomeEngineInput) {
  harness::Session s(100, 200);
  auto* scene = ProbeScene::make("S");
  s.run(scene);
  std::vector<std::string> log;
  auto* l = eng::EventListenerTouchAllAtOnce::create();
  auto rec = [&](const char* phase) {
    // The phase is copied because the parameter of `rec` is gone when the handler runs; the log is
    // a local of the test and can be captured by reference.
    return [&log, phase](const std::vector<eng::Touch*>& ts) {
      for (const eng::Touch* t : ts)
        log.push_back(std::string(phase) + " " + std::to_string(t->id) + " " +
                      std::to_string(int(t->location.x)) + "," +
                      std::to_string(int(t->location.y)));
    };
  };
  l->onTouchesBegan = rec("began");
  l->onTouchesMoved = rec("moved");
  l->onTouchesEnded = rec("ended");
  events()->addEventListenerWithSceneGraphPriority(l, scene);
  auto* k = eng::EventListenerKeyboard::create();
  // No press handler is set, so the key-down event in the input leaves no line.
  k->onKeyReleased = [&](eng::KeyCode c) {
    log.push_back(c == eng::KeyCode::Back ? "back" : "key");
  };
  events()->addEventListenerWithSceneGraphPriority(k, scene);

  LifecycleApp app;
  // The pump works on the app object, which is therefore declared first and destroyed last.
  eng::PlatformEvents pump(app);
  const SDL_Event input[] = {
      mouse(SDL_MOUSEMOTION, 1, 1),  // no button held: nothing
      mouse(SDL_MOUSEBUTTONDOWN, 10, 150),
      mouse(SDL_MOUSEMOTION, 20, 150),
      mouse(SDL_MOUSEBUTTONUP, 20, 150),
      mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID),  // the copy of a finger
      fingerEvent(SDL_FINGERDOWN, 77, 0.5f, 0.25f),
      fingerEvent(SDL_FINGERUP, 77, 0.5f, 0.25f),
      fingerEvent(SDL_FINGERUP, 78, 0.5f, 0.25f),  // never went down
      keyEvent(SDL_KEYDOWN, SDLK_ESCAPE),
      keyEvent(SDL_KEYUP, SDLK_ESCAPE),
      keyEvent(SDL_KEYUP, SDLK_AC_BACK),
      keyEvent(SDL_KEYUP, SDLK_a),
  };
  for (const SDL_Event& e : input) {
    pump.handle(e);
    // One frame per event keeps a press and its release in separate frames, so the log follows the
    // input order.
    s.frames(1);
  }
  // The mouse is touch 0 and finger 77 becomes touch 1. Mouse y 150 in a window 200 high is 200 -
  // 150 = 50, while the finger at (0.5, 0.25) is pixel (50, 50) and so engine (50, 150).
  EXPECT_EQ(log,
            (std::vector<std::string>{"began 0 10,50", "moved 0 20,50", "ended 0 20,50",
                                      "began 1 50,150", "ended 1 50,150", "back", "back", "key"}));

  for (Uint8 w : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST,
                  SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_GAINED})
    pump.handle(windowEvent(w));
  // Focus events come in pairs here, and the second of a pair must not call the app again.
  EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  pump.handle(quit);
  EXPECT_TRUE(director()->isEnded());
  // After the quit event a step reports false, which tells the caller's loop to stop.
  EXPECT_FALSE(director()->stepFrame(eng::headless::kStep));
}

}  // namespace
