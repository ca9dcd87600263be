// The action families. Every create() returns an autoreleased action (null on bad input such
// as an empty sequence). Durations in seconds, angles in degrees (clockwise positive),
// positions in the target's parent coordinates.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/math.h"

namespace eng {

class Texture;

// Move and jump add their change since the last step, so outside position changes stay.
class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(double d, const Vec2& delta);
  bool init(double d, const Vec2& delta);
  void startWithTarget(Node* t) override;
  void update(float t) override;

 protected:
  // The path runs from start_ to end_; drift_ gathers position changes made from outside.
  Vec2 delta_, start_, end_, previous_, drift_;
};

class MoveTo : public MoveBy {
 public:
  static MoveTo* create(double d, const Vec2& target);
  bool init(double d, const Vec2& target);
  void startWithTarget(Node* t) override;

 private:
  Vec2 target_point_;
};

class JumpBy : public ActionInterval {
 public:
  static JumpBy* create(double d, const Vec2& delta, float height, int jumps);
  bool init(double d, const Vec2& delta, float height, int jumps);
  void startWithTarget(Node* t) override;
  void update(float t) override;

 protected:
  Vec2 delta_, start_, end_, previous_, drift_;
  float height_ = 0;
  int jumps_ = 1;
};

class JumpTo : public JumpBy {
 public:
  static JumpTo* create(double d, const Vec2& target, float height, int jumps);
  bool init(double d, const Vec2& target, float height, int jumps);
  void startWithTarget(Node* t) override;

 private:
  Vec2 target_point_;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(double d, float s);
  static ScaleTo* create(double d, float sx, float sy);
  bool init(double d, float sx, float sy);
  void startWithTarget(Node* t) override;
  void update(float t) override;

 protected:
  float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

class ScaleBy : public ScaleTo {  // multiplies the scale at start
 public:
  static ScaleBy* create(double d, float s);
  static ScaleBy* create(double d, float sx, float sy);
  void startWithTarget(Node* t) override;

 private:
  float byX_ = 1, byY_ = 1;
};

// Rotate-to goes the short way: s = current rotation reduced into [0, 360), d = target - s
// moved into [-180, 180]; the rotation runs from s to s + d.
class RotateTo : public ActionInterval {
 public:
  static RotateTo* create(double d, float angle);
  static RotateTo* create(double d, float angleX, float angleY);  // the two rotation axes
  bool init(double d, float ax, float ay);
  void startWithTarget(Node* t) override;
  void update(float t) override;

 private:
  float dstX_ = 0, dstY_ = 0, startX_ = 0, startY_ = 0, diffX_ = 0, diffY_ = 0;
};

class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(double d, float angle);
  bool init(double d, float angle);
  bool init(double d, float ax, float ay);
  void startWithTarget(Node* t) override;
  void update(float t) override;

 private:
  float byX_ = 0, byY_ = 0, startX_ = 0, startY_ = 0;
};

class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(double d, uint8_t opacity);
  bool init(double d, uint8_t opacity);
  void startWithTarget(Node* t) override;
  void update(float t) override;

 protected:
  uint8_t from_ = 255, to_ = 255;
};
class FadeIn : public FadeTo {
 public:
  static FadeIn* create(double d);
};
class FadeOut : public FadeTo {
 public:
  static FadeOut* create(double d);
};

class TintTo : public ActionInterval {
 public:
  static TintTo* create(double d, Color3B to);
  bool init(double d, Color3B to);
  void startWithTarget(Node* t) override;
  void update(float t) override;

 protected:
  Color3B from_, to_;
};
class TintBy : public ActionInterval {  // adds (dr, dg, db) over the duration
 public:
  static TintBy* create(double d, int dr, int dg, int db);
  bool init(double d, int dr, int dg, int db);
  void startWithTarget(Node* t) override;
  void update(float t) override;

 private:
  int dr_ = 0, dg_ = 0, db_ = 0;
  Color3B from_;
};

class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(double d);
  bool init(double d) { return initWithDuration(d); }
  void update(float) override {}
};

class Sequence : public ActionInterval {
 public:
  static Sequence* create(std::initializer_list<Action*> actions);  // nulls are skipped
  static Sequence* create(const std::vector<Action*>& actions);
  bool init(const std::vector<Action*>& actions);
  ~Sequence() override;
  void startWithTarget(Node* t) override;
  double step(double dt) override;
  void update(float) override {}
  void stop() override;

