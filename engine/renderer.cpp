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
// Upright pictures showing at least this many pixels are blitted as rectangles; smaller ones
// stay in the triangle batch, where one call carries many of them.
constexpr long kMinCopyArea = 64 * 64;
// Prepared copies: the largest side, the memory they may hold, and how many frames an unused
// one is kept (a picture that comes back after a short fade or a page turn is ready).
constexpr int kMaxPreparedSide = 4096;
constexpr size_t kPreparedBudget = size_t(64) << 20;
constexpr uint64_t kPreparedKeepFrames = 120;
// Byte order R, G, B, A: the layout of the headless screen surface and of our textures.
constexpr uint32_t kCopyFormat = SDL_PIXELFORMAT_RGBA32;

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

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {
  SDL_RendererInfo info;
  // Only the software renderer pays per pixel for triangles; a GPU wants big batches.
  software_ = sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  rectCopies_ = software_;
}

Renderer::~Renderer() {
  for (auto& [key, p] : prepared_) SDL_DestroyTexture(p.tex);
}

size_t Renderer::PreparedKeyHash::operator()(const PreparedKey& k) const {
  uint64_t h = k.content * 0x9E3779B97F4A7C15ull;
  for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, int(k.flipH) | int(k.flipV) << 1, int(k.color)})
    h = (h ^ uint64_t(uint32_t(v))) * 0x100000001B3ull;
  return size_t(h ^ (h >> 29));
}

void Renderer::beginFrame() {
  drawCalls_ = 0;
  ++frame_;
  trimPrepared();
}

void Renderer::trimPrepared() {
  auto drop = [this](auto it) {
    int w = 0, h = 0;
    SDL_QueryTexture(it->second.tex, nullptr, nullptr, &w, &h);
    preparedBytes_ -= std::min(preparedBytes_, size_t(w) * size_t(h) * 4);
    SDL_DestroyTexture(it->second.tex);
    return prepared_.erase(it);
  };
  for (auto it = prepared_.begin(); it != prepared_.end();)
    it = it->second.lastFrame + kPreparedKeepFrames < frame_ ? drop(it) : std::next(it);
  while (preparedBytes_ > kPreparedBudget && !prepared_.empty()) {
    auto oldest = prepared_.begin();
    for (auto it = prepared_.begin(); it != prepared_.end(); ++it)
      if (it->second.lastFrame < oldest->second.lastFrame) oldest = it;
    drop(oldest);
  }
}

SDL_Texture* Renderer::preparedCopy(Texture* tex, int sx, int sy, int sw, int sh, int dw, int dh,
                                    bool flipH, bool flipV, Color4B color) {
  uint32_t packed = uint32_t(color.r) << 24 | uint32_t(color.g) << 16 | uint32_t(color.b) << 8 |
                    uint32_t(color.a);
  const PreparedKey key{tex->contentId(), sx, sy, sw, sh, dw, dh, flipH, flipV, packed};
  if (auto it = prepared_.find(key); it != prepared_.end()) {
    it->second.lastFrame = frame_;
    return it->second.tex;
  }
  SDL_Surface* s = tex->surface();
  if (!s || s->format->format != SDL_PIXELFORMAT_RGBA8888) return nullptr;

  // A picture that changes every frame (a fade, a growing sprite) reuses the copy it had
  // two frames ago rather than making one per frame.
  SDL_Texture* out = nullptr;
  for (auto it = prepared_.begin(); it != prepared_.end(); ++it) {
    int w = 0, h = 0;
    if (it->second.lastFrame + 1 >= frame_) continue;
    SDL_QueryTexture(it->second.tex, nullptr, nullptr, &w, &h);
    if (w != dw || h != dh) continue;
    out = it->second.tex;
    prepared_.erase(it);
    break;
  }
  if (!out) {
    out = SDL_CreateTexture(sdl_, kCopyFormat, SDL_TEXTUREACCESS_STREAMING, dw, dh);
    if (!out) return nullptr;
    preparedBytes_ += size_t(dw) * size_t(dh) * 4;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(out, nullptr, &pixels, &pitch) != 0) {
    SDL_DestroyTexture(out);
    preparedBytes_ -= std::min(preparedBytes_, size_t(dw) * size_t(dh) * 4);
    return nullptr;
  }
  // Nearest texel at each pixel's centre, as the blitter and the rasteriser both sample.
  std::vector<int> cols(static_cast<size_t>(dw)), rows(static_cast<size_t>(dh));
  for (int j = 0; j < dw; ++j) {
    int t = std::min(sw - 1, int((int64_t(2 * j + 1) * sw) / (2 * int64_t(dw))));
    cols[size_t(j)] = sx + (flipH ? sw - 1 - t : t);
  }
  for (int i = 0; i < dh; ++i) {
    int t = std::min(sh - 1, int((int64_t(2 * i + 1) * sh) / (2 * int64_t(dh))));
    rows[size_t(i)] = sy + (flipV ? sh - 1 - t : t);
  }
  // Tinting as the blitter modulates: channel * factor / 255, rounded down.
  uint8_t lut[4][256];
  const uint8_t f[4] = {color.r, color.g, color.b, color.a};
  for (int c = 0; c < 4; ++c)
    for (int v = 0; v < 256; ++v) lut[c][v] = uint8_t(v * f[c] / 255);
  const bool tint = packed != 0xffffffffu;
  for (int i = 0; i < dh; ++i) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                           size_t(rows[size_t(i)]) * s->pitch);
    uint8_t* o = static_cast<uint8_t*>(pixels) + size_t(i) * pitch;
    for (int j = 0; j < dw; ++j, o += 4) {
      uint32_t p = in[cols[size_t(j)]];
      uint8_t r = uint8_t(p >> 24), g = uint8_t(p >> 16), b = uint8_t(p >> 8), a = uint8_t(p);
      if (tint) r = lut[0][r], g = lut[1][g], b = lut[2][b], a = lut[3][a];
      o[0] = r, o[1] = g, o[2] = b, o[3] = a;
    }
  }
  SDL_UnlockTexture(out);
  prepared_.emplace(key, Prepared{out, frame_});
  return out;
}

