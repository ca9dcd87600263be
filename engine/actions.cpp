/*
 * Implements changes to a node over time or at once, plus the containers that run other actions in
 * order, together or repeatedly. Simple timed actions read the node's state in startWithTarget()
 * and write an interpolated value in update(t), so the start must come first and a restart begins
 * from whatever the node holds by then. Containers do their work in step(), which takes the time
 * to spend and returns what was not used, so a remainder can flow into the next part within one
 * frame. Child actions and textures are retained in init() and released in destructors.
 */
#include "engine/actions.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace eng {

namespace {

// Returns b itself at t == 1, because a + (b - a) can round to a slightly different float. t is
// not clamped: back easing passes values below 0 and above 1, and the result then lies outside
// a..b.
float lerp(float a, float b, float t) { return t == 1.0f ? b : a + (b - a) * t; }

// Rounds and clamps, since overshooting progress or a large tint offset leaves the byte range and
// a plain cast would wrap. From 0 to 255 at t = -0.1 the value is -25.5, which becomes 0.
uint8_t lerpByte(int a, int b, float t) {
  if (t == 1.0f) return uint8_t(std::clamp(b, 0, 255));
  long v = std::lround(a + (b - a) * double(t));
  return uint8_t(std::clamp(v, 0L, 255L));
}

// Reduces into [0, 360).
float reduceDegrees(float a) {
  // fmod keeps the sign of its input, so -90 stays -90 here and the next line turns it into 270.
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360.0f, which is outside the half-open
  // range, so it becomes 0.
  return r >= 360.0f ? 0.0f : r;
}

// Moves into [-180, 180].
float shortTurn(float d) {
  // After fmod the value lies strictly between -360 and 360, so a single correction is enough. For
  // a turn from 350 to 10, -340 becomes 20. Whole turns are dropped, so 720 gives 0.
  d = std::fmod(d, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

// Rotation of both axes; a plain rotation when they agree, so a node's single rotation value
// stays what the node itself reports.
void applyRotation(Node* n, float x, float y) {
  if (x == y) {
    n->setRotation(x);
  } else {
    n->setRotationSkewX(x);
    n->setRotationSkewY(y);
  }
}

// Children of sequences, spawns and repeats: retained on the way in, null entries skipped.
std::vector<Action*> retainAll(const std::vector<Action*>& in) {
  std::vector<Action*> out;
  for (Action* a : in)
    if (a) {
      a->retain();
      out.push_back(a);
    }
  return out;
}

// Gives back one reference per entry, matching retainAll(), so an action listed twice is also
// released twice.
void releaseAll(std::vector<Action*>& v) {
  for (Action* a : v) a->release();
  v.clear();
}

// Zero-length parts complete without consuming time; bounds how many a single step runs.
constexpr int kMaxPartsPerStep = 100000;

}  // namespace

// --- move ---

MoveBy* MoveBy::create(double d, const Vec2& delta) { return createAutoreleased<MoveBy>(d, delta); }

bool MoveBy::init(double d, const Vec2& delta) {
  delta_ = delta;
  return initWithDuration(d);
}

// previous_ must equal the node's position here, or the first update() would take the difference
// for an outside change.
void MoveBy::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  start_ = previous_ = t->getPosition();
  end_ = start_ + delta_;
  drift_ = Vec2();
}

// The path is computed from the start rather than summed up, so rounding errors do not build up;
// only outside changes accumulate, in drift_. With a move from x 0 by 100, t = 0.5 writes 50. If
// other code then sets x to 60, the update at t = 0.6 finds a drift of 10 and writes 70, and the
// move ends at 110.
void MoveBy::update(float t) {
  if (!target_) return;
  drift_ += target_->getPosition() - previous_;
  Vec2 p = (t == 1.0f ? end_ : start_ + delta_ * t) + drift_;
  target_->setPosition(p);
  previous_ = p;
}

MoveTo* MoveTo::create(double d, const Vec2& target) {
  return createAutoreleased<MoveTo>(d, target);
}

bool MoveTo::init(double d, const Vec2& target) {
  target_point_ = target;
  return initWithDuration(d);
}

void MoveTo::startWithTarget(Node* t) {
  MoveBy::startWithTarget(t);
  // The distance is known only once the base class has captured start_, so delta_ and end_ from
  // the base call are replaced here. Setting end_ straight from the target point avoids the
  // rounding of start_ + delta_.
  delta_ = target_point_ - start_;
  end_ = target_point_;
}

// --- jump ---

JumpBy* JumpBy::create(double d, const Vec2& delta, float height, int jumps) {
  return createAutoreleased<JumpBy>(d, delta, height, jumps);
}

bool JumpBy::init(double d, const Vec2& delta, float height, int jumps) {
  delta_ = delta;
  height_ = height;
  // Zero jumps is allowed: frac then stays 0 in update(), and the node moves in a straight line.
  jumps_ = std::max(jumps, 0);
  return initWithDuration(d);
}

void JumpBy::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  start_ = previous_ = t->getPosition();
  end_ = start_ + delta_;
  drift_ = Vec2();
}

