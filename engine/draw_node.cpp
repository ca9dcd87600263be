/*
 * Records simple shapes and draws them as triangles, moving them into a cached picture once many
 * have piled up. The draw calls only check their input and append a Shape. draw() turns shapes
 * into triangles through tessellate(), and when too many are unbaked, bakePending() paints them
 * into the Bake surface first. shapes_ is split by baked_: entries before it are in the picture,
 * later ones are tessellated every frame and drawn over it, which keeps the order of painting.
 * Shapes are kept after baking, because a sharper or larger picture may have to be painted again
 * from the start.
 */
#include "engine/draw_node.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/texture.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kMaxSide = 4096;  // pixels of the baked picture per side
// A finer view than this factor over the baked resolution bakes again at the finer one.
constexpr float kRebakeFactor = 1.25f;

// Points on a full circle for a radius of r pixels: smooth without wasting triangles.
int circleSteps(float radiusPx) {
  // About one point per 3 pixels of outline: a radius of 10 gives 21, a radius of 2 is raised to
  // 12 and a radius of 100 is cut from 210 to 128.
  float n = std::ceil(2 * kPi * radiusPx / 3.f);
  return int(std::clamp(n, 12.f, 128.f));
}

// Channel by channel, where 255 leaves a value unchanged: 128 tinted by 128 gives 64.
Color4B modulate(Color4B c, Color4B tint) {
  return {uint8_t(c.r * tint.r / 255), uint8_t(c.g * tint.g / 255), uint8_t(c.b * tint.b / 255),
          uint8_t(c.a * tint.a / 255)};
}

// Appends to buffers that may already hold other shapes, so indices are offset by base. The ring
// must be visible from the centre; the modulo joins its last point to its first, so 12 points make
// 12 triangles.
void addFan(std::vector<Vertex>& v, std::vector<int>& idx, const std::vector<Vec2>& ring,
            Vec2 centre, Color4B c) {
  int base = int(v.size());
  v.push_back({centre, c, {}});
  for (Vec2 p : ring) v.push_back({p, c, {}});
  int n = int(ring.size());
  for (int i = 0; i < n; ++i) idx.insert(idx.end(), {base, base + 1 + i, base + 1 + (i + 1) % n});
}

void addCapsule(std::vector<Vertex>& v, std::vector<int>& idx, Vec2 a, Vec2 b, float r, Color4B c,
                float ppu) {
  // Written as a negation so that NaN is refused too.
  if (!(r > 0)) return;
  int n = circleSteps(r * ppu);
  std::vector<Vec2> ring;
  Vec2 d = b - a;
  float len = d.length();
  // Ends closer than a thousandth of a pixel make a full circle. This is the path of drawDot(),
  // and it avoids dividing by a zero length below.
  if (len * ppu < 1e-3f) {
    for (int i = 0; i < n; ++i) {
      float t = 2 * kPi * float(i) / float(n);
      ring.push_back(a + Vec2(std::cos(t), std::sin(t)) * r);
    }
    addFan(v, idx, ring, a, c);
    return;
  }
  // One convex outline (half circle round each end), so a translucent stroke has no seams.
  Vec2 u = d / len, nrm(-u.y, u.x);
  int half = std::max(2, n / 2);
  // Runs from one side of b round its far end to the other side; the second loop does the same
  // round a. The straight sides come from joining the two arcs. With n = 21, half is 10 and the
  // ring has 22 points.
  for (int i = 0; i <= half; ++i) {
    float t = kPi * float(i) / float(half);
    ring.push_back(b + (nrm * std::cos(t) + u * std::sin(t)) * r);
  }
  for (int i = 0; i <= half; ++i) {
    float t = kPi * float(i) / float(half);
    ring.push_back(a - (nrm * std::cos(t) + u * std::sin(t)) * r);
  }
  addFan(v, idx, ring, (a + b) * 0.5f, c);
}

