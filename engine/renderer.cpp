#include "engine/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/texture.h"

namespace eng {

namespace {

// SDL rasterises with integer maths; coordinates beyond this many pixels are clipped by us
// first so nothing it converts can overflow.
constexpr float kSafeCoord = 8192.f;
// Clipped geometry keeps this margin around the target so edges stay exact on screen.
constexpr float kClipMargin = 64.f;

SDL_BlendMode sdlBlend(BlendMode b) {
  switch (b) {
    case BlendMode::Additive:
      return SDL_BLENDMODE_ADD;
    case BlendMode::None:
      return SDL_BLENDMODE_NONE;
    case BlendMode::Alpha:
    default:
      return SDL_BLENDMODE_BLEND;
  }
}

bool inSafeRange(Vec2 p) { return std::fabs(p.x) <= kSafeCoord && std::fabs(p.y) <= kSafeCoord; }

Vertex lerp(const Vertex& a, const Vertex& b, float t) {
  auto mix = [t](uint8_t x, uint8_t y) {
    float v = float(x) + (float(y) - float(x)) * t;
    return uint8_t(std::clamp(v, 0.f, 255.f) + 0.5f);
  };
  return {a.pos + (b.pos - a.pos) * t,
          {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
           mix(a.color.a, b.color.a)},
          a.uv + (b.uv - a.uv) * t};
}

// Clips a convex polygon (pixel coordinates) to a box, one edge at a time. Positions, uvs
// and colours are affine along the edges, so interpolating them keeps the picture exact.
int clipPolygon(Vertex* poly, int n, float x0, float y0, float x1, float y1) {
  Vertex tmp[16];
  for (int edge = 0; edge < 4 && n > 0; ++edge) {
    auto dist = [&](const Vertex& v) {
      switch (edge) {
        case 0:
          return v.pos.x - x0;
        case 1:
          return x1 - v.pos.x;
        case 2:
          return v.pos.y - y0;
        default:
          return y1 - v.pos.y;
      }
    };
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const Vertex& a = poly[i];
      const Vertex& b = poly[(i + 1) % n];
      float da = dist(a), db = dist(b);
      if (da >= 0) tmp[m++] = a;
      if ((da >= 0) != (db >= 0)) tmp[m++] = lerp(a, b, da / (da - db));
    }
    n = std::min(m, 15);
    std::copy(tmp, tmp + n, poly);
  }
  return n;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {}

Renderer::~Renderer() = default;

int Renderer::targetWidth() const {
  if (!targets_.empty()) return targets_.back().w;
  int w = 0, h = 0;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
  return w;
}

int Renderer::targetHeight() const {
  if (!targets_.empty()) return targets_.back().h;
  int w = 0, h = 0;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
  return h;
}

void Renderer::drawQuad(Texture* tex, const Rect& src, float w, float h,
                        const AffineTransform& world, Color4B color, bool flipX, bool flipY,
                        BlendMode blend) {
  if (!tex || !sdl_ || !(w > 0) || !(h > 0) || tex->width() <= 0 || tex->height() <= 0) return;
  const AffineTransform m = view_ * world;
  Vertex v[4];
  v[0].pos = m.apply({0, 0});
  v[1].pos = m.apply({w, 0});
  v[2].pos = m.apply({w, h});
  v[3].pos = m.apply({0, h});
  float x0 = v[0].pos.x, x1 = x0, y0 = v[0].pos.y, y1 = y0;
  for (const Vertex& q : v) {
    if (!q.pos.isFinite()) return;
    x0 = std::min(x0, q.pos.x), x1 = std::max(x1, q.pos.x);
    y0 = std::min(y0, q.pos.y), y1 = std::max(y1, q.pos.y);
  }
  const float tw = float(targetWidth()), th = float(targetHeight());
  if (x1 < 0 || y1 < 0 || x0 > tw || y0 > th || x1 <= x0 || y1 <= y0) return;

  SDL_Texture* st = tex->sdlTexture(sdl_);
  if (!st) return;
  // Texture v runs down from the top row; local y runs up.
  float u0 = src.minX() / float(tex->width()), u1 = src.maxX() / float(tex->width());
  float vTop = src.minY() / float(tex->height()), vBottom = src.maxY() / float(tex->height());
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(vTop, vBottom);
  v[0].uv = {u0, vBottom};
  v[1].uv = {u1, vBottom};
  v[2].uv = {u1, vTop};
  v[3].uv = {u0, vTop};
  for (Vertex& q : v) q.color = color;

  static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
  bool safe = inSafeRange(v[0].pos) && inSafeRange(v[1].pos) && inSafeRange(v[2].pos) &&
              inSafeRange(v[3].pos);
  if (safe) {
    append(st, blend, v, 4, kQuad, 6);
    return;
  }
  Vertex poly[16] = {v[0], v[1], v[2], v[3]};
  int n = clipPolygon(poly, 4, -kClipMargin, -kClipMargin, tw + kClipMargin, th + kClipMargin);
  if (n < 3) return;
  int idx[3 * 14];
  int ni = 0;
  for (int i = 1; i + 1 < n; ++i) idx[ni++] = 0, idx[ni++] = i, idx[ni++] = i + 1;
  append(st, blend, poly, n, idx, ni);
}

void Renderer::drawTriangles(Texture* tex, const Vertex* v, int nv, const int* idx, int ni,
                             BlendMode blend) {
  SDL_Texture* st = nullptr;
  if (tex) {
    st = tex->sdlTexture(sdl_);
    if (!st) return;  // drawing the picture's area flat would be wrong, not a fallback
  }
  drawTrianglesSdl(st, v, nv, idx, ni, blend);
}

void Renderer::drawTrianglesSdl(SDL_Texture* tex, const Vertex* v, int nv, const int* idx, int ni,
                                BlendMode blend) {
  if (!sdl_ || !v || !idx || nv <= 0 || ni < 3) return;
  const float tw = float(targetWidth()), th = float(targetHeight());
  std::vector<Vertex> px(v, v + nv);
  for (Vertex& q : px) q.pos = view_.apply(q.pos);
  std::vector<int> out;
  out.reserve(size_t(ni));
  std::vector<Vertex> extra;
  for (int t = 0; t + 2 < ni; t += 3) {
    int i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= nv || i1 >= nv || i2 >= nv) continue;
    const Vec2 &a = px[size_t(i0)].pos, &b = px[size_t(i1)].pos, &c = px[size_t(i2)].pos;
    if (!a.isFinite() || !b.isFinite() || !c.isFinite()) continue;
    if (std::max({a.x, b.x, c.x}) < 0 || std::max({a.y, b.y, c.y}) < 0 ||
        std::min({a.x, b.x, c.x}) > tw || std::min({a.y, b.y, c.y}) > th)
      continue;
    if (inSafeRange(a) && inSafeRange(b) && inSafeRange(c)) {
      out.insert(out.end(), {i0, i1, i2});
      continue;
    }
    Vertex poly[16] = {px[size_t(i0)], px[size_t(i1)], px[size_t(i2)]};
    int n = clipPolygon(poly, 3, -kClipMargin, -kClipMargin, tw + kClipMargin, th + kClipMargin);
    int base = nv + int(extra.size());
    for (int i = 0; i < n; ++i) extra.push_back(poly[i]);
    for (int i = 1; i + 1 < n; ++i) out.insert(out.end(), {base, base + i, base + i + 1});
  }
  if (out.empty()) return;
  // Vertices only clipped triangles used may still hold huge values; none is referenced
  // any more, but SDL never sees them as anything but zero.
  for (Vertex& q : px)
    if (!inSafeRange(q.pos) || !q.pos.isFinite()) q.pos = Vec2();
  px.insert(px.end(), extra.begin(), extra.end());
  append(tex, blend, px.data(), int(px.size()), out.data(), int(out.size()));
}

// Vertices arrive in target pixels.
void Renderer::append(SDL_Texture* tex, BlendMode blend, const Vertex* v, int nv, const int* idx,
                      int ni) {
  if (tex != batchTex_ || blend != batchBlend_) {
    flush();
    batchTex_ = tex;
    batchBlend_ = blend;
  }
  const int base = int(xy_.size() / 2);
  for (int i = 0; i < nv; ++i) {
    xy_.push_back(v[i].pos.x);
    xy_.push_back(v[i].pos.y);
    uv_.push_back(v[i].uv.x);
    uv_.push_back(v[i].uv.y);
    SDL_Color c{v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a};
    int packed;
    std::memcpy(&packed, &c, sizeof packed);
    colors_.push_back(packed);
  }
  for (int i = 0; i < ni; ++i) indices_.push_back(base + idx[i]);
}

void Renderer::flush() {
  if (indices_.empty() || !sdl_) {
    xy_.clear(), uv_.clear(), colors_.clear(), indices_.clear();
    return;
  }
  if (batchTex_)
    SDL_SetTextureBlendMode(batchTex_, sdlBlend(batchBlend_));
  else
    SDL_SetRenderDrawBlendMode(sdl_, sdlBlend(batchBlend_));
  static_assert(sizeof(SDL_Color) == sizeof(int));
  SDL_RenderGeometryRaw(sdl_, batchTex_, xy_.data(), 2 * sizeof(float),
                        reinterpret_cast<const SDL_Color*>(colors_.data()), sizeof(int),
                        batchTex_ ? uv_.data() : nullptr, 2 * sizeof(float), int(xy_.size() / 2),
                        indices_.data(), int(indices_.size()), sizeof(int));
  ++drawCalls_;
  xy_.clear(), uv_.clear(), colors_.clear(), indices_.clear();
}

void Renderer::pushTarget(SDL_Texture* target, int w, int h) {
  flush();
  targets_.push_back({target, w, h, view_});
  if (sdl_) SDL_SetRenderTarget(sdl_, target);
}

void Renderer::popTarget() {
  if (targets_.empty()) return;
  flush();
  view_ = targets_.back().view;
  targets_.pop_back();
  if (sdl_) SDL_SetRenderTarget(sdl_, targets_.empty() ? nullptr : targets_.back().tex);
}

void Renderer::clear(Color4B c) {
  flush();
  if (!sdl_) return;
  SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(sdl_);
}

}  // namespace eng