// Follows the same drift scheme as MoveBy::update(), with a hop added to y.
void JumpBy::update(float t) {
  if (!target_) return;
  drift_ += target_->getPosition() - previous_;
  Vec2 p;
  if (t == 1.0f) {
    p = end_;
  } else {
    // frac is the progress within the current jump. With 2 jumps, t = 0.25 gives 0.5 and t = 0.5
    // gives 0, the landing between them.
    float frac = std::fmod(t * float(jumps_), 1.0f);
    // A parabola that is 0 at both ends of a jump. The factor 4 makes the peak equal height_,
    // since 0.5 * 0.5 * 4 is 1.
    float hop = height_ * 4 * frac * (1 - frac);
    p = start_ + Vec2(delta_.x * t, delta_.y * t + hop);
  }
  p += drift_;
  target_->setPosition(p);
  previous_ = p;
}

JumpTo* JumpTo::create(double d, const Vec2& target, float height, int jumps) {
  return createAutoreleased<JumpTo>(d, target, height, jumps);
}

bool JumpTo::init(double d, const Vec2& target, float height, int jumps) {
  target_point_ = target;
  // The zero delta is a placeholder; startWithTarget() works out the real one from the node's
  // position.
  return JumpBy::init(d, Vec2(), height, jumps);
}

void JumpTo::startWithTarget(Node* t) {
  JumpBy::startWithTarget(t);
  delta_ = target_point_ - start_;
  end_ = target_point_;
}

// --- scale ---

ScaleTo* ScaleTo::create(double d, float s) { return createAutoreleased<ScaleTo>(d, s, s); }

ScaleTo* ScaleTo::create(double d, float sx, float sy) {
  return createAutoreleased<ScaleTo>(d, sx, sy);
}

bool ScaleTo::init(double d, float sx, float sy) {
  endX_ = sx;
  endY_ = sy;
  return initWithDuration(d);
}

void ScaleTo::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  startX_ = t->getScaleX();
  startY_ = t->getScaleY();
}

void ScaleTo::update(float t) {
  if (!target_) return;
  target_->setScaleX(lerp(startX_, endX_, t));
  target_->setScaleY(lerp(startY_, endY_, t));
}

// The factors are stored after creation because the inherited init() only fills endX_ and endY_,
// which startWithTarget() overwrites. They need their own fields so that a restart can multiply
// again.
ScaleBy* ScaleBy::create(double d, float s) { return create(d, s, s); }

ScaleBy* ScaleBy::create(double d, float sx, float sy) {
  ScaleBy* a = createAutoreleased<ScaleBy>(d, sx, sy);
  if (a) {
    a->byX_ = sx;
    a->byY_ = sy;
  }
  return a;
}

// Each start multiplies the scale found at that moment, so repeats compound: a factor of 1.5 takes
// 1 to 1.5 and then to 2.25.
void ScaleBy::startWithTarget(Node* t) {
  ScaleTo::startWithTarget(t);
  endX_ = startX_ * byX_;
  endY_ = startY_ * byY_;
}

// --- rotate ---

RotateTo* RotateTo::create(double d, float angle) {
  return createAutoreleased<RotateTo>(d, angle, angle);
}

RotateTo* RotateTo::create(double d, float angleX, float angleY) {
  return createAutoreleased<RotateTo>(d, angleX, angleY);
}

bool RotateTo::init(double d, float ax, float ay) {
  dstX_ = ax;
  dstY_ = ay;
  return initWithDuration(d);
}

