// Action families and the action manager, stepped through the headless harness (1/60 s
// frames) or, for single large steps, through the manager directly.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "tests/harness/harness.h"

using namespace eng;

namespace {

// Gives each test a fresh session with a running scene and one empty node in it. The session is a
// member, so it is built before SetUp and lives until the test is over; scene and node are plain
// pointers held by the tree.
class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene::create();
    session.run(scene);
    node = Node::create();
    scene->addChild(node);
  }
  // Frame numbers let a test measure the distance between two callbacks without adding up times.
  uint64_t frame() const { return Director::getInstance()->frameCount(); }

  harness::Session session;
  Scene* scene = nullptr;
  Node* node = nullptr;
};

TEST_F(ActionsTest, ThirtyDegreeTurnFrom330EndsAtExactly360) {
  // Actions made ahead would be freed by the end-of-frame pool; each is made when it runs.
  const std::function<Action*()> turns[] = {[] { return RotateBy::create(0.5, 30); },
                                            [] { return RotateTo::create(0.5, 360); }};
  for (const auto& make : turns) {
    node->setRotation(330);
    node->runAction(make());
    // The first frame starts an action with no time elapsed, so an action of n steps needs n + 1
    // frames. Here 29 steps reach 359 degrees, and the 31st frame brings the last one.
    session.frames(30);  // the start frame plus 29 steps: 29/30 of the turn
    EXPECT_LT(node->getRotation(), 360.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    session.frames(1);
    // The end must be exactly 360, neither wrapped to 0 nor off by a rounding rest.
    EXPECT_EQ(node->getRotation(), 360.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  }
}

TEST_F(ActionsTest, RotateToTakesTheShortWayFromTheReducedRotation) {
  struct Case {
    float from, to, end;
  };
  // The start is first reduced to 0..360, then the shorter way to the target is added, so the end
  // may lie outside that range. From 350 to 10 is +20 and ends at 370; -30 becomes 330 and ends at
  // 390; 765 becomes 45. Half turns go straight: 0 to 180 is +180, 180 to 0 is -180.
  const Case cases[] = {
      {330, 360, 360}, {10, 350, -10}, {350, 10, 370},  {370, 0, 0},       {-90, 90, 90},
      {0, 180, 180},   {765, 90, 90},  {0, -170, -170}, {-30, 30, 390},    {720, 720, 0},
      {180, 0, 0},     {90, 450, 90},  {0, 540, 180},   {-720.5f, 0, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    node->setRotation(c.from);
    node->runAction(RotateTo::create(1, c.to));
    // One second is 60 steps, plus the start frame.
    session.frames(61);
    EXPECT_FLOAT_EQ(node->getRotation(), c.end);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  }
  // Halfway, the rotation runs from the reduced start, not from the old value.
  node->setRotation(370);
  // 370 becomes 10, and half way to 30 is 20. Running from the unreduced value would give 200
  // here.
  node->runAction(RotateTo::create(1, 30));
  session.frames(31);
  EXPECT_FLOAT_EQ(node->getRotation(), 20);
}

TEST_F(ActionsTest, MoveThenCallFiresOnTheFrameAtOneSecond) {
  // Zero stands for "not called yet", which the checks below rely on.
  uint64_t started = 0, called = 0;
  auto* seq = Sequence::create({CallFunc::create([&] { started = frame(); }),
                                MoveBy::create(1, Vec2(60, 0)),
                                CallFunc::create([&] { called = frame(); })});
  node->runAction(seq);
  // "Runs an action" from the moment runAction returns, before any step.
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
  session.frames(1);
  ASSERT_NE(started, 0u) << "an instant first part applies in the frame the sequence starts";
  // That makes 60 frames but only 59 steps, so the move is one step short and the closing call
  // must not have come.
  session.frames(59);
  EXPECT_EQ(called, 0u);
  EXPECT_LT(node->getPositionX(), 60.0f);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
  session.frames(1);
  // The closing call comes in the very frame in which the move ends, with no extra frame between
  // the parts.
  EXPECT_EQ(called - started, 60u);
  EXPECT_EQ(node->getPosition(), Vec2(60, 0));
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, InstantFirstPartAppliesInTheSameFrame) {
  // The first three parts take no time and are all worked off in the start frame. The delay behind
  // them keeps the sequence running, so the count of 1 can still be seen.
  node->runAction(Sequence::create(
      {Place::create(Vec2(5, 7)), Hide::create(), ScaleTo::create(0, 3), DelayTime::create(1)}));
  session.frames(1);
  EXPECT_EQ(node->getPosition(), Vec2(5, 7));
  EXPECT_FALSE(node->isVisible());
  EXPECT_EQ(node->getScale(), 3.0f) << "a zero-length action lands on its end value at once";
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, RepeatForeverKeepsRunning) {
  int ticks = 0, perFrame = 0;
  node->runAction(RepeatForever::create(
      Sequence::create({DelayTime::create(0.5), CallFunc::create([&] { ++ticks; })})));
  node->runAction(RepeatForever::create(CallFunc::create([&] { ++perFrame; })));
  session.frames(1);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(perFrame, 1);
  // 30 frames are 29 steps, just short of the 0.5 s delay; the next frame brings the first tick.
  session.frames(29);
  EXPECT_EQ(ticks, 0);
  session.frames(1);
  EXPECT_EQ(ticks, 1);
  session.seconds(10);
  // 10 s are 600 more steps, or 20 rounds of 30, so 1 + 20 = 21. A start frame lost in every round
  // would give fewer. The call without length has run 31 + 600 = 631 times.
  EXPECT_EQ(ticks, 21);
  EXPECT_EQ(perFrame, 631) << "a zero-length inner action runs once per frame";
  EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
  node->stopAllActions();
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, RepeatRunsItsCountAndPassesTimeOn) {
  node->runAction(Repeat::create(MoveBy::create(0.25, Vec2(10, 0)), 3));
  // Three rounds of 15 steps and a single start frame make 46; the rounds after the first do not
  // spend a start frame of their own.
  session.frames(46);
  EXPECT_EQ(node->getPositionX(), 30.0f);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, BackEasingOvershootsAndLandsOnTheEnd) {
  struct Case {
    const char* name;
    // A plain function pointer, so the inner move and its easing are made only when the case runs.
    // The lambdas name their return type because the pointer needs the base type.
    ActionInterval* (*make)(ActionInterval*);
    bool overshootsEnd;  // out: beyond the end; in: behind the start
  };
  const Case cases[] = {
      {"out", [](ActionInterval* a) -> ActionInterval* { return EaseBackOut::create(a); }, true},
      {"in", [](ActionInterval* a) -> ActionInterval* { return EaseBackIn::create(a); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node->setPosition(0, 0);
    node->runAction(c.make(MoveBy::create(1, Vec2(100, 0))));
    float lo = 0, hi = 0;
    // The lowest and highest positions are gathered over the start frame and 59 steps, since the
    // swing past the line can be seen only on the way, not at the end.
    for (int i = 0; i < 60; ++i) {
      session.frames(1);
      lo = std::min(lo, node->getPositionX());
      hi = std::max(hi, node->getPositionX());
    }
    EXPECT_LT(node->getPositionX(), 100.0f + 11);  // not done yet on frame 59
    session.frames(1);
    // The last step writes the true end of the move, however far the curve has swung before.
    EXPECT_EQ(node->getPositionX(), 100.0f);
    // The classic overshoot 1.70158 peaks about 10 % past the end.
    if (c.overshootsEnd) {
      EXPECT_NEAR(hi, 110, 0.5);
      EXPECT_EQ(lo, 0.0f);
    } else {
      EXPECT_NEAR(lo, -10, 0.5);
    }
  }
}

TEST_F(ActionsTest, SquashSequenceEndsAtExactlyScaleOne) {
  node->runAction(Sequence::create({ScaleTo::create(0.25, 1.1f, 0.9f), ScaleTo::create(0.25, 1),
                                    ScaleTo::create(0.25, 0.9f, 1.1f), ScaleTo::create(0.25, 1)}));
  // The start frame and 15 steps end the first part exactly, so its end scale can be read before
  // the next part changes it.
  session.frames(16);
  EXPECT_EQ(node->getScaleX(), 1.1f);
  EXPECT_EQ(node->getScaleY(), 0.9f);
  // The other three parts take 45 steps, which shows that no frame is lost between the four.
  session.frames(45);
  EXPECT_EQ(node->getScaleX(), 1.0f);
  EXPECT_EQ(node->getScaleY(), 1.0f);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  // ScaleBy multiplies what is there when it starts.
  node->setScale(2);
  node->runAction(ScaleBy::create(0.5, 1.5f, 0.5f));
  // 2 * 1.5 = 3 and 2 * 0.5 = 1, reached after 30 steps.
  session.frames(31);
  EXPECT_EQ(node->getScaleX(), 3.0f);
  EXPECT_EQ(node->getScaleY(), 1.0f);
}

TEST_F(ActionsTest, MovesStackWithOutsidePositionChanges) {
  struct Case {
    const char* name;
    std::function<Action*()> make;
    Vec2 end;  // from (10, 10), with (0, 50) added from outside halfway
  };
  // The actions add their movement to wherever the node is now, so an outside shift is kept. Move
  // to (200, 10) with 50 added to the height ends at (200, 60), not at the target that was given.
  const Case cases[] = {
      {"move by", [] { return MoveBy::create(1, Vec2(100, 0)); }, Vec2(110, 60)},
      {"move to", [] { return MoveTo::create(1, Vec2(200, 10)); }, Vec2(200, 60)},
      {"jump by", [] { return JumpBy::create(1, Vec2(100, 0), 30, 2); }, Vec2(110, 60)},
      {"jump to", [] { return JumpTo::create(1, Vec2(200, 10), 30, 3); }, Vec2(200, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node->setPosition(10, 10);
    node->runAction(c.make());
    session.frames(31);
    // This is written between two frames while the action runs; an action that set positions from
    // its remembered start would wipe it out on the next step.
    node->setPosition(node->getPosition() + Vec2(0, 50));
    session.frames(30);
    EXPECT_EQ(node->getPosition(), c.end);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  }
  // Two moves at once add up.
  node->setPosition(0, 0);
  node->runAction(MoveBy::create(1, Vec2(100, 0)));
  node->runAction(MoveBy::create(0.5, Vec2(0, 40)));
  session.frames(61);
  // Two actions add many small steps to the same position, so rounding is allowed for here.
  EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
  EXPECT_NEAR(node->getPositionY(), 40, 1e-3);
}

TEST_F(ActionsTest, JumpHopsAboveTheLine) {
  node->setPosition(0, 0);
  node->runAction(JumpBy::create(1, Vec2(60, 0), 40, 1));
  // The height comes on top of the straight line: half of 60 across and the full 40 up. At the end
  // it is back to 0, leaving just the move.
  session.frames(31);  // halfway: the top of the single hop
  EXPECT_FLOAT_EQ(node->getPositionX(), 30);
  EXPECT_FLOAT_EQ(node->getPositionY(), 40);
  session.frames(30);
  EXPECT_EQ(node->getPosition(), Vec2(60, 0));
}

TEST_F(ActionsTest, OneLargeStepCompletesSeveralParts) {
  ActionManager* am = Director::getInstance()->getActionManager();
  bool called = false;
  node->runAction(
      Sequence::create({MoveBy::create(0.5, Vec2(10, 0)), MoveBy::create(0.5, Vec2(0, 10)),
                        CallFunc::create([&] { called = true; }), MoveBy::create(1, Vec2(4, 0))}));
  am->update(0);  // the first step, no time elapsed
  // 1.25 s use up both half-second moves and the call and leave 0.25 s for the last move, which
  // covers 1 of its 4 units: 10 + 1 = 11.
  am->update(1.25);
  EXPECT_TRUE(called);
  EXPECT_FLOAT_EQ(node->getPositionX(), 11);
  EXPECT_EQ(node->getPositionY(), 10.0f);
  am->update(0.75);
  EXPECT_EQ(node->getPosition(), Vec2(14, 10));
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

  // Repeats and spawns pass the leftover on the same way.
  node->setPosition(0, 0);
  // After 0.35 s three rounds of 0.1 s are done and the fourth is half done, so x is 3.5. In the
  // spawn the short move has finished with 1, and the long one stands at 0.35 / 0.4 = 0.875.
  node->runAction(Repeat::create(MoveBy::create(0.1, Vec2(1, 0)), 5));
  node->runAction(
      Spawn::create({MoveBy::create(0.2, Vec2(0, 1)), MoveBy::create(0.4, Vec2(0, 1))}));
  am->update(0);
  am->update(0.35);
  EXPECT_FLOAT_EQ(node->getPositionX(), 3.5f);
  EXPECT_FLOAT_EQ(node->getPositionY(), 1 + 0.875f);
  // A step far longer than what is left must stop at the ends and not carry the node beyond them.
  am->update(10);
  EXPECT_EQ(node->getPositionX(), 5.0f);
  EXPECT_EQ(node->getPositionY(), 2.0f);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, ActionsStepOnlyInTheRunningScene) {
  Node* loose = Node::create();
  // Without this reference the end-of-frame pool would free the node during the frames below.
  RefPtr<Node> keep(loose);  // not in a scene, so nothing else holds it
  loose->runAction(MoveBy::create(0.5, Vec2(30, 0)));
  EXPECT_EQ(loose->getNumberOfRunningActions(), 1u);
  // The action counts as running but gets no steps, and the 60 frames outside the scene are not
  // made up for later.
  session.frames(60);
  EXPECT_EQ(loose->getPositionX(), 0.0f);
  scene->addChild(loose);
  session.frames(30);  // its first step comes now, so it is one frame short of the end
  EXPECT_LT(loose->getPositionX(), 30.0f);
  session.frames(1);
  EXPECT_EQ(loose->getPositionX(), 30.0f);

  // A paused ancestor holds its descendants' actions.
  Node* child = Node::create();
  node->addChild(child);
  child->runAction(MoveBy::create(0.5, Vec2(30, 0)));
  // The pause is set on the parent, while the action belongs to the child. After the resume it
  // takes the full 31 frames, so the paused time has not been counted.
  node->pause();
  session.frames(60);
  EXPECT_EQ(child->getPositionX(), 0.0f);
  node->resume();
  session.frames(31);
  EXPECT_EQ(child->getPositionX(), 30.0f);
}

TEST_F(ActionsTest, ActionsStepInStartOrderAndTheLaterWriteWins) {
  std::vector<int> order;
  node->runAction(CallFunc::create([&] { order.push_back(1); }));
  Node* other = Node::create();
  scene->addChild(other);
  other->runAction(CallFunc::create([&] { order.push_back(2); }));
  node->runAction(CallFunc::create([&] { order.push_back(3); }));
  session.frames(1);
  // The order follows the runAction calls even though two nodes take turns, so actions are not
  // grouped by node.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  // Both fades write the opacity in every frame, and the one started later writes last. After the
  // start frame and 6 steps the result is therefore 200, not 10 or a mixture.
  node->runAction(FadeTo::create(0.1, 10));
  node->runAction(FadeTo::create(0.1, 200));
  session.frames(7);
  EXPECT_EQ(node->getOpacity(), 200);
}

TEST_F(ActionsTest, PropertyActionsLandOnTheirEndValues) {
  auto* timer = ProgressTimer::create(Sprite::create());
  scene->addChild(timer);
  timer->setPercentage(20);
  // Unlike the turns in the first test, these actions may be made ahead: no frame passes between
  // the table and the loop that starts them, so the pool has not yet freed any.
  struct Case {
    const char* name;
    Node* target;
    Action* action;
    std::function<bool()> check;
  };
  node->setOpacity(100);
  node->setColor(Color3B{10, 20, 30});
  Node* tinted = Node::create();
  scene->addChild(tinted);
  tinted->setColor(Color3B{250, 100, 5});
  Node* faded = Node::create();
  scene->addChild(faded);
  faded->setOpacity(0);
  Node* shown = Node::create();
  scene->addChild(shown);
  shown->setVisible(false);
  const Case cases[] = {
      {"fade to", node, FadeTo::create(0.3, 7), [&] { return node->getOpacity() == 7; }},
      {"fade in", faded, FadeIn::create(0.3), [&] { return faded->getOpacity() == 255; }},
      {"tint to", node, TintTo::create(0.3, Color3B{200, 0, 100}),
       [&] {
         return node->getColor() == Color3B{200, 0, 100};
       }},
      {"tint by clamps", tinted, TintBy::create(0.3, 20, -50, -20),
       [&] {
         // 250 + 20 is held at 255 and 5 - 20 at 0, while 100 - 50 gives 50; the channels must not
         // wrap round.
         return tinted->getColor() == Color3B{255, 50, 0};
       }},
      {"progress to", timer, ProgressTo::create(0.3, 75),
       [&] { return timer->getPercentage() == 75; }},
      {"show", shown, Show::create(), [&] { return shown->isVisible(); }},
  };
  for (const Case& c : cases) c.target->runAction(c.action);
  // 0.3 s is exactly 18 steps after the start frame.
  session.frames(18);
  // Two are left on this node, the fade and the tint, as 18 frames bring just 17 steps. The others
  // belong to nodes of their own.
  EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
  EXPECT_FALSE(cases[0].check());
  session.frames(1);
  for (const Case& c : cases) EXPECT_TRUE(c.check()) << c.name;
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

  // The start value is part of the action, so the timer jumps from 75 to 100 first and stands at
  // 50 half way.
  timer->runAction(ProgressFromTo::create(1, 100, 0));
  session.frames(31);
  EXPECT_FLOAT_EQ(timer->getPercentage(), 50);
  node->runAction(FadeOut::create(0.5));
  session.frames(31);
  EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionsTest, StopsAndRemovalsInsideCallbacksAreSafe) {
  // Counted before the node is made, so the same number later means that it is gone completely.
  const long before = harness::liveNodes();
  Node* doomed = Node::create();
  scene->addChild(doomed);
  bool after = false;
  // RemoveSelf drops the last hold on the node in the middle of its own sequence. The sequence
  // must end there, although the call behind it takes no time and would otherwise run in the same
  // frame.
  doomed->runAction(Sequence::create(
      {DelayTime::create(0.1), RemoveSelf::create(), CallFunc::create([&] { after = true; })}));
  session.frames(6);  // the start frame and 5 steps: 1/60 s short of the delay
  EXPECT_EQ(doomed->getParent(), scene);
  session.frames(1);
  EXPECT_EQ(harness::liveNodes(), before) << "removed and freed with its actions";
  EXPECT_FALSE(after) << "nothing of a removed node's sequence runs after it went";

  int calls = 0;
  // The callback stops the very action that is calling it. Neither the move behind it nor another
  // round may follow, so calls stays at 1 and the node does not leave 0.
  node->runAction(RepeatForever::create(Sequence::create({CallFunc::create([&] {
                                                            ++calls;
                                                            node->stopAllActions();
                                                          }),
                                                          MoveBy::create(1, Vec2(5, 0))})));
  session.frames(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(node->getPositionX(), 0.0f);

  // Tags find and stop actions; an action already running is not run twice.
  auto* tagged = DelayTime::create(5);
  tagged->setTag(7);
  node->runAction(tagged);
  // Starting the same action again is ignored and does not restart it, so one stop by tag is
  // enough to clear the node.
  node->runAction(tagged);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
  EXPECT_EQ(node->getActionByTag(7), tagged);
  node->stopActionByTag(7);
  EXPECT_EQ(node->getActionByTag(7), nullptr);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

class FrameAnimationTest : public ActionsTest {
 protected:
  // The base SetUp must come first, as the sprite is added to its scene. The lookup must be set
  // before the sprite is made, or its first picture would not get the 10 x 20 size.
  void SetUp() override {
    ActionsTest::SetUp();
    // Missing pictures become placeholders of the size the lookup names.
    TextureCache::instance().setPlaceholderSizeLookup([](const std::string& f, Size& s) {
      static const std::map<std::string, Size> sizes = {{"anim_a.png", Size(10, 20)},
                                                        {"anim_b.png", Size(30, 40)},
                                                        {"anim_c.png", Size(50, 60)},
                                                        {"anim_x.png", Size(7, 7)}};
      // A name that is not in the table returns false and leaves the size as it was passed in.
      auto it = sizes.find(f);
      if (it == sizes.end()) return false;
      s = it->second;
      return true;
    });
    sprite = Sprite::create("anim_a.png");
    scene->addChild(sprite);
  }
  // The texture cache is shared by the whole program, so the lookup is taken out again; left in,
  // it would change the picture sizes in later tests.
  void TearDown() override { TextureCache::instance().setPlaceholderSizeLookup(nullptr); }
  Sprite* sprite = nullptr;
};

TEST_F(FrameAnimationTest, KeepsItsLastFrameAndChangesTheContentSize) {
  // Three pictures of 0.1 s shown twice are 36 steps. Six steps go to each picture, so the second
  // appears on frame 7 and the third on frame 13.
  sprite->runAction(Animate::create({"anim_a.png", "anim_b.png", "anim_c.png"}, 0.1, 2));
  session.frames(6);
  EXPECT_EQ(sprite->getContentSize(), Size(10, 20));
  session.frames(1);  // 0.1 s after the start frame
  EXPECT_EQ(sprite->getContentSize(), Size(30, 40));
  EXPECT_EQ(sprite->getFileName(), "anim_b.png");
  // The picture is written only when the frame changes, so an outside change stays until then.
  sprite->setTexture("anim_x.png");
  session.frames(5);
  EXPECT_EQ(sprite->getFileName(), "anim_x.png");
  session.frames(1);
  EXPECT_EQ(sprite->getContentSize(), Size(50, 60));
  session.frames(6);
  EXPECT_EQ(sprite->getFileName(), "anim_a.png") << "second loop";
  // That is frame 36, or 35 steps, so the last picture is showing but its time is not yet up; the
  // next frame ends the action.
  session.frames(17);
  EXPECT_EQ(sprite->getFileName(), "anim_c.png");
  EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
  session.frames(1);
  EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
  session.frames(30);
  // The action does not put the first picture back when it is over, so both the name and the size
  // stay as the last frame left them.
  EXPECT_EQ(sprite->getFileName(), "anim_c.png");
  EXPECT_EQ(sprite->getContentSize(), Size(50, 60));
}

TEST_F(FrameAnimationTest, WithoutEndAndTextureChange) {
  // A loop count of -1 runs until it is stopped, which is why the test stops it before going on.
  sprite->runAction(Animate::create({"anim_b.png", "anim_c.png"}, 0.5, -1));
  session.frames(571);  // 9.5 s after the start frame: an odd count of half seconds
  EXPECT_EQ(sprite->getFileName(), "anim_c.png");
  // 599 steps are one short of 10 s. The next frame makes twenty half seconds, an even count, so
  // the first picture is back.
  session.frames(29);
  EXPECT_EQ(sprite->getFileName(), "anim_c.png");
  session.frames(1);
  EXPECT_EQ(sprite->getFileName(), "anim_b.png");
  EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
  sprite->stopAllActions();

  // The picture changes at the start, and the action then lasts out its 0.2 s, or 12 steps, before
  // it counts as finished.
  sprite->runAction(TextureChange::create("anim_x.png", 0.2));
  session.frames(1);
  EXPECT_EQ(sprite->getContentSize(), Size(7, 7));
  EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
  session.frames(12);
  EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

}  // namespace
