/*
 * Draws part of a sprite's texture, as a bar or as a pie sweep, according to a percentage. The
 * sprite is only a source: its texture, size, colour, flips and blend mode are read, and the shape
 * is built here. The setters mark the node dirty only when a value changes. visit() copies the
 * sprite's size first, then draw() builds the visible region in the unit square and maps it to a
 * triangle fan.
 */
#include "engine/progress_timer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/renderer.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace eng {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Clockwise angle from 12 o'clock of direction (dx, dy), in [0, 2 pi); mirrored when ccw.
float sweepAngle(float dx, float dy, bool ccw) {
  // Swapping the usual atan2 arguments puts 0 at the top and turns clockwise: (1, 0) gives pi/2,
  // while (-1, 0) gives -pi/2 and becomes 3 pi/2.
  float a = std::atan2(ccw ? -dx : dx, dy);
  return a < 0 ? a + kTwoPi : a;
}

// Where the ray from m (inside [0,1]^2) at sweep angle a leaves the unit square.
Vec2 rayExit(Vec2 m, float a, bool ccw) {
  Vec2 d(std::sin(a) * (ccw ? -1.f : 1.f), std::cos(a));
  float t = 1e30f;
  // The nearest wall in the direction of travel wins; near-zero components are skipped to avoid
  // dividing by them. From (0.5, 0.5) at angle 0, t is 0.5 and the exit is (0.5, 1).
  if (d.x > 1e-7f) t = std::min(t, (1 - m.x) / d.x);
  if (d.x < -1e-7f) t = std::min(t, -m.x / d.x);
  if (d.y > 1e-7f) t = std::min(t, (1 - m.y) / d.y);
  if (d.y < -1e-7f) t = std::min(t, -m.y / d.y);
  if (t > 1e29f) t = 0;
  Vec2 p = m + d * t;
  return {std::clamp(p.x, 0.f, 1.f), std::clamp(p.y, 0.f, 1.f)};
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
  return createAutoreleased<ProgressTimer>(sprite);
}

bool ProgressTimer::init(Sprite* sprite) {
  sprite_ = sprite;
  // Balanced by the release in the destructor. Null is allowed; draw() then returns early.
  if (sprite_) sprite_->retain();
  setAnchorPoint(Vec2(0.5f, 0.5f));
  syncSize();
  return true;
}

ProgressTimer::~ProgressTimer() {
  if (sprite_) sprite_->release();
}

void ProgressTimer::syncSize() {
  Size s = sprite_ ? sprite_->getContentSize() : Size();
  if (!(s == getContentSize())) setContentSize(s);
}

void ProgressTimer::setType(ProgressType t) {
  if (t == type_) return;
  type_ = t;
  markDirty();
}

void ProgressTimer::setPercentage(float p) {
  // NaN is tested first because std::clamp would let it through; infinities clamp to 0 or 100.
  float v = std::isnan(p) ? 0.f : std::clamp(p, 0.f, 100.f);
  if (v == percent_) return;
  percent_ = v;
  markDirty();
}

void ProgressTimer::setMidpoint(const Vec2& m) {
  Vec2 v(std::isfinite(m.x) ? std::clamp(m.x, 0.f, 1.f) : 0.5f,
         std::isfinite(m.y) ? std::clamp(m.y, 0.f, 1.f) : 0.5f);
  if (v == midpoint_) return;
  midpoint_ = v;
  markDirty();
}

void ProgressTimer::setBarChangeRate(const Vec2& r) {
  Vec2 v(std::isfinite(r.x) ? std::clamp(r.x, 0.f, 1.f) : 0.f,
         std::isfinite(r.y) ? std::clamp(r.y, 0.f, 1.f) : 0.f);
  if (v == changeRate_) return;
  changeRate_ = v;
  markDirty();
}

void ProgressTimer::setReverseDirection(bool r) {
  if (r == reverse_) return;
  reverse_ = r;
  markDirty();
}