// Each axis picks its own short way, so the two may turn in opposite directions. From 350 to a
// target of 10, the start is 350 and the difference 20, and the node ends at 370, the same heading
// as 10.
void RotateTo::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  startX_ = reduceDegrees(t->getRotationSkewX());
  startY_ = reduceDegrees(t->getRotationSkewY());
  diffX_ = shortTurn(dstX_ - startX_);
  diffY_ = shortTurn(dstY_ - startY_);
}

void RotateTo::update(float t) {
  if (!target_) return;
  applyRotation(target_, startX_ + diffX_ * t, startY_ + diffY_ * t);
}

RotateBy* RotateBy::create(double d, float angle) { return createAutoreleased<RotateBy>(d, angle); }

bool RotateBy::init(double d, float angle) { return init(d, angle, angle); }

bool RotateBy::init(double d, float ax, float ay) {
  byX_ = ax;
  byY_ = ay;
  return initWithDuration(d);
}

// Unlike RotateTo, neither the start nor the angle is reduced, so a turn by 720 really spins the
// node twice.
void RotateBy::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  startX_ = t->getRotationSkewX();
  startY_ = t->getRotationSkewY();
}

void RotateBy::update(float t) {
  if (!target_) return;
  applyRotation(target_, startX_ + byX_ * t, startY_ + byY_ * t);
}

// --- fade and tint ---

FadeTo* FadeTo::create(double d, uint8_t opacity) { return createAutoreleased<FadeTo>(d, opacity); }

bool FadeTo::init(double d, uint8_t opacity) {
  to_ = opacity;
  return initWithDuration(d);
}

void FadeTo::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  from_ = t->getOpacity();
}

void FadeTo::update(float t) {
  if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}

// Starts from the node's current opacity like any FadeTo; a node already at 255 shows no change.
FadeIn* FadeIn::create(double d) { return createAutoreleased<FadeIn>(d, uint8_t(255)); }

FadeOut* FadeOut::create(double d) { return createAutoreleased<FadeOut>(d, uint8_t(0)); }

TintTo* TintTo::create(double d, Color3B to) { return createAutoreleased<TintTo>(d, to); }

bool TintTo::init(double d, Color3B to) {
  to_ = to;
  return initWithDuration(d);
}

void TintTo::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  from_ = t->getColor();
}

void TintTo::update(float t) {
  if (!target_) return;
  target_->setColor(Color3B{lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t),
                            lerpByte(from_.b, to_.b, t)});
}

TintBy* TintBy::create(double d, int dr, int dg, int db) {
  return createAutoreleased<TintBy>(d, dr, dg, db);
}

bool TintBy::init(double d, int dr, int dg, int db) {
  dr_ = dr;
  dg_ = dg;
  db_ = db;
  return initWithDuration(d);
}

void TintBy::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  from_ = t->getColor();
}

// The sums are made as int, so the end colour may lie outside 0..255 and lerpByte() clamps only
// the result. Red 200 with an offset of 100 reads 250 at t = 0.5 and stays at 255 from about t =
// 0.55 on.
void TintBy::update(float t) {
  if (!target_) return;
  target_->setColor(Color3B{lerpByte(from_.r, from_.r + dr_, t),
                            lerpByte(from_.g, from_.g + dg_, t),
                            lerpByte(from_.b, from_.b + db_, t)});
}

DelayTime* DelayTime::create(double d) { return createAutoreleased<DelayTime>(d); }

// --- sequence ---

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
  return create(std::vector<Action*>(actions));
}

Sequence* Sequence::create(const std::vector<Action*>& actions) {
  return createAutoreleased<Sequence>(actions);
}

// An empty list is refused, and so is one holding only nulls; startWithTarget() relies on this
// when it uses the first entry without a check.
bool Sequence::init(const std::vector<Action*>& actions) {
  actions_ = retainAll(actions);
  if (actions_.empty()) return false;
  double total = 0;
  for (Action* a : actions_) total += a->getDuration();
  return initWithDuration(total);
}

Sequence::~Sequence() { releaseAll(actions_); }

void Sequence::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  current_ = 0;
  // Later parts start when they are reached, so they begin from the state the earlier
  // parts left behind.
  actions_[0]->startWithTarget(t);
  currentStarted_ = true;
}

