/*
 * Builds timed engine actions from waits, scales, moves, fades and turns. The helpers that act at
 * once pass their action to run, which starts it only when both node and action exist; the others
 * return it, mostly through orNothing, so a caller can place it in a larger sequence. A wait comes
 * from waitFor and is simply absent when the delay is zero or less. Where a target depends on the
 * node's present scale or rotation, that value is read when the helper is called, not when the
 * wait ends. No state is kept between calls.
 */
#include "toolkit/action_helpers.h"

#include <vector>

#include "engine/director.h"

using eng::Action;
using eng::ActionInterval;

namespace {

// A zero-length delay where a wait is asked for; sequences skip nulls.
Action* waitFor(float delay) { return delay > 0 ? eng::DelayTime::create(delay) : nullptr; }

// times < 0 means without end (-1 read as the largest unsigned count).
Action* repeatTimes(ActionInterval* inner, int times) {
  // Null passes through, so run or the enclosing sequence drops the step.
  if (!inner) return nullptr;
  if (times < 0) return eng::RepeatForever::create(inner);
  // The cast sees only zero or more. Both callers return early when times is 0.
  return eng::Repeat::create(inner, static_cast<unsigned>(times));
}

void run(eng::Node* node, Action* a) {
  if (node && a) node->runAction(a);
}

// Never null, so callers can put the result straight into a sequence.
ActionInterval* orNothing(ActionInterval* a) { return a ? a : eng::DelayTime::create(0); }

// Wraps the call in a sequence so that it has the ActionInterval type the rActSet functions
// return. fn runs when the action is played, not when it is built.
ActionInterval* setter(std::function<void()> fn) {
  return orNothing(
      eng::Sequence::create({eng::DelayTime::create(0), eng::CallFunc::create(std::move(fn))}));
}

// The scales of a jelly step list, each lasting `step` seconds, ending at 1. Steps are
// fractions of t taken in double: three float thirds of 0.5 s add up to just over 0.5 s and
// would end the jelly one frame late.
ActionInterval* scaleSteps(std::initializer_list<std::pair<float, float>> scales, double step) {
  // One step is added after the listed scales, so the whole lasts (pairs + 1) * step. Callers must
  // divide t to match: two pairs go with third, four pairs with fifth.
  std::vector<Action*> steps;
  for (auto [x, y] : scales) steps.push_back(eng::ScaleTo::create(step, x, y));
  steps.push_back(eng::ScaleTo::create(step, 1.f));
  return eng::Sequence::create(steps);
}

// Widens to double before dividing, so the rounding of a float quotient does not enter the step
// length.
double third(float t) { return static_cast<double>(t) / 3; }
double fifth(float t) { return static_cast<double>(t) / 5; }

eng::Size windowSize() { return eng::Director::getInstance()->getWinSize(); }

}  // namespace

void ActionSimpleJelly(eng::Node* node, float t, float) {
  run(node, scaleSteps({{0.95f, 1.05f}, {1.05f, 0.95f}}, third(t)));
}

// The two factors add up to 2: s = 0.9 gives (0.9, 1.1), then (1.1, 0.9), then 1.
void ActionSmartSimpleJelly(eng::Node* node, float s, float t) {
  run(node, scaleSteps({{s, 2 - s}, {2 - s, s}}, third(t)));
}

void ActionSmartSimpleJelly(eng::Node* node, float a, float b, float t) {
  run(node, scaleSteps({{a, b}, {b, a}}, third(t)));
}

// Outer and inner arguments pair up: x goes a, b, 1 while y goes d, c, 1. The wait is part of the
// repeated sequence, so it comes before each round: delay 0.5, t 0.3 and times 3 take 3 * 0.8 =
// 2.4 seconds.
void ActionSmartSimpleJelly(eng::Node* node, float a, float b, float c, float d, float t,
                            float delay, int times) {
  if (times == 0) return;
  ActionInterval* once =
      eng::Sequence::create({waitFor(delay), scaleSteps({{a, d}, {b, c}}, third(t))});
  run(node, repeatTimes(once, times));
}

// Four listed poses and the closing scale of 1 make five steps, hence a fifth of t for each.
void ActionDoubleJelly(eng::Node* node, float t, float) {
  run(node, scaleSteps({{1.2f, 1.2f}, {1.f, 1.2f}, {1.2f, 1.f}, {1.f, 1.2f}}, fifth(t)));
}

