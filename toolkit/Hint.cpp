/*
 * Points the player at things with sprites that are made once and then only moved. init creates
 * them far off screen, a show call replaces the sprite's running actions with new ones, and a hide
 * call stops them and parks the sprite again. The hand and its press mark run separate sequences
 * that stay in step because their times add up alike. Arrows and circles sit in slots 0 to 30,
 * slot 0 serving the single-hint calls. init must have succeeded first, since the show calls use
 * the sprites without null checks.
 */
#include "toolkit/Hint.h"

#include "engine/actions.h"
#include "toolkit/node_helpers.h"

namespace {

constexpr eng::Vec2 kHandPark{100000, 100000};    // ring and hand, made and hidden
constexpr eng::Vec2 kMultiMade{500000, 500000};   // arrows and circles when made
constexpr eng::Vec2 kMultiPark{100000, 1000000};  // arrows and circles hidden again
constexpr unsigned kEndless = 1000000;            // far longer than any game
constexpr float kPressedScale = 0.63f;
constexpr eng::Vec2 kFingertip{0.3898f, 0.81538f};

// A delay of zero or less gives null, not a zero-length action.
eng::Action* waitFor(float delay) { return delay > 0 ? eng::DelayTime::create(delay) : nullptr; }

// A counted repeat still has an end, so it can stand as the last step of a Sequence. At one second
// a round it lasts over eleven days.
eng::ActionInterval* endless(std::initializer_list<eng::Action*> steps) {
  return eng::Repeat::create(eng::Sequence::create(steps), kEndless);
}

void stopAndPark(eng::Node* n, eng::Vec2 park) {
  if (!n) return;
  // Stop first, or a pending Place or MoveTo would bring the parked sprite back.
  n->stopAllActions();
  n->setPosition(park);
}

// The upper bound is inclusive because the arrays hold 31 entries: 30 passes, 31 and -1 do not.
bool validIndex(int i) { return i >= 0 && i <= Hint::kMultiCount; }

eng::Action* bobbing() {
  return endless({eng::MoveBy::create(1, {0, 20}), eng::MoveBy::create(1, {0, -20})});
}

}  // namespace

Hint* Hint::create() { return eng::createAutoreleased<Hint>(); }

bool Hint::init() {
  if (!eng::Layer::init()) return false;
  ring_ = createSprite(this, "RoundHint.png", 1, 1, kHandPark);
  hand_ = createSprite(this, "HandHint_1.png", handScale_, handScale_, kHandPark);
  if (!ring_ || !hand_) return false;
  hand_->setRotation(-45);
  // Positions and scaling refer to this anchor, so the fingertip stays on the target while the
  // hand shrinks and grows.
  hand_->setAnchorPoint(kFingertip);
  eng::Size hs = hand_->getContentSize();
  // As a child of the hand, the mark follows its moves, rotation and scale.
  press_ = createSprite(hand_, "HandHint_2.png", 1, 1, {hs.width / 2, hs.height / 2});
  if (!press_) return false;
  press_->setVisible(false);
  for (int i = 0; i <= kMultiCount; ++i) {
    arrows_[i] = createSprite(this, "hint-arrow.png", 1, 1, kMultiMade);
    circles_[i] = createSprite(this, "Hint_Circle.png", 1, 1, kMultiMade);
    if (!arrows_[i] || !circles_[i]) return false;
    arrows_[i]->setAnchorPoint({0.5f, 0});
    circles_[i]->setFlippedY(true);
  }
  return true;
}

void Hint::pressHint(float delay, eng::Vec2 point) {
  HideHandHint();
  hand_->runAction(eng::Sequence::create({waitFor(delay), eng::Place::create(point),
                                          endless({eng::ScaleTo::create(0.5, kPressedScale),
                                                   eng::ScaleTo::create(0.5, handScale_)})}));
  // Half a second shown and half hidden matches the hand's one-second pulse, so the mark shows
  // while the hand shrinks.
  press_->runAction(eng::Sequence::create(
      {waitFor(delay), endless({eng::Show::create(), eng::DelayTime::create(0.5),
                                eng::Hide::create(), eng::DelayTime::create(0.5)})}));
}