void addQuad(std::vector<Vertex>& v, std::vector<int>& idx, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3,
             Color4B c) {
  int base = int(v.size());
  for (Vec2 p : {p0, p1, p2, p3}) v.push_back({p, c, {}});
  // Two triangles sharing the diagonal p0 to p2, so the corners have to be given in order round
  // the outline.
  idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Twice the signed area of o, a, b: positive when they turn counter-clockwise with y up, zero when
// they are in line.
float cross(Vec2 o, Vec2 a, Vec2 b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Expects a counter-clockwise triangle. Points on an edge count as inside, so an outline touching
// a candidate ear blocks it.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping: fills simple polygons whether convex or not. Falls back to a fan when the
// outline is degenerate (self-touching), so nothing is lost from bad input.
void addPolygonFill(std::vector<Vertex>& v, std::vector<int>& idx, const Vec2* pts, int n,
                    Color4B c) {
  if (n < 3) return;
  int base = int(v.size());
  for (int i = 0; i < n; ++i) v.push_back({pts[i], c, {}});
  // Twice the signed area of the outline; only its sign is used, to find the winding.
  double area = 0;
  for (int i = 0; i < n; ++i) {
    Vec2 p = pts[i], q = pts[(i + 1) % n];
    area += double(p.x) * q.y - double(q.x) * p.y;
  }
  std::vector<int> ring(n);
  // A clockwise outline is walked backwards, so 0,1,2,3 becomes 3,2,1,0. The corner tests below
  // rely on a positive turn meaning convex.
  for (int i = 0; i < n; ++i) ring[i] = area >= 0 ? i : n - 1 - i;  // counter-clockwise
  int guard = 0;
  while (ring.size() > 3 && guard < n * n) {
    bool clipped = false;
    int m = int(ring.size());
    for (int i = 0; i < m; ++i) {
      int ia = ring[(i + m - 1) % m], ib = ring[i], ic = ring[(i + 1) % m];
      Vec2 a = pts[ia], b = pts[ib], cc = pts[ic];
      // Corners that bend inwards or lie on a straight line cannot be ears.
      if (cross(a, b, cc) <= 0) continue;
      bool empty = true;
      for (int k : ring) {
        if (k == ia || k == ib || k == ic) continue;
        // Another outline point inside the corner's triangle means that cutting it off would cover
        // area outside the polygon.
        if (inTriangle(pts[k], a, b, cc)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      idx.insert(idx.end(), {base + ia, base + ib, base + ic});
      ring.erase(ring.begin() + i);
      clipped = true;
      break;
    }
    ++guard;
    // No ear was found, so another pass would find none either; the rest goes to the fan below.
    if (!clipped) break;
  }
  // Normally emits just the last triangle: five points give two ears and this one. After an early
  // stop it fans whatever is left.
  for (size_t i = 1; i + 1 < ring.size(); ++i)
    idx.insert(idx.end(), {base + ring[0], base + ring[i], base + ring[i + 1]});
}

bool finite(Vec2 p) { return p.isFinite(); }

}  // namespace

// The baked picture: a software renderer draws finished primitives into a surface (which
// therefore holds premultiplied colour); a straight-alpha copy is what the frame shows.
struct DrawNode::Bake {
  SDL_Surface* surface = nullptr;  // ARGB8888, premultiplied
  // Draws straight into the memory of surface, so it has to be destroyed before the surface is
  // freed.
  SDL_Renderer* sw = nullptr;
  Texture* texture = nullptr;  // retained, straight alpha
  std::vector<uint8_t> straight;
  Rect bounds;           // local rectangle covered
  float scale = 0;       // pixels per local unit
  bool keptOld = false;  // the last allocate() carried the old pixels over
  // Set by bakePending() and kept through release(). Only DrawNode::clear(), which deletes the
  // whole Bake, lets baking be tried again.
  bool failed = false;

  ~Bake() { release(); }
  void release() {
    if (sw) SDL_DestroyRenderer(sw);
    if (surface) SDL_FreeSurface(surface);
    if (texture) texture->release();
    sw = nullptr;
    surface = nullptr;
    texture = nullptr;
    straight.clear();
  }
  int w() const { return surface ? surface->w : 0; }
  int h() const { return surface ? surface->h : 0; }

  // A fresh picture of `local` at `ppu` (lowered to fit the size limit), holding the old
  // pixels when `keep` (same scale, old bounds inside on whole pixels).
  bool allocate(Rect local, float ppu, bool keep) {
    // A rectangle 2000 units wide at 4 pixels per unit would need 8000 pixels, so the scale drops
    // to 2.048. The 1e-6 floor avoids dividing by zero for a flat rectangle.
    float s = std::min({ppu, kMaxSide / std::max(local.size.width, 1e-6f),
                        kMaxSide / std::max(local.size.height, 1e-6f)});
    if (!(s > 0) || !std::isfinite(s)) return false;
    // Old pixels can be copied only at the same scale; at another one they would no longer line up
    // with the shapes.
    if (keep && s != scale) keep = false;
    Rect old = bounds;
    if (keep) {
      // Grow in whole pixels so the old picture lands exactly.
      float gx = std::ceil((old.minX() - local.minX()) * s),
            gy = std::ceil((local.maxY() - old.maxY()) * s);
      float gr = std::ceil((local.maxX() - old.maxX()) * s),
            gb = std::ceil((old.minY() - local.minY()) * s);
      // A side that needs no growth comes out negative and is set to 0, so the picture never
      // shrinks. At scale 2, growing from x = 10 to 8.7 asks for 2.6 pixels, becomes 3, and the
      // new edge is 8.5.
      gx = std::max(gx, 0.f), gy = std::max(gy, 0.f), gr = std::max(gr, 0.f),
      gb = std::max(gb, 0.f);
      int w = w_of(old, s) + int(gx + gr), h = h_of(old, s) + int(gy + gb);
      if (w > kMaxSide || h > kMaxSide) {
        keep = false;
      } else {
        // gx and gy say where the old picture lands. gy counts from the top edge, as surface rows
        // run downwards while local y runs up.
        return make(Rect(old.minX() - gx / s, old.minY() - gb / s, w / s, h / s), s, w, h, int(gx),
                    int(gy));
      }
    }
    int w = std::max(1, int(std::ceil(local.size.width * s)));
    int h = std::max(1, int(std::ceil(local.size.height * s)));
    release();
    // Bounds are recomputed from the rounded pixel size so that one pixel is exactly 1/s units.
    // The -1 offsets tell make() that there is nothing to copy.
    return make(Rect(local.minX(), local.minY(), w / s, h / s), s, w, h, -1, -1);
  }

  // Gets the whole pixel count back from bounds; rounding absorbs the float error of having
  // divided it by the scale.
  static int w_of(Rect r, float s) { return int(std::lround(r.size.width * s)); }
  static int h_of(Rect r, float s) { return int(std::lround(r.size.height * s)); }

  // Builds the new objects completely before giving up the current ones, since the old surface is
  // still the source of the copy.
  bool make(Rect local, float s, int w, int h, int oldX, int oldY) {
    SDL_Surface* ns = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!ns) return false;
    SDL_memset(ns->pixels, 0, size_t(ns->pitch) * ns->h);
    keptOld = surface && oldX >= 0;
    if (keptOld) {
      // Plain copy, alpha included. Blending would multiply the already premultiplied colours by
      // alpha a second time.
      SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
      SDL_Rect dst{oldX, oldY, surface->w, surface->h};
      SDL_BlitSurface(surface, nullptr, ns, &dst);
    }
    SDL_Renderer* nr = SDL_CreateSoftwareRenderer(ns);
    SDL_Surface* ts = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    Texture* nt = ts ? Texture::createFromSurface(ts, "draw node") : nullptr;
    if (!nr || !nt) {
      if (nr) SDL_DestroyRenderer(nr);
      SDL_FreeSurface(ns);
      return false;
    }
    nt->retain();
    SDL_SetRenderDrawBlendMode(nr, SDL_BLENDMODE_BLEND);
    // Also empties the straight bytes, so they are sized again below before refresh() fills them.
    release();
    surface = ns;
    sw = nr;
    texture = nt;
    straight.assign(size_t(w) * h * 4, 0);
    bounds = local;
    scale = s;
    // The whole picture is converted, so pixels carried over from the old surface reach the new
    // texture as well.
    refresh(0, 0, w, h);
    return true;
  }

  // Copies pixels [x0, x1) x [y0, y1) of the surface into the straight-alpha bytes.
  void refresh(int x0, int y0, int x1, int y1) {
    // Clamped because callers pass a rectangle widened beyond the drawn shapes, which may reach
    // over the edge.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w()), y1 = std::min(y1, h());
    for (int y = y0; y < y1; ++y) {
      // Rows are found through pitch, which may be larger than the width times 4.
      auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                    size_t(y) * surface->pitch);
      uint8_t* out = straight.data() + (size_t(y) * w() + x0) * 4;
      for (int x = x0; x < x1; ++x, out += 4) {
        uint32_t p = row[x];
        unsigned a = p >> 24;
        unsigned rgb[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
        // Divides the colour by alpha, rounding to nearest: 64 at alpha 128 becomes 128. Alpha 0
        // is handled apart to avoid dividing by it, and the cap covers a colour slightly above its
        // alpha.
        for (int k = 0; k < 3; ++k)
          out[k] = a == 255 ? uint8_t(rgb[k])
                   : a == 0 ? 0
                            : uint8_t(std::min(255u, (rgb[k] * 255 + a / 2) / a));
        out[3] = uint8_t(a);
      }
    }
    texture->updatePixels(straight.data());
  }
};

DrawNode* DrawNode::create() { return createAutoreleased<DrawNode>(); }

bool DrawNode::init() { return Node::init(); }

DrawNode::~DrawNode() { delete bake_; }

// baked_ counts a prefix of shapes_ and does not exceed its size, so this cannot wrap.
size_t DrawNode::unbakedCount() const { return shapes_.size() - baked_; }

void DrawNode::add(const Shape& s) {
  shapes_.push_back(s);
  ++count_;
  markDirty();
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
  // Bad values are dropped here because a single NaN would spoil the bounds of the whole baked
  // picture.
  if (!finite(from) || !finite(to) || !std::isfinite(radius) || radius <= 0) return;
  add({Kind::Capsule, from, to, radius, color.toColor4B(), {}, 0, 0});
}

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
  // A segment of zero length, which addCapsule() turns into a circle.
  drawSegment(pos, pos, radius, color);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
  if (!finite(from) || !finite(to)) return;
  // The radius is a half width, so the line is one local unit wide and scales with the node.
  add({Kind::Line, from, to, 0.5f, color.toColor4B(), {}, 0, 0});
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
  if (!finite(origin) || !finite(destination)) return;
  Vec2 a = origin, b(destination.x, origin.y), c = destination, d(origin.x, destination.y);
  std::vector<Vec2> pts{a, b, c, d};
  // The transparent fill is skipped by tessellate(), leaving only an outline reaching 0.5 units to
  // either side of the edge.
  drawPolygon(pts, Color4F{0, 0, 0, 0}, 0.5f, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
  if (!finite(origin) || !finite(destination)) return;
  add({Kind::Quad, origin, destination, 0, color.toColor4B(), {}, 0, 0});
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
  if (points.size() < 2) return;
  // All points are checked before any is stored, so a rejected polygon leaves nothing behind in
  // points_.
  for (Vec2 p : points)
    if (!finite(p)) return;
  if (!std::isfinite(borderWidth) || borderWidth < 0) borderWidth = 0;
  // The points are referenced by offset and count, as points_ may move in memory when it grows.
  // The offset has to be taken before the insert. borderWidth is used as the reach on each side of
  // the edge.
  Shape s{Kind::Polygon,
          {},
          {},
          borderWidth,
          fill.toColor4B(),
          border.toColor4B(),
          uint32_t(points_.size()),
          uint32_t(points.size())};
  points_.insert(points_.end(), points.begin(), points.end());
  add(s);
}

void DrawNode::clear() {
  shapes_.clear();
  points_.clear();
  baked_ = 0;
  count_ = 0;
  // Dropping the Bake also forgets an earlier failure, so the next batch of shapes may be baked
  // again.
  delete bake_;
  bake_ = nullptr;
  markDirty();
}

// Output stays in local units; callers map it to the baked surface or to the world. ppu affects
// only how finely round ends are divided.
void DrawNode::tessellate(const Shape& s, std::vector<Vertex>& v, std::vector<int>& idx,
                          float ppu) const {
  switch (s.kind) {
    case Kind::Capsule:
      addCapsule(v, idx, s.a, s.b, s.radius, s.color, ppu);
      break;
    case Kind::Line: {
      Vec2 d = s.b - s.a;
      float len = d.length();
      // A line without length has no direction to build a normal from.
      if (!(len > 0)) break;
      Vec2 n = Vec2(-d.y, d.x) / len * s.radius;
      addQuad(v, idx, s.a + n, s.b + n, s.b - n, s.a - n, s.color);
      break;
    }
    case Kind::Quad:
      addQuad(v, idx, s.a, {s.b.x, s.a.y}, s.b, {s.a.x, s.b.y}, s.color);
      break;
    case Kind::Polygon: {
      const Vec2* p = points_.data() + s.first;
      int n = int(s.count);
      if (s.color.a > 0) addPolygonFill(v, idx, p, n, s.color);
      if (s.radius > 0 && s.border.a > 0) {
        float hw = s.radius;
        for (int i = 0; i < n; ++i) {
          Vec2 a = p[i], b = p[(i + 1) % n];
          // Two points have one edge; going back along it would paint a translucent border twice.
          if (n == 2 && i == 1) break;
          Vec2 d = b - a;
          float len = d.length();
          if (!(len > 0)) continue;
          // Edges run past the corners by the half width, so corners are filled.
          Vec2 u = d / len, nn = Vec2(-u.y, u.x) * hw;
          Vec2 a2 = a - u * hw, b2 = b + u * hw;
          addQuad(v, idx, a2 + nn, b2 + nn, b2 - nn, a2 - nn, s.border);
        }
      }
      break;
    }
  }
}

namespace {

Rect shapeBounds(const DrawNode::Shape& s, const std::vector<Vec2>& points) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  auto grow = [&](Vec2 p, float r) {
    x0 = std::min(x0, p.x - r), y0 = std::min(y0, p.y - r);
    x1 = std::max(x1, p.x + r), y1 = std::max(y1, p.y + r);
  };
  if (s.kind == DrawNode::Kind::Polygon) {
    // A border edge runs past its corner by the half width and is as wide to the side, so on a
    // diagonal it reaches about 1.414 half widths along an axis. 1.5 covers that.
    for (uint32_t i = 0; i < s.count; ++i) grow(points[s.first + i], s.radius * 1.5f);
  } else {
    grow(s.a, s.radius);
    grow(s.b, s.radius);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect unite(const Rect& a, const Rect& b) {
  float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  float x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool holds(const Rect& outer, const Rect& inner) {
  return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() &&
         inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY();
}

}  // namespace

// Paints shapes from baked_ onwards into the picture, creating or enlarging it as needed. At least
// one shape must be unbaked, which the threshold test in draw() ensures.
void DrawNode::bakePending(float ppu) {
  if (!bake_) bake_ = new Bake;
  Bake& b = *bake_;
  if (b.failed) return;
  size_t from = baked_;
  // Starting from the first shape means a full repaint, so the old picture is dropped and the new
  // one can take the current scale.
  if (from == 0) b.release();
  Rect want = shapeBounds(shapes_[from], points_);
  for (size_t i = from + 1; i < shapes_.size(); ++i)
    want = unite(want, shapeBounds(shapes_[i], points_));
  float pad = 2 / ppu;  // the rasteriser may touch a pixel beyond the exact outline
  want = Rect(want.minX() - pad, want.minY() - pad, want.size.width + 2 * pad,
              want.size.height + 2 * pad);
  if (!b.surface || !holds(b.bounds, want)) {
    Rect target = b.surface ? unite(b.bounds, want) : want;
    // Room to grow, so a child painting outwards does not reallocate every bake.
    float margin = std::max(32 / ppu, 0.125f * std::max(target.size.width, target.size.height));
    if (b.surface)
      target = Rect(target.minX() - margin, target.minY() - margin, target.size.width + 2 * margin,
                    target.size.height + 2 * margin);
    // A growing picture keeps its own scale rather than the current view's, so the old pixels can
    // be copied over.
    if (!b.allocate(target, b.surface ? b.scale : ppu, b.surface != nullptr)) {
      b.failed = true;
      b.release();
      // The picture is gone, so every shape counts as unbaked again and draw() tessellates them
      // all.
      baked_ = 0;
      logWarning(std::string("drawing node: cannot bake (") + SDL_GetError() +
                 "); drawing every primitive each frame");
      return;
    }
    if (!b.keptOld) from = 0;  // a fresh (or coarser, size-limited) picture takes everything
  }
  verts_.clear();
  indices_.clear();
  for (size_t i = from; i < shapes_.size(); ++i) tessellate(shapes_[i], verts_, indices_, b.scale);
  std::vector<SDL_Vertex> sv(verts_.size());
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (size_t i = 0; i < verts_.size(); ++i) {
    const Vertex& v = verts_[i];
    // Local to surface pixels with y flipped: with minX 10, maxY 50 and scale 2, the point (15,
    // 40) lands on (10, 20).
    float px = (v.pos.x - b.bounds.minX()) * b.scale, py = (b.bounds.maxY() - v.pos.y) * b.scale;
    sv[i].position = {px, py};
    sv[i].color = {v.color.r, v.color.g, v.color.b, v.color.a};
    sv[i].tex_coord = {0, 0};
    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
  }
  if (!sv.empty() && !indices_.empty()) {
    SDL_RenderGeometry(b.sw, nullptr, sv.data(), int(sv.size()), indices_.data(),
                       int(indices_.size()));
    // SDL may queue geometry, so it is flushed before refresh() reads the surface memory.
    SDL_RenderFlush(b.sw);
    // Only the area touched by the new triangles is converted, widened by a pixel on each side;
    // the upper limits are exclusive.
    b.refresh(int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1)) + 2,
              int(std::ceil(y1)) + 2);
  }
  baked_ = shapes_.size();
  verts_.clear();
  indices_.clear();
}

void DrawNode::draw(Renderer& renderer, const VisitState& self) {
  if (shapes_.empty() || self.parentOpacity == 0) return;
  const AffineTransform full = renderer.viewTransform() * self.worldTransform;
  // The longer of the two transformed axes sets the resolution, so a view stretched 2 by 3 uses 3
  // and stays sharp both ways.
  float ppu =
      std::sqrt(std::max(full.a * full.a + full.b * full.b, full.c * full.c + full.d * full.d));
  if (!std::isfinite(ppu) || ppu < 1e-4f) return;
  // Shown much larger than it was baked: bake again, sharper (up to the size limit).
  if (bake_ && bake_->surface && baked_ > 0 && ppu > bake_->scale * kRebakeFactor) {
    float limit = std::min(kMaxSide / std::max(bake_->bounds.size.width, 1e-6f),
                           kMaxSide / std::max(bake_->bounds.size.height, 1e-6f));
    // Resetting baked_ makes the next line bake everything again. A picture already within 1% of
    // the scale its size allows is left alone, or it would be repainted every frame without
    // getting sharper.
    if (bake_->scale < limit * 0.99f) baked_ = 0;
  }
  if (unbakedCount() > kBakeThreshold) bakePending(ppu);

  // Inherited colour and opacity are applied while drawing, so a fade does not need a new bake.
  Color4B tint(self.parentColor, self.parentOpacity);
  if (bake_ && bake_->texture && baked_ > 0) {
    const Bake& b = *bake_;
    // The picture is placed by the lower corner of its bounds and sized in local units, so its
    // pixel resolution does not affect where it appears.
    renderer.drawQuad(
        b.texture, Rect(0, 0, float(b.w()), float(b.h())), b.bounds.size.width,
        b.bounds.size.height,
        self.worldTransform * AffineTransform::translation(b.bounds.minX(), b.bounds.minY()), tint,
        false, false);
  }
  if (baked_ >= shapes_.size()) return;
  verts_.clear();
  indices_.clear();
  for (size_t i = baked_; i < shapes_.size(); ++i) tessellate(shapes_[i], verts_, indices_, ppu);
  for (Vertex& v : verts_) {
    // drawTriangles() is given no transform, so the vertices are moved to world space first.
    v.pos = self.worldTransform.apply(v.pos);
    v.color = modulate(v.color, tint);
  }
  renderer.drawTriangles(nullptr, verts_.data(), int(verts_.size()), indices_.data(),
                         int(indices_.size()));
}

}  // namespace eng