// Runs as many parts as dt covers. With parts of 0.3 and 0.5 seconds, a dt of 0.4 finishes the
// first, which returns 0.1, and the second is started and stepped by that 0.1. Once the last part
// is done, its remainder goes back to the caller.
double Sequence::step(double dt) {
  if (done_) return dt;
  // Written as a negated test so that NaN becomes 0 as well as negative values.
  if (!(dt > 0)) dt = 0;
  RefPtr<Sequence> keep(this);  // a part's callback may stop and drop this sequence
  int parts = 0;
  while (target_) {
    Action* a = actions_[current_];
    if (!currentStarted_) {
      a->startWithTarget(target_);
      currentStarted_ = true;
    }
    dt = a->step(dt);
    // target_ is tested first because the part just run may have stopped this sequence; current_
    // must then not advance.
    if (!target_ || !a->isDone()) return 0;
    if (++current_ == actions_.size()) {
      done_ = true;
      // This step() never adds to elapsed_ along the way, so it is brought to the full duration at
      // the end.
      elapsed_ = duration_;
      return dt;
    }
    // The next part is only marked as not started; the next pass starts it, or the next step() if
    // the part limit is reached first.
    currentStarted_ = false;
    if (++parts >= kMaxPartsPerStep) return 0;
  }
  return 0;
}

void Sequence::stop() {
  // Only a part that has been started is stopped. After a normal end current_ equals the list
  // size, so the range check has to come before the indexing.
  if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
  ActionInterval::stop();
}

// --- spawn ---

Spawn* Spawn::create(std::initializer_list<Action*> actions) {
  return create(std::vector<Action*>(actions));
}

Spawn* Spawn::create(const std::vector<Action*>& actions) {
  return createAutoreleased<Spawn>(actions);
}

bool Spawn::init(const std::vector<Action*>& actions) {
  actions_ = retainAll(actions);
  if (actions_.empty()) return false;
  double longest = 0;
  for (Action* a : actions_) longest = std::max(longest, a->getDuration());
  return initWithDuration(longest);
}

Spawn::~Spawn() { releaseAll(actions_); }

void Spawn::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  for (Action* a : actions_) a->startWithTarget(t);
}

// Every unfinished part gets the same dt. With parts of 0.2 and 0.5 seconds and a dt of 0.6, the
// remainders are 0.4 and 0.1, and 0.1 is returned. Parts that ended in an earlier step are skipped
// and do not affect the remainder.
double Spawn::step(double dt) {
  if (done_) return dt;
  if (!(dt > 0)) dt = 0;
  RefPtr<Spawn> keep(this);
  bool all = true;
  double left = dt;
  for (Action* a : actions_) {
    // Checked before each part, since a callback in the previous one may have stopped the whole
    // group.
    if (!target_) return 0;
    if (a->isDone()) continue;
    // The part that finishes last is the longest, so its leftover is the smallest.
    double l = a->step(dt);
    if (a->isDone())
      left = std::min(left, l);
    else
      all = false;
  }
  if (!target_ || !all) return 0;
  done_ = true;
  elapsed_ = duration_;
  return left;
}

void Spawn::stop() {
  for (Action* a : actions_)
    if (!a->isDone()) a->stop();
  ActionInterval::stop();
}

// --- repeat ---

Repeat* Repeat::create(Action* inner, unsigned times) {
  return createAutoreleased<Repeat>(inner, times);
}

bool Repeat::init(Action* inner, unsigned times) {
  if (!inner) return false;
  inner->retain();
  inner_ = inner;
  times_ = times;
  return initWithDuration(inner->getDuration() * times);
}

Repeat::~Repeat() {
  if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  done_count_ = 0;
  inner_->startWithTarget(t);
}

// Carries the unused time into the next run, so run lengths do not stretch to whole frames. With
// an inner action of 0.25 seconds, a dt of 0.6 completes two runs and goes 0.1 into the third.
double Repeat::step(double dt) {
  if (done_) return dt;
  if (!(dt > 0)) dt = 0;
  // Zero runs finish at once, without stepping the inner action and with all of dt handed back.
  if (times_ == 0) {
    done_ = true;
    return dt;
  }
  RefPtr<Repeat> keep(this);
  for (int parts = 0; target_ && parts < kMaxPartsPerStep; ++parts) {
    dt = inner_->step(dt);
    if (!target_ || !inner_->isDone()) return 0;
    if (++done_count_ >= times_) {
      done_ = true;
      elapsed_ = duration_;
      return dt;
    }
    // A full restart makes the inner action read the node again, so a relative move continues from
    // where the last run ended.
    inner_->startWithTarget(target_);
  }
  return 0;
}