void ActionSmartDoubleJelly(eng::Node* node, float, float t, float delay) {
  run(node, eng::Sequence::create(
                {waitFor(delay),
                 scaleSteps({{1.2f, 1.2f}, {1.f, 1.2f}, {1.2f, 1.f}, {1.f, 1.2f}}, fifth(t))}));
}

void ActionBouncingJelly(eng::Node* node, float t, float delay) {
  run(node, eng::Sequence::create({waitFor(delay), eng::ScaleTo::create(fifth(t), 1.2f, 0.9f),
                                   eng::ScaleTo::create(fifth(t), 0.85f, 1.f),
                                   eng::JumpBy::create(2 * fifth(t), {0, 0}, 25, 1),
                                   eng::ScaleTo::create(fifth(t), 1.f)}));
}

void ActionScale(eng::Node* node, float factor, float t, float delay) {
  if (!node) return;
  // The factor applies to the scale at the time of the call: 0.5 with factor 1.2 aims for 0.6.
  // Calling this in the middle of another scale action therefore takes the halfway value as its
  // base.
  float sx = node->getScaleX() * factor, sy = node->getScaleY() * factor;
  // A node shrunk to nothing would stay at 0 whatever the factor, so the factor itself becomes the
  // target scale. If just one axis is 0, that axis stays 0.
  if (node->getScaleX() == 0 && node->getScaleY() == 0) sx = sy = factor;
  run(node, eng::Sequence::create({waitFor(delay), eng::ScaleTo::create(t, sx, sy)}));
}

void ActionScaleInOut(eng::Node* node, float factor, float t, float delay, int times) {
  if (!node || times == 0) return;
  // The starting scale is saved and is the target of the way back, so repeated rounds do not build
  // on each other.
  float sx = node->getScaleX(), sy = node->getScaleY();
  ActionInterval* inOut = eng::Sequence::create(
      {eng::ScaleTo::create(t, sx * factor, sy * factor), eng::ScaleTo::create(t, sx, sy)});
  // The wait stands outside the repeat and happens once. Each round takes 2 * t: delay 1, t 0.2
  // and times 3 take 1 + 3 * 0.4 = 2.2 seconds.
  run(node, eng::Sequence::create({waitFor(delay), repeatTimes(inOut, times)}));
}

// An axis whose scale is 0 stays 0; the fallback of ActionScale does not apply here.
void ActionScaleXY(eng::Node* node, float fx, float fy, float t, float delay) {
  if (!node) return;
  run(node, eng::Sequence::create({waitFor(delay), eng::ScaleTo::create(t, node->getScaleX() * fx,
                                                                        node->getScaleY() * fy)}));
}

// The engine is 2D: the z factor has nothing to scale.
void ActionScaleXYZ(eng::Node* node, float fx, float fy, float, float t, float delay) {
  ActionScaleXY(node, fx, fy, t, delay);
}

void ActionOpacity(eng::Node* node, float opacity, float t, float delay) {
  // Clamped before the cast, because converting a float outside the range of uint8_t is undefined.
  // 300 becomes 255, -5 becomes 0, and 127.9 loses its fraction and becomes 127.
  float o = opacity > 255 ? 255 : opacity > 0 ? opacity : 0;  // also maps NaN to 0
  run(node,
      eng::Sequence::create({waitFor(delay), eng::FadeTo::create(t, static_cast<uint8_t>(o))}));
}

void ActionRotation(eng::Node* node, float angle, float t, float delay) {
  run(node, eng::Sequence::create({waitFor(delay), eng::RotateTo::create(t, angle)}));
}

void ActionRotationX(eng::Node* node, float angle, float t, float delay) {
  if (!node) return;
  // RotateTo takes both axes, so the present Y value is passed as its own target to keep that axis
  // still.
  run(node, eng::Sequence::create(
                {waitFor(delay), eng::RotateTo::create(t, angle, node->getRotationSkewY())}));
}

void ActionRotationY(eng::Node* node, float angle, float t, float delay) {
  if (!node) return;
  run(node, eng::Sequence::create(
                {waitFor(delay), eng::RotateTo::create(t, node->getRotationSkewX(), angle)}));
}