bool Renderer::copyRect(Texture* tex, SDL_Texture* st, const Rect& src, float w, float h,
                        const AffineTransform& m, Color4B color, bool flipX, bool flipY,
                        BlendMode blend) {
  if (!rectCopies_) return false;
  // Upright to within a thousandth of a pixel at the far corners.
  if (std::fabs(m.b) * w > 1e-3f || std::fabs(m.c) * h > 1e-3f) return false;
  const int sx = int(std::lround(src.minX())), sy = int(std::lround(src.minY()));
  const int sw = int(std::lround(src.size.width)), sh = int(std::lround(src.size.height));
  if (float(sx) != src.minX() || float(sy) != src.minY() || float(sw) != src.size.width ||
      float(sh) != src.size.height || sx < 0 || sy < 0 || sw <= 0 || sh <= 0 ||
      sx + sw > tex->width() || sy + sh > tex->height())
    return false;
  const double xa = m.tx, xb = double(m.a) * w + m.tx;
  const double ya = m.ty, yb = double(m.d) * h + m.ty;
  if (std::fabs(xa) > kSafeCoord || std::fabs(xb) > kSafeCoord || std::fabs(ya) > kSafeCoord ||
      std::fabs(yb) > kSafeCoord)
    return false;
  // The pixels whose centres the quad covers, as the rasteriser fills them.
  const int x0 = int(std::ceil(std::min(xa, xb) - 0.5)),
            x1 = int(std::ceil(std::max(xa, xb) - 0.5));
  const int y0 = int(std::ceil(std::min(ya, yb) - 0.5)),
            y1 = int(std::ceil(std::max(ya, yb) - 0.5));
  const int dw = x1 - x0, dh = y1 - y0;
  const int tw = targetWidth(), th = targetHeight();
  const int cx0 = std::max(x0, 0), cx1 = std::min(x1, tw);
  const int cy0 = std::max(y0, 0), cy1 = std::min(y1, th);
  if (dw <= 0 || dh <= 0 || cx1 <= cx0 || cy1 <= cy0) return true;  // covers no pixel
  if (long(cx1 - cx0) * long(cy1 - cy0) < kMinCopyArea) return false;

  // Local x runs with u and local y against v (texture rows go down).
  const bool flipH = flipX != (m.a < 0);
  const bool flipV = flipY != (m.d > 0);
  const bool plain =
      dw == sw && dh == sh && !flipH && !flipV && color == Color4B(255, 255, 255, 255);
  SDL_Texture* use = st;
  SDL_Rect from{sx + (cx0 - x0), sy + (cy0 - y0), cx1 - cx0, cy1 - cy0};
  if (!plain) {
    if (dw > kMaxPreparedSide || dh > kMaxPreparedSide ||
        long(dw) * long(dh) > 4l * std::max(1, tw) * std::max(1, th))
      return false;
    use = preparedCopy(tex, sx, sy, sw, sh, dw, dh, flipH, flipV, color);
    if (!use) return false;
    from.x = cx0 - x0, from.y = cy0 - y0;
  }
  flush();  // what came before draws first
  SDL_SetTextureBlendMode(use, sdlBlend(blend));
  const SDL_Rect to{cx0, cy0, cx1 - cx0, cy1 - cy0};
  SDL_RenderCopy(sdl_, use, &from, &to);
  ++drawCalls_;
  return true;
}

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
  if (copyRect(tex, st, src, w, h, m, color, flipX, flipY, blend)) return;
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