void Repeat::stop() {
  if (inner_ && !inner_->isDone()) inner_->stop();
  ActionInterval::stop();
}

RepeatForever* RepeatForever::create(Action* inner) {
  return createAutoreleased<RepeatForever>(inner);
}

bool RepeatForever::init(Action* inner) {
  if (!inner) return false;
  inner->retain();
  inner_ = inner;
  return true;
}

RepeatForever::~RepeatForever() {
  if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* t) {
  Action::startWithTarget(t);
  inner_->startWithTarget(t);
}

// Remainders flow from run to run as in Repeat, but the caller always gets 0 back, because this
// action never finishes.
double RepeatForever::step(double dt) {
  if (!target_) return 0;
  if (!(dt > 0)) dt = 0;
  RefPtr<RepeatForever> keep(this);
  // A zero-length inner action restarts without stepping, so it runs once per frame.
  const bool instant = !(inner_->getDuration() > 0);
  for (int parts = 0; target_ && parts < kMaxPartsPerStep; ++parts) {
    dt = inner_->step(dt);
    if (!target_ || !inner_->isDone()) return 0;
    inner_->startWithTarget(target_);
    if (instant) return 0;
  }
  return 0;
}

void RepeatForever::stop() {
  if (inner_) inner_->stop();
  Action::stop();
}

// --- easing ---

EaseBackIn* EaseBackIn::create(ActionInterval* inner) {
  return createAutoreleased<EaseBackIn>(inner);
}

bool EaseBackIn::init(ActionInterval* inner) {
  if (!inner) return false;
  inner->retain();
  inner_ = inner;
  return initWithDuration(inner->getDuration());
}

EaseBackIn::~EaseBackIn() {
  if (inner_) inner_->release();
}

// The inner action must be started too, as its update() works from the state it captures there.
// Its own step() is never called from here; progress reaches it through update() alone.
void EaseBackIn::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  inner_->startWithTarget(t);
}

namespace {
constexpr float kOvershoot = 1.70158f;
}

void EaseBackIn::update(float t) {
  // The ends are passed on unchanged because the formula may miss 1 by a rounding error, and the
  // inner actions test for exactly 1.0f to land on their end value.
  if (t == 0.0f || t == 1.0f) {
    inner_->update(t);
    return;
  }
  // Dips below 0 before rising, which pulls the node back first: t = 0.5 gives about -0.088.
  inner_->update(t * t * ((kOvershoot + 1) * t - kOvershoot));
}

void EaseBackIn::stop() {
  if (inner_) inner_->stop();
  ActionInterval::stop();
}

EaseBackOut* EaseBackOut::create(ActionInterval* inner) {
  return createAutoreleased<EaseBackOut>(inner);
}

void EaseBackOut::update(float t) {
  if (t == 0.0f || t == 1.0f) {
    inner_->update(t);
    return;
  }
  float u = t - 1;
  inner_->update(u * u * ((kOvershoot + 1) * u + kOvershoot) + 1);
}

// --- frame animation ---

Animate* Animate::create(const std::vector<std::string>& files, double secondsPerFrame, int loops) {
  return createAutoreleased<Animate>(files, secondsPerFrame, loops);
}

bool Animate::init(const std::vector<std::string>& files, double secondsPerFrame, int loops) {
  if (files.empty()) return false;
  for (const std::string& f : files) {
    Texture* tex = TextureCache::instance().get(f);
    // A picture that cannot be had is left out, and the duration below counts only the frames
    // kept.
    if (!tex) continue;
    tex->retain();
    frames_.push_back(tex);
  }
  if (frames_.empty()) return false;
  perFrame_ = (secondsPerFrame > kTimeEpsilon) ? secondsPerFrame : 0;
  // Without a frame time there is nothing to cycle through: one run ending on the last frame.
  forever_ = (loops < 0) && perFrame_ > 0;
  // A loop count of 0 still plays once. Four frames of 0.1 seconds with 3 loops last 1.2 seconds;
  // an endless animation takes one cycle as its duration, which step() uses as the wrap length.
  const double runs = forever_ ? 1 : std::max(loops, 1);
  return initWithDuration(perFrame_ * double(frames_.size()) * runs);
}

Animate::~Animate() {
  for (Texture* t : frames_) t->release();
}