 private:
  std::vector<Action*> actions_;  // retained
  size_t current_ = 0;
  bool currentStarted_ = false;
};

class Spawn : public ActionInterval {  // all at once; lasts as long as the longest
 public:
  static Spawn* create(std::initializer_list<Action*> actions);
  static Spawn* create(const std::vector<Action*>& actions);
  bool init(const std::vector<Action*>& actions);
  ~Spawn() override;
  void startWithTarget(Node* t) override;
  double step(double dt) override;
  void update(float) override {}
  void stop() override;

 private:
  std::vector<Action*> actions_;
};

class Repeat : public ActionInterval {  // times runs of the inner action, restarted each time
 public:
  static Repeat* create(Action* inner, unsigned times);
  bool init(Action* inner, unsigned times);
  ~Repeat() override;
  void startWithTarget(Node* t) override;
  double step(double dt) override;
  void update(float) override {}
  void stop() override;

 private:
  Action* inner_ = nullptr;
  unsigned times_ = 1, done_count_ = 0;
};

class RepeatForever : public Action {
 public:
  static RepeatForever* create(Action* inner);
  bool init(Action* inner);
  ~RepeatForever() override;
  void startWithTarget(Node* t) override;
  double step(double dt) override;  // a zero-length inner action runs once per frame
  bool isDone() const override { return false; }
  void stop() override;

 private:
  Action* inner_ = nullptr;
};

// Back easing with overshoot 1.70158.
class EaseBackIn : public ActionInterval {
 public:
  static EaseBackIn* create(ActionInterval* inner);
  bool init(ActionInterval* inner);
  ~EaseBackIn() override;
  void startWithTarget(Node* t) override;
  void update(float t) override;
  void stop() override;

 protected:
  ActionInterval* inner_ = nullptr;
};
class EaseBackOut : public EaseBackIn {
 public:
  static EaseBackOut* create(ActionInterval* inner);
  void update(float t) override;
};

// Frame animation over pictures; writes the picture only when the frame changes; the last
// frame stays. loops: number of runs (-1 or 0xffffffff = without end).
class Animate : public ActionInterval {
 public:
  static Animate* create(const std::vector<std::string>& files, double secondsPerFrame, int loops);
  bool init(const std::vector<std::string>& files, double secondsPerFrame, int loops);
  ~Animate() override;
  void startWithTarget(Node* t) override;
  double step(double dt) override;
  void update(float t) override;

 private:
  std::vector<Texture*> frames_;  // retained
  double perFrame_ = 0;
  bool forever_ = false;
  int shown_ = -1;
};

// Switches a sprite's picture; lasts `d` seconds (the picture changes on the first step).
class TextureChange : public ActionInterval {
 public:
  static TextureChange* create(const std::string& file, double d = 0.01);
  bool init(const std::string& file, double d);
  ~TextureChange() override;
  void startWithTarget(Node* t) override;
  void update(float t) override;

 private:
  Texture* tex_ = nullptr;
  bool applied_ = false;
};

// Progress timers only; percentages.
class ProgressFromTo : public ActionInterval {
 public:
  static ProgressFromTo* create(double d, float from, float to);
  bool init(double d, float from, float to);
  void update(float t) override;

 protected:
  float from_ = 0, to_ = 100;
};
class ProgressTo : public ProgressFromTo {  // from the timer's current percentage
 public:
  static ProgressTo* create(double d, float to);
  void startWithTarget(Node* t) override;
};

class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> fn);
  bool init(std::function<void()> fn);
  void execute() override;

 private:
  std::function<void()> fn_;
};

class Show : public ActionInstant {
 public:
  static Show* create();
  bool init() { return true; }
  void execute() override;
};
class Hide : public ActionInstant {
 public:
  static Hide* create();
  bool init() { return true; }
  void execute() override;
};
class Place : public ActionInstant {
 public:
  static Place* create(const Vec2& p);
  bool init(const Vec2& p) {
    p_ = p;
    return true;
  }
  void execute() override;

 private:
  Vec2 p_;
};
class RemoveSelf : public ActionInstant {  // removes the target from its parent (cleanup)
 public:
  static RemoveSelf* create();
  bool init() { return true; }
  void execute() override;
};

}  // namespace eng