void ProgressTimer::visit(Renderer& renderer, const VisitState& parent) {
  // The sprite can be resized from outside with no notice here, so the size is compared on every
  // visit.
  syncSize();
  Node::visit(renderer, parent);
}

void ProgressTimer::draw(Renderer& renderer, const VisitState& self) {
  Texture* tex = sprite_ ? sprite_->getTexture() : nullptr;
  const Size& size = getContentSize();
  if (!tex || !(size.width > 0) || !(size.height > 0) || percent_ <= 0) return;
  float p = percent_ / 100.f;

  // The shown region as points of the unit square (y up), drawn as a fan from pts[0].
  std::vector<Vec2> pts;
  if (type_ == ProgressType::Bar) {
    // Along an axis with rate r the shown share is 1 - r (1 - p), placed around the midpoint.
    float ax = 1 - changeRate_.x * (1 - p), ay = 1 - changeRate_.y * (1 - p);
    // With rate 1, midpoint 0.5 and p 0.25, ax is 0.25 and the bar spans 0.375 to 0.625; with
    // midpoint 0 it spans 0 to 0.25. Rate 0 keeps the axis full.
    float x0 = midpoint_.x * (1 - ax), x1 = midpoint_.x + (1 - midpoint_.x) * ax;
    float y0 = midpoint_.y * (1 - ay), y1 = midpoint_.y + (1 - midpoint_.y) * ay;
    if (x1 <= x0 || y1 <= y0) return;
    pts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  } else {
    float sweep = p * kTwoPi;
    Vec2 m = midpoint_;
    pts.push_back(m);
    pts.push_back(rayExit(m, 0, reverse_));
    // Corners strictly inside the sweep, in sweep order.
    std::array<std::pair<float, Vec2>, 4> corners;
    int n = 0;
    for (Vec2 c : {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}) {
      Vec2 d = c - m;
      // A midpoint lying on a corner has no direction towards it.
      if (std::abs(d.x) < 1e-6f && std::abs(d.y) < 1e-6f) continue;
      float a = sweepAngle(d.x, d.y, reverse_);
      if (a > 0 && a < sweep) corners[n++] = {a, c};
    }
    // The fan needs its rim in sweep order, which the loop above does not give. At 25 percent from
    // the centre the points are the midpoint, (0.5, 1), (1, 1) and (1, 0.5).
    std::sort(corners.begin(), corners.begin() + n,
              [](const auto& l, const auto& r) { return l.first < r.first; });
    for (int i = 0; i < n; ++i) pts.push_back(corners[i].second);
    pts.push_back(rayExit(m, std::min(sweep, kTwoPi), reverse_));
  }

  Color3B c = self.parentColor, sc = sprite_->getColor();
  Color4B color(uint8_t(c.r * sc.r / 255), uint8_t(c.g * sc.g / 255), uint8_t(c.b * sc.b / 255),
                uint8_t(self.parentOpacity * sprite_->getOpacity() / 255));
  bool fx = sprite_->isFlippedX(), fy = sprite_->isFlippedY();
  std::vector<Vertex> verts;
  verts.reserve(pts.size());
  for (Vec2 q : pts) {
    float u = fx ? 1 - q.x : q.x, v = fy ? q.y : 1 - q.y;  // texture v runs down
    verts.push_back(
        {self.worldTransform.apply({q.x * size.width, q.y * size.height}), color, {u, v}});
  }
  std::vector<int> idx;
  // Each triangle joins the first point to two neighbouring rim points; four points give 0 1 2 and
  // 0 2 3.
  for (size_t i = 1; i + 1 < verts.size(); ++i) idx.insert(idx.end(), {0, int(i), int(i + 1)});
  renderer.drawTriangles(tex, verts.data(), int(verts.size()), idx.data(), int(idx.size()),
                         sprite_->getBlendMode());
}

}  // namespace eng