void Animate::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  // No frame has index -1, so the first update() after a start writes the texture even for frame
  // 0.
  shown_ = -1;
}

double Animate::step(double dt) {
  if (!forever_) return ActionInterval::step(dt);
  if (!target_) return 0;
  if (!(dt > 0)) dt = 0;
  firstStep_ = false;
  // Kept within one cycle so the frame index stays exact however long it runs.
  elapsed_ = std::fmod(elapsed_ + dt, duration_);
  if (duration_ - elapsed_ <= kTimeEpsilon) elapsed_ = 0;
  update(float(elapsed_ / duration_));
  return 0;
}

void Animate::update(float) {
  auto* sprite = dynamic_cast<Sprite*>(target_);
  if (!sprite) return;
  const int n = int(frames_.size());
  int index;
  // Tested before the time, because a finished run has an elapsed time of whole cycles: with 4
  // frames of 0.1, 0.4 gives k = 4 and the modulo would bring back frame 0.
  if (done_) {
    index = n - 1;  // the last frame stays
  } else if (perFrame_ > 0) {
    // From the elapsed time rather than the float progress, so boundaries fall on frames.
    double k = std::floor((elapsed_ + kTimeEpsilon) / perFrame_);
    // The modulo folds later loops onto the frames: 4 frames of 0.1 at 0.95 seconds give k = 9 and
    // index 1.
    index = int(std::fmod(k, double(n)));
  } else {
    index = n - 1;
  }
  if (index == shown_) return;
  shown_ = index;
  sprite->setTexture(frames_[size_t(index)]);
}

// --- texture change ---

TextureChange* TextureChange::create(const std::string& file, double d) {
  return createAutoreleased<TextureChange>(file, d);
}

bool TextureChange::init(const std::string& file, double d) {
  tex_ = TextureCache::instance().get(file);
  if (!tex_) return false;
  tex_->retain();
  return initWithDuration(d);
}

TextureChange::~TextureChange() {
  if (tex_) tex_->release();
}

void TextureChange::startWithTarget(Node* t) {
  ActionInterval::startWithTarget(t);
  // Cleared on each start so that a repeated action sets its picture again.
  applied_ = false;
}

void TextureChange::update(float) {
  if (applied_) return;
  applied_ = true;
  if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setTexture(tex_);
}

// --- progress ---

ProgressFromTo* ProgressFromTo::create(double d, float from, float to) {
  return createAutoreleased<ProgressFromTo>(d, from, to);
}

bool ProgressFromTo::init(double d, float from, float to) {
  from_ = from;
  to_ = to;
  return initWithDuration(d);
}

void ProgressFromTo::update(float t) {
  if (auto* timer = dynamic_cast<ProgressTimer*>(target_))
    timer->setPercentage(lerp(from_, to_, t));
}

ProgressTo* ProgressTo::create(double d, float to) {
  return createAutoreleased<ProgressTo>(d, 0.0f, to);
}

void ProgressTo::startWithTarget(Node* t) {
  ProgressFromTo::startWithTarget(t);
  // Replaces the 0 passed by create(), so the bar moves on from what it shows at the start.
  if (auto* timer = dynamic_cast<ProgressTimer*>(t)) from_ = timer->getPercentage();
}

// --- instants ---

CallFunc* CallFunc::create(std::function<void()> fn) {
  return createAutoreleased<CallFunc>(std::move(fn));
}

bool CallFunc::init(std::function<void()> fn) {
  fn_ = std::move(fn);
  return true;
}

void CallFunc::execute() {
  if (!fn_) return;
  RefPtr<CallFunc> keep(this);  // the callback may stop the action that holds this one
  fn_();
}

Show* Show::create() { return createAutoreleased<Show>(); }
void Show::execute() { target_->setVisible(true); }

Hide* Hide::create() { return createAutoreleased<Hide>(); }
void Hide::execute() { target_->setVisible(false); }

Place* Place::create(const Vec2& p) { return createAutoreleased<Place>(p); }
// A MoveBy or JumpBy running on the same node sees this as an outside change and shifts the rest
// of its path by it.
void Place::execute() { target_->setPosition(p_); }

RemoveSelf* RemoveSelf::create() { return createAutoreleased<RemoveSelf>(); }
void RemoveSelf::execute() { target_->removeFromParentAndCleanup(true); }

}  // namespace eng
