/*
 * Builds a render target, either an SDL window or an off-screen RGBA surface, and converts between
 * its pixels and engine units. The create functions make a bare object; finishCreate then sets the
 * size, the renderer and the scale in that order, since the later steps read what the earlier ones
 * stored. Scale and offset are cached values derived from frame_, design_ and policy_, so code
 * that changes one of these must call updateScale before the next conversion. A null window_
 * selects the headless path throughout.
 */
#include "engine/view.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace eng {

namespace {

// Read when a window is created without a size; a later change does not touch views that already
// exist.
int gDefaultWidth = 540;
int gDefaultHeight = 960;

}  // namespace

void View::setDefaultFrameSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  gDefaultWidth = width;
  gDefaultHeight = height;
}

View* View::createWindow(const std::string& title) {
  return createWindow(title, gDefaultWidth, gDefaultHeight);
}

View* View::createWindow(const std::string& title, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    logWarning(std::string("no video: ") + SDL_GetError());
    return nullptr;
  }
  View* v = new View();
  v->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!v->window_) {
    logWarning(std::string("cannot open a window: ") + SDL_GetError());
    // The destructor tests each SDL pointer, so a half-built view can be deleted here.
    delete v;
    return nullptr;
  }
  return v->finishCreate(width, height);
}

View* View::createHeadless(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  View* v = new View();
  return v->finishCreate(width, height);
}

// On failure the object has deleted itself, so a caller may use only the returned pointer. With
// the design size equal to the frame, the first scale is 1 and the offset 0.
View* View::finishCreate(int width, int height) {
  frame_ = Size(float(width), float(height));
  if (!initRenderer()) {
    delete this;
    return nullptr;
  }
  design_ = frame_;
  updateScale();
  autorelease();
  return this;
}

bool View::initRenderer() {
  const int w = int(frame_.width), h = int(frame_.height);
  if (window_) {
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // Without an accelerated renderer the window falls back to software drawing.
    if (!renderer_)
      renderer_ =
          SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  } else {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  }
  if (!renderer_) {
    logWarning(std::string("cannot create a renderer: ") + SDL_GetError());
    return false;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  return true;
}

// The cache is told first because destroying an SDL renderer frees its textures too. The surface
// and the window go last, since the renderer draws into them.
View::~View() {
  if (renderer_) {
    TextureCache::instance().rendererDestroyed(renderer_);
    SDL_DestroyRenderer(renderer_);
  }
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
}

void View::setFrameSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (Size(float(width), float(height)) == frame_) return;
  if (window_) {
    // The window's renderer follows its size by itself.
    int cw = 0, ch = 0;
    SDL_GetWindowSize(window_, &cw, &ch);
    // When the window already has this size, the call is following a resize and must not ask for
    // another.
    if (cw != width || ch != height) SDL_SetWindowSize(window_, width, height);
    frame_ = Size(float(width), float(height));
    updateScale();
    return;
  }
  // A software renderer is bound to its surface: both are made anew, and the director's
  // renderer with them when this is its view.
  Director* d = Director::getInstance();
  const bool current = d->getView() == this;
  // Keeps this object alive should setView(nullptr) drop the last other reference; release() at
  // the end balances it.
  retain();
  if (current) d->setView(nullptr);
  TextureCache::instance().rendererDestroyed(renderer_);
  SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  SDL_FreeSurface(surface_);
  surface_ = nullptr;
  const Size old = frame_;
  frame_ = Size(float(width), float(height));
  if (!initRenderer()) {
    frame_ = old;
    initRenderer();
  }
  updateScale();
  if (current) d->setView(this);
  release();
}

void View::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
  // Written as a negated test so that NaN is refused as well.
  if (!(w > 0) || !(h > 0)) return;
  design_ = Size(w, h);
  policy_ = policy;
  updateScale();
}

// Example: a 540 x 960 frame and a 720 x 960 design give sx 0.75 and sy 1. NoBorder takes 1 and
// cuts 90 pixels each side (offset -90, 0); ShowAll takes 0.75 and leaves 120 above and below
// (offset 0, 120); ExactFit stretches with no offset.
void View::updateScale() {
  if (!(design_.width > 0) || !(design_.height > 0) || !(frame_.width > 0)) {
    scaleX_ = scaleY_ = 1;
    offsetPx_ = Vec2();
    return;
  }
  const float sx = frame_.width / design_.width;
  const float sy = frame_.height / design_.height;
  switch (policy_) {
    case ResolutionPolicy::ExactFit:
      scaleX_ = sx;
      scaleY_ = sy;
      break;
    case ResolutionPolicy::NoBorder:
      scaleX_ = scaleY_ = std::max(sx, sy);
      break;
    case ResolutionPolicy::ShowAll:
      scaleX_ = scaleY_ = std::min(sx, sy);
      break;
  }
  // The design area is centred: the margin (or the cut, when negative) is equal each side.
  offsetPx_ = Vec2((frame_.width - design_.width * scaleX_) / 2,
                   (frame_.height - design_.height * scaleY_) / 2);
}

// Only NoBorder can push design area off the frame. In the example of updateScale, 540 of the 720
// units stay visible and the origin is (90, 0). The min keeps the result within the design size.
Size View::getVisibleSize() const {
  if (policy_ != ResolutionPolicy::NoBorder) return design_;
  return Size(std::min(design_.width, frame_.width / scaleX_),
              std::min(design_.height, frame_.height / scaleY_));
}

Vec2 View::getVisibleOrigin() const {
  if (policy_ != ResolutionPolicy::NoBorder) return Vec2();
  const Size v = getVisibleSize();
  return Vec2((design_.width - v.width) / 2, (design_.height - v.height) / 2);
}

// The y axis is flipped before the offset is taken off. In the same NoBorder example, pixel (0, 0)
// becomes (90, 960), the top left of the visible area.
Vec2 View::pixelToEngine(Vec2 px) const {
  return Vec2((px.x - offsetPx_.x) / scaleX_, (frame_.height - px.y - offsetPx_.y) / scaleY_);
}

Vec2 View::engineToPixel(Vec2 p) const {
  return Vec2(p.x * scaleX_ + offsetPx_.x, frame_.height - (p.y * scaleY_ + offsetPx_.y));
}

// The same mapping as engineToPixel in matrix form; the two must change together.
AffineTransform View::engineToPixelTransform() const {
  return AffineTransform{scaleX_, 0, 0, -scaleY_, offsetPx_.x, frame_.height - offsetPx_.y};
}

void View::present() {
  if (window_ && renderer_) SDL_RenderPresent(renderer_);
}

bool View::saveScreenshot(const std::string& path) {
  if (!renderer_ || path.empty()) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!shot) return false;
  // Pixels are read from the current target, so a texture target is set aside for the read and put
  // back afterwards.
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  if (target) SDL_SetRenderTarget(renderer_, nullptr);
  // Rows come top first, which is what PNG stores first.
  const int read =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch);
  if (target) SDL_SetRenderTarget(renderer_, target);
  bool ok = read == 0;
  if (ok) {
    // The temporary file lies beside the destination, so the rename stays in one directory and a
    // failed write leaves an earlier screenshot untouched.
    const std::string tmp = path + ".tmp";
    ok = IMG_SavePNG(shot, tmp.c_str()) == 0;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) std::remove(tmp.c_str());
  }
  SDL_FreeSurface(shot);
  if (!ok) logWarning("cannot write screenshot " + path);
  return ok;
}

}  // namespace eng