void ActionRotationXY(eng::Node* node, float ax, float ay, float t, float delay) {
  run(node, eng::Sequence::create({waitFor(delay), eng::RotateTo::create(t, ax, ay)}));
}

void ActionRotationDefault(eng::Node* node, float t, float delay) {
  ActionRotation(node, 0, t, delay);
}

void ActionMoveBy(eng::Node* node, float dx, float dy, float t, float delay) {
  run(node, eng::Sequence::create({waitFor(delay), eng::MoveBy::create(t, {dx, dy})}));
}

void ActionMoveTo(eng::Node* node, float x, float y, float t, float delay) {
  run(node, eng::Sequence::create({waitFor(delay), eng::MoveTo::create(t, {x, y})}));
}

// Here delay comes before t, while the overload it calls takes t first, so the two change places.
void ActionMoveTo(eng::Node* node, float delay, float t, eng::Vec2 target) {
  ActionMoveTo(node, target.x, target.y, t, delay);
}

void NodeActionDefault(eng::Node* node) {
  if (!node) return;
  // Must come before the new action starts, or it would stop that one too. It also ends older
  // actions that would fight over the same scale and opacity.
  node->stopAllActions();
  run(node, eng::Spawn::create({eng::ScaleTo::create(0.5, 1.f), eng::FadeTo::create(0.5, 255)}));
}

// Opacity is not restored: a node stopped halfway through a fade keeps the opacity it had.
void NodeActionDefaultScale(eng::Node* node) {
  if (!node) return;
  node->stopAllActions();
  run(node, eng::ScaleTo::create(0.5, 1.f));
}

void NodeStopAction(eng::Node* node) {
  if (node) node->stopAllActions();
}

void HideNode(eng::Node* node) {
  if (node) node->setVisible(false);
}

void ShowNode(eng::Node* node) {
  if (node) node->setVisible(true);
}

// The visible flag is left alone, so ShowNode does not undo this; ShowNodeWithOpacity does.
void HideNodeWithOpacity(eng::Node* node) {
  if (node) node->setOpacity(0);
}

void ShowNodeWithOpacity(eng::Node* node) {
  if (node) node->setOpacity(255);
}

ActionInterval* rActionScaleZero(float t, float delay) {
  return orNothing(eng::Sequence::create({waitFor(delay), eng::ScaleTo::create(t, 0.f)}));
}

// The back-out easing runs slightly past scale 1 before settling on it.
ActionInterval* rActionPopOpen(float t, float delay) {
  return orNothing(eng::Sequence::create(
      {waitFor(delay), eng::EaseBackOut::create(eng::ScaleTo::create(t, 1.f))}));
}

// The back-in easing first pulls the other way, so the node swells a little before it shrinks.
ActionInterval* rActionPopClose(float t, float delay) {
  return orNothing(eng::Sequence::create(
      {waitFor(delay), eng::EaseBackIn::create(eng::ScaleTo::create(t, 0.f))}));
}

// The delay is a pause at 100 percent between filling and emptying, not a wait at the start. With
// t = 1 and delay = 0.5 the whole takes 2.5 seconds.
ActionInterval* rActionProgress(float t, float delay) {
  return orNothing(eng::Sequence::create(
      {eng::ProgressTo::create(t, 100), waitFor(delay), eng::ProgressTo::create(t, 0)}));
}

// Moves from wherever the node is when the wait ends; rActionEntry sets its own starting point.
ActionInterval* rActionEaseEntry(eng::Vec2 target, float delay, float t) {
  return orNothing(eng::Sequence::create(
      {waitFor(delay), eng::EaseBackOut::create(eng::MoveTo::create(t, target))}));
}

ActionInterval* rActionEaseExit(eng::Vec2 target, float delay, float t) {
  return orNothing(eng::Sequence::create(
      {waitFor(delay), eng::EaseBackIn::create(eng::MoveTo::create(t, target))}));
}

ActionInterval* rActionEntry(eng::Vec2 target, float delay, float t) {
  const float w = windowSize().width;
  // Starts one window width away on the side nearer the target. For a width of 800, target x 300
  // starts at -500 and target x 500 at 1300; exactly half counts as left.
  eng::Vec2 start =
      target.x <= w / 2 ? eng::Vec2(target.x - w, target.y) : eng::Vec2(target.x + w, target.y);
  // Place comes before the wait, so the node spends the delay at the start point and not at its
  // old position.
  return orNothing(
      eng::Sequence::create({eng::Place::create(start), waitFor(delay),
                             eng::EaseBackOut::create(eng::MoveTo::create(t, target))}));
}

