/*
 * Keeps a picture as a texture with pixels in memory and draws nodes into it through a short-lived
 * SDL target. A pass opens by copying the stored picture into the target, nodes then draw over it,
 * and closing the pass reads the result back, divides out the alpha and updates the texture. The
 * pass pointer is the shared state: clearing, visiting and drawing act differently while it is
 * set. Saving reads the stored pixels, so a pass has to be ended before its drawing can appear in
 * the file.
 */
#include "engine/render_texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "engine/view.h"

namespace eng {

namespace offscreen {

// Rounds to nearest by adding half the alpha: a channel of 64 at alpha 128 gives (64 * 255 + 64) /
// 128 = 128. The cap at 255 covers a channel that exceeds its alpha, which would otherwise wrap in
// the byte.
void unpremultiply(std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    unsigned a = rgba[i + 3];
    if (a == 255) continue;
    if (a == 0) {
      rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
      continue;
    }
    for (int k = 0; k < 3; ++k)
      rgba[i + k] = uint8_t(std::min(255u, (rgba[i + k] * 255u + a / 2) / a));
  }
}

bool render(Renderer& r, int w, int h, const AffineTransform& view, const Color4B& clear,
            const std::function<void(Renderer&)>& paint, std::vector<uint8_t>& out) {
  out.clear();
  if (w <= 0 || h <= 0) return false;
  SDL_Renderer* sdl = r.sdl();
  if (!sdl) return false;
  r.flush();
  SDL_Texture* target =
      SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!target) return false;
  SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
  AffineTransform saved = r.viewTransform();
  r.pushTarget(target, w, h);
  r.setViewTransform(view);
  r.clear(clear);
  paint(r);
  // Quads may still sit in the renderer's batch; they have to reach the target before it is read.
  r.flush();
  SDL_SetRenderTarget(sdl, target);  // already current; reading must not depend on laziness
  out.resize(size_t(w) * h * 4);
  bool ok = SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4) == 0;
  r.popTarget();
  r.setViewTransform(saved);
  SDL_DestroyTexture(target);
  if (!ok) out.clear();
  return ok;
}

// The inner transform flips y: with y0 = 0 and h = 100, local y 0 lands on pixel row 100 and local
// y 100 on row 0. The inverse cancels the view that drawQuad multiplies in.
AffineTransform pixelRectToWorld(const AffineTransform& view, float x0, float y0, float h) {
  AffineTransform toPixels{1, 0, 0, -1, x0, y0 + h};
  return view.inverse() * toPixels;
}

}  // namespace offscreen