void Hint::OneWayHint(float delay, eng::Vec2 from, eng::Vec2 to) {
  HideHandHint();
  // HideHandHint leaves the scale alone; after TwoWayHint it may still be 0.63, so the first press
  // would show no movement.
  hand_->setScale(handScale_);
  hand_->runAction(eng::Sequence::create(
      {waitFor(delay), eng::Place::create(from),
       endless({eng::ScaleTo::create(0.5, kPressedScale), eng::MoveTo::create(2, to),
                eng::ScaleTo::create(0.5, handScale_), eng::Place::create(from)})}));
  // Shown for press plus travel, 0.5 + 2 s, then hidden for the 0.5 s release. Both loops last 3
  // s; change their times together.
  press_->runAction(eng::Sequence::create(
      {waitFor(delay), endless({eng::Show::create(), eng::DelayTime::create(2.5),
                                eng::Hide::create(), eng::DelayTime::create(0.5)})}));
}

void Hint::TwoWayHint(float delay, eng::Vec2 a, eng::Vec2 b) {
  HideHandHint();
  hand_->runAction(eng::Sequence::create(
      {waitFor(delay), eng::Place::create(a), eng::ScaleTo::create(0.5, kPressedScale),
       endless({eng::MoveTo::create(2, b), eng::MoveTo::create(2, a)})}));
  // The extra half second lets the hand finish shrinking; the mark then stays on, as the hand
  // never lifts between a and b.
  press_->runAction(eng::Sequence::create({waitFor(delay + 0.5f), eng::Show::create()}));
}

void Hint::HideHandHint() {
  stopAndPark(hand_, kHandPark);
  press_->stopAllActions();
  // Stopping the blink can leave the mark visible, so it is hidden explicitly.
  press_->setVisible(false);
}

void Hint::ShowRoundHint(float delay, eng::Vec2 point) {
  // The ring is not parked here, so during a delay it stays where it was.
  ring_->stopAllActions();
  ring_->runAction(eng::Sequence::create(
      {waitFor(delay), eng::Place::create(point),
       endless({eng::ScaleTo::create(0.3, 0.9f), eng::ScaleTo::create(0.3, 1.f)})}));
}

void Hint::HideRoundHint() { stopAndPark(ring_, kHandPark); }

void Hint::ShowArrowHint(float, eng::Vec2 point) { ShowMultiArrowHint(0, point); }

void Hint::HideArrowHint() { HideMultiArrowHint(0); }

void Hint::ShowMultiArrowHint(int index, eng::Vec2 point) {
  if (!validIndex(index)) return;
  eng::Sprite* a = arrows_[index];
  a->stopAllActions();
  // Setting the position after the stop also clears any offset left by a half-finished bob.
  a->setPosition(point);
  a->runAction(bobbing());
}

void Hint::ShowMultiArrowHint(float delay, int index, eng::Vec2 point) {
  if (!validIndex(index)) return;
  eng::Sprite* a = arrows_[index];
  a->stopAllActions();
  a->runAction(eng::Sequence::create({waitFor(delay), eng::Place::create(point), bobbing()}));
}

void Hint::HideMultiArrowHint(int index) {
  if (validIndex(index)) stopAndPark(arrows_[index], kMultiPark);
}

// Starts at 1, so the single arrow in slot 0 stays.
void Hint::HideAllMultiArrowHint() {
  for (int i = 1; i <= kMultiCount; ++i) HideMultiArrowHint(i);
}

void Hint::ShowCircleHint(float, eng::Vec2 point) { ShowMultiCircleHint(0, point); }

void Hint::HideCircleHint() { HideMultiCircleHint(0); }

void Hint::ShowMultiCircleHint(int index, eng::Vec2 point) {
  if (!validIndex(index)) return;
  eng::Sprite* c = circles_[index];
  c->stopAllActions();
  c->setPosition(point);
  // 20 degrees a second, a full turn in 18 s.
  c->runAction(eng::RepeatForever::create(eng::RotateBy::create(1, 20)));
}

void Hint::HideMultiCircleHint(int index) {
  if (validIndex(index)) stopAndPark(circles_[index], kMultiPark);
}

void Hint::HideAllMultiCircleHint() {
  for (int i = 1; i <= kMultiCount; ++i) HideMultiCircleHint(i);
}

void Hint::HideallHint() {
  HideArrowHint();
  HideCircleHint();
  HideAllMultiArrowHint();
  HideRoundHint();
  HideHandHint();
}