ActionInterval* rActionEntry(eng::Vec2 target, int side, float delay, float t) {
  const eng::Size win = windowSize();
  eng::Vec2 start;
  // The side codes are 0 from above, 1 from below, 2 from the left and 3 from the right, each one
  // full window size away from the target.
  switch (side) {
    case 0:
      start = {target.x, target.y + win.height};
      break;
    case 1:
      start = {target.x, target.y - win.height};
      break;
    case 2:
      start = {target.x - win.width, target.y};
      break;
    case 3:
      start = {target.x + win.width, target.y};
      break;
    // An unknown side still gives a working entry, from the parent's origin.
    default:
      start = {0, 0};
      break;
  }
  return orNothing(
      eng::Sequence::create({eng::Place::create(start), waitFor(delay),
                             eng::EaseBackOut::create(eng::MoveTo::create(t, target))}));
}

ActionInterval* rActionAnimate(const std::string& prefix, int count, float delay, int loops) {
  std::vector<std::string> files;
  for (int i = 1; i <= count; ++i) files.push_back(prefix + std::to_string(i) + ".png");
  // A count of zero or less names no frames; the caller then gets a zero-length delay in place of
  // an animation.
  if (files.empty()) return orNothing(nullptr);
  return orNothing(eng::Animate::create(files, delay, loops));
}

ActionInterval* rActionAnimate(const std::string* names, int count, float delay, int loops) {
  std::vector<std::string> files;
  // Element 0 is never read, so the array needs count + 1 elements. A null array ends up as the
  // empty case below.
  if (names)
    for (int i = 1; i <= count; ++i) files.push_back(names[i]);
  if (files.empty()) return orNothing(nullptr);
  return orNothing(eng::Animate::create(files, delay, loops));
}

ActionInterval* rActionTextureChange(const std::string& file) {
  return orNothing(eng::TextureChange::create(file, 0.01));
}

// The closures keep their node alive until they have run or the action is dropped, so a
// node removed in the meantime is never touched after it is freed.
ActionInterval* rActSetTexture(eng::Sprite* sprite, const std::string& file) {
  eng::RefPtr<eng::Sprite> s(sprite);
  return setter([s, file] {
    // Looks for the extension anywhere in the name and minds the case: "hero.PNG" leaves the
    // texture as it is.
    if (s && (file.find(".png") != std::string::npos || file.find(".jpg") != std::string::npos))
      s->setTexture(file);
  });
}

// The text is copied when the action is built, so later changes to the caller's string do not
// show.
ActionInterval* rActSetString(eng::Label* label, const std::string& text) {
  eng::RefPtr<eng::Label> l(label);
  return setter([l, text] {
    if (l) l->setString(text);
  });
}

ActionInterval* rActSetLocalZorder(eng::Node* node, int z) {
  eng::RefPtr<eng::Node> n(node);
  return setter([n, z] {
    if (n) n->setLocalZOrder(z);
  });
}

ActionInterval* rActSetTag(eng::Node* node, int tag) {
  eng::RefPtr<eng::Node> n(node);
  return setter([n, tag] {
    if (n) n->setTag(tag);
  });
}

ActionInterval* rActSetName(eng::Node* node, const std::string& name) {
  eng::RefPtr<eng::Node> n(node);
  return setter([n, name] {
    if (n) n->setName(name);
  });
}

// Only the raw pointer is captured, so unlike the node setters nothing here prolongs the life of
// the target. The value is fixed when the action is built.
ActionInterval* rActSetBool(bool* target, bool value) {
  return setter([target, value] {
    if (target) *target = value;
  });
}

ActionInterval* rActSetInt(int* target, int value) {
  return setter([target, value] {
    if (target) *target = value;
  });
}

ActionInterval* rActSetFloat(float* target, float value) {
  return setter([target, value] {
    if (target) *target = value;
  });
}

ActionInterval* rActSetString(std::string* target, const std::string& value) {
  return setter([target, value] {
    if (target) *target = value;
  });
}