namespace {

Renderer* frameRenderer() { return Director::getInstance()->getRenderer(); }

AffineTransform windowView(Renderer& r) {
  View* v = Director::getInstance()->getView();
  return v ? v->engineToPixelTransform() : r.viewTransform();
}

// SDL_RWops that appends to a string, so the PNG is written in one atomic step.
SDL_RWops* stringWriter(std::string* out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = out;
  rw->size = [](SDL_RWops* ctx) -> Sint64 {
    return Sint64(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
  };
  // The string only grows at its end, so the current position and the end are the same number, and
  // the offset is ignored.
  rw->seek = [](SDL_RWops* ctx, Sint64, int whence) -> Sint64 {
    // PNG writing only ever asks where it is.
    if (whence != RW_SEEK_CUR && whence != RW_SEEK_END) return -1;
    return Sint64(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* ctx, const void* p, size_t size, size_t n) -> size_t {
    static_cast<std::string*>(ctx->hidden.unknown.data1)
        ->append(static_cast<const char*>(p), size * n);
    return n;
  };
  // Frees only the SDL_RWops; the string belongs to the caller and has to outlive it.
  rw->close = [](SDL_RWops* ctx) -> int {
    SDL_FreeRW(ctx);
    return 0;
  };
  return rw;
}

}  // namespace

struct RenderTexture::Pass {
  Renderer* renderer = nullptr;
  SDL_Texture* target = nullptr;
  AffineTransform savedView;
};

RenderTexture* RenderTexture::create(int widthPx, int heightPx) {
  return createAutoreleased<RenderTexture>(widthPx, heightPx);
}

bool RenderTexture::init(int widthPx, int heightPx) {
  if (widthPx < 1 || heightPx < 1 || widthPx > 16384 || heightPx > 16384) return false;
  // In this format a pixel is one 32-bit value with red in the top byte, which the shifts in
  // readPixels() rely on.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, widthPx, heightPx, 32, SDL_PIXELFORMAT_RGBA8888);
  if (!s) return false;
  SDL_memset(s->pixels, 0, size_t(s->pitch) * s->h);
  texture_ = Texture::createFromSurface(s, "render target");
  if (!texture_) return false;
  texture_->retain();
  w_ = widthPx;
  h_ = heightPx;
  View* v = Director::getInstance()->getView();
  // The size is in pixels but the node's content size is in engine units: 200 px at a scale of 2
  // gives a width of 100. Without a view or a positive scale, one unit is one pixel.
  float sx = v && v->getScaleX() > 0 ? v->getScaleX() : 1.f;
  float sy = v && v->getScaleY() > 0 ? v->getScaleY() : 1.f;
  setContentSize(Size(float(w_) / sx, float(h_) / sy));
  return true;
}

RenderTexture::~RenderTexture() {
  // An open pass still holds the renderer's target stack and an SDL texture; end() gives both
  // back, and needs texture_ alive to do so.
  if (pass_) end();
  if (texture_) texture_->release();
}

void RenderTexture::clear(const Color4B& c) {
  if (pass_) {
    pass_->renderer->clear(c);
    return;
  }
  std::vector<uint8_t> px(size_t(w_) * h_ * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = c.a;
  }
  texture_->updatePixels(px.data());
  markDirty();
}

void RenderTexture::begin() {
  if (pass_) return;
  Renderer* r = frameRenderer();
  if (!r || !r->sdl()) {
    logWarning("render target: no renderer to draw with");
    return;
  }
  r->flush();
  SDL_Texture* target =
      SDL_CreateTexture(r->sdl(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w_, h_);
  if (!target) {
    logWarning(std::string("render target: cannot make a target: ") + SDL_GetError());
    return;
  }
  SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
  pass_ = new Pass{r, target, r->viewTransform()};
  begun_ = true;
  AffineTransform view = windowView(*r);
  r->pushTarget(target, w_, h_);
  r->setViewTransform(view);
  // What was drawn before stays: copy it in unblended.
  r->clear(Color4B(0, 0, 0, 0));
  // The transform cancels the view just set, so the stored picture fills the target pixel for
  // pixel at any window scale.
  r->drawQuad(texture_, Rect(0, 0, float(w_), float(h_)), float(w_), float(h_),
              offscreen::pixelRectToWorld(view, 0, 0, float(h_)), Color4B(255, 255, 255, 255),
              false, false, BlendMode::None);
}

void RenderTexture::visitNode(Node* n) {
  if (!pass_ || !n) return;
  VisitState st;
  // Supplies what a walk from the root would have handed down, so n looks as it does in the scene.
  // A node without a parent starts from the default state.
  if (Node* p = n->getParent()) {
    st.worldTransform = p->getNodeToWorldTransform();
    st.parentOpacity = p->getDisplayedOpacity();
    st.parentColor = p->getDisplayedColor();
  }
  n->visit(*pass_->renderer, st);
}

void RenderTexture::end() {
  if (!pass_) return;
  Renderer& r = *pass_->renderer;
  r.flush();
  SDL_SetRenderTarget(r.sdl(), pass_->target);
  std::vector<uint8_t> px(size_t(w_) * h_ * 4);
  bool ok = SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w_ * 4) == 0;
  r.popTarget();
  r.setViewTransform(pass_->savedView);
  // Destroyed only after popTarget() has made the previous target current again.
  SDL_DestroyTexture(pass_->target);
  delete pass_;
  pass_ = nullptr;
  begun_ = false;
  // The pass is already closed here, so a failed read leaves the old picture in place and a new
  // begin() can follow.
  if (!ok) {
    logWarning(std::string("render target: cannot read the pixels back: ") + SDL_GetError());
    return;
  }
  offscreen::unpremultiply(px);
  texture_->updatePixels(px.data());
  markDirty();
}

// If begin() could not open a pass, the other two calls return at once and the picture is
// unchanged.
void RenderTexture::drawNode(Node* n) {
  begin();
  visitNode(n);
  end();
}

bool RenderTexture::readPixels(std::vector<uint8_t>& rgba) const {
  SDL_Surface* s = texture_ ? texture_->surface() : nullptr;
  if (!s) return false;
  rgba.resize(size_t(w_) * h_ * 4);
  uint8_t* out = rgba.data();
  for (int y = 0; y < h_; ++y) {
    // Rows are stepped by pitch, since a surface row may be longer than w_ * 4 bytes.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                        size_t(y) * s->pitch);
    for (int x = 0; x < w_; ++x, out += 4) {
      uint32_t p = row[x];
      // Shifts make the output order independent of the machine's byte order: 0x11223344 becomes
      // 0x11, 0x22, 0x33, 0x44.
      out[0] = uint8_t(p >> 24);
      out[1] = uint8_t(p >> 16);
      out[2] = uint8_t(p >> 8);
      out[3] = uint8_t(p);
    }
  }
  return true;
}

bool RenderTexture::saveToFile(const std::string& file) {
  if (file.empty()) return false;
  std::string path =
      file.find('/') == std::string::npos ? FileUtils::instance().getWritablePath() + file : file;
  std::vector<uint8_t> px;
  if (!readPixels(px)) return false;
  // This surface borrows px without copying it, so px has to stay unchanged until the surface is
  // freed.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w_, h_, 32, w_ * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  std::string png;
  SDL_RWops* rw = stringWriter(&png);
  // The final 1 has SDL_image close the writer, which frees it through the close callback above.
  bool encoded = rw && IMG_SavePNG_RW(s, rw, 1) == 0;
  SDL_FreeSurface(s);
  if (!encoded || png.empty()) {
    logWarning("render target: PNG encoding failed for " + path);
    return false;
  }
  if (!FileUtils::writeFileAtomically(path, png)) {
    logWarning("render target: cannot write " + path);
    return false;
  }
  // Set only after the write succeeded, so a failed save leaves the earlier path readable.
  savedPath_ = path;
  return true;
}

void RenderTexture::draw(Renderer& renderer, const VisitState& self) {
  if (pass_ || self.parentOpacity == 0) return;  // never draws into itself
  // The source is in pixels and the quad in engine units, undoing the division by the view scale
  // made in init().
  const Size& size = getContentSize();
  renderer.drawQuad(texture_, Rect(0, 0, float(w_), float(h_)), size.width, size.height,
                    self.worldTransform, Color4B(self.parentColor, self.parentOpacity), false,
                    false);
}

}  // namespace eng
