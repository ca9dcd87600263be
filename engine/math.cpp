/*
 * Holds the colour constants and the larger operations of the value types: rectangle union, colour
 * conversion and affine composition, inversion and bounds. Each operation returns a new value and
 * leaves its operands unchanged.
 */
#include "engine/math.h"

#include <algorithm>

namespace eng {

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::RED{255, 0, 0};
const Color3B Color3B::GREEN{0, 255, 0};
const Color3B Color3B::BLUE{0, 0, 255};
const AffineTransform AffineTransform::IDENTITY{};

Rect Rect::unionWith(const Rect& o) const {
  if (isEmpty()) return o;
  if (o.isEmpty()) return *this;
  float x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
  float x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

Color4B Color4F::toColor4B() const {
  // NaN would pass through clamp and make the conversion undefined; it reads as 0.
  auto c = [](float v) {
    if (!(v > 0)) return uint8_t(0);
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and values above 1 give 255.
    return static_cast<uint8_t>(std::min(v, 1.f) * 255.f + 0.5f);
  };
  return {c(r), c(g), c(b), c(a)};
}

AffineTransform AffineTransform::operator*(const AffineTransform& n) const {
  return {a * n.a + c * n.b, b * n.a + d * n.b,        a * n.c + c * n.d,
          b * n.c + d * n.d, a * n.tx + c * n.ty + tx, b * n.tx + d * n.ty + ty};
}

AffineTransform AffineTransform::inverse() const {
  float det = a * d - b * c;
  // A singular or non-finite matrix cannot be undone, so callers get the identity instead of
  // infinities.
  if (det == 0 || !std::isfinite(det)) return IDENTITY;
  float id = 1.f / det;
  return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
  // All four corners are needed because rotation, shear or mirroring can make any of them the
  // extreme one.
  Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
               apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace eng
