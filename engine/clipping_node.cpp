/*
 * Draws a node's children off-screen, cuts the picture with a mask made from the stencil's alpha,
 * and puts the result on the current target as one quad. visit() drives it: it finds the pixel
 * region, rebuilds the mask if the stencil side changed, rebuilds the composed picture if the mask
 * or the content side changed, then draws. Both results live in Cache beside the inputs they were
 * built from, so an unchanged node costs only comparisons and a quad. The stencil is retained but
 * is not a child, so its enter, exit and cleanup calls are forwarded by hand.
 */
#include "engine/clipping_node.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/log.h"
#include "engine/render_texture.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace eng {

namespace {

// Exact comparison on purpose: these are cache keys, so even a tiny movement has to count as a
// change.
bool sameTransform(const AffineTransform& x, const AffineTransform& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// Whole pixels of the render target. A rectangle clamped away completely has zero width or height
// and reads as empty.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
  bool empty() const { return w <= 0 || h <= 0; }
};

}  // namespace

// SDL's software renderer has no stencil buffer: the children are drawn into an off-screen
// target over the pixel rectangle the stencil can cover and masked on the CPU.
struct ClippingNode::Cache {
  // The mask: 1 where the children show, per pixel of `region`.
  bool maskValid = false;
  AffineTransform stencilKey;
  // Compared with the stencil sprite's current texture and never dereferenced, so no reference is
  // held.
  Texture* stencilPicture = nullptr;  // identity only
  float threshold = -1;
  bool inverted = false;
  int targetW = 0, targetH = 0;
  PixelRect region;
  std::vector<uint8_t> mask;
  // Goes up with each mask rebuild. The composed picture remembers the value it used in
  // composedFromMask, so a new mask makes it stale without a separate flag.
  unsigned maskGeneration = 0;
  int maskBuilds = 0;

  // The composed picture, straight alpha.
  bool composeValid = false;
  unsigned composedFromMask = 0;
  AffineTransform contentKey;
  uint8_t parentOpacity = 0;
  Color3B parentColor;
  // Released by the destructor, or by visit() when the region changes size.
  Texture* composed = nullptr;  // retained
  std::vector<uint8_t> pixels;
  int composeBuilds = 0;
  // Shared by both fallback paths in visit(), so a node logs the missing target once and not every
  // frame.
  bool warned = false;

  ~Cache() {
    if (composed) composed->release();
  }
};

ClippingNode* ClippingNode::create() { return createAutoreleased<ClippingNode>(); }

ClippingNode* ClippingNode::create(Node* stencil) {
  return createAutoreleased<ClippingNode>(stencil);
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
  if (!Node::init()) return false;
  cache_ = new (std::nothrow) Cache;
  if (!cache_) return false;
  setStencil(stencil);
  return true;
}

// A stencil still running gets its onExit() before the reference goes, since no parent will send
// it.
ClippingNode::~ClippingNode() {
  if (stencil_) {
    if (stencil_->isRunning()) stencil_->onExit();
    stencil_->release();
  }
  delete cache_;
}

void ClippingNode::setStencil(Node* stencil) {
  if (stencil == stencil_) return;
  // The new stencil is retained before the old one is released, in case the old one holds the last
  // reference to it.
  if (stencil) stencil->retain();
  if (stencil_) {
    if (stencil_->isRunning()) stencil_->onExit();
    stencil_->release();
  }
  stencil_ = stencil;
  // A stencil set while this node is already running has missed onEnter(), so it is entered here.
  if (stencil_ && isRunning() && !stencil_->isRunning()) stencil_->onEnter();
  // Needed because a new stencil may have the same transform and texture as the old one; the keys
  // compared in visit() would then not notice the swap.
  if (cache_) cache_->maskValid = false;
  markDirty();
}

void ClippingNode::setAlphaThreshold(float t) {
  // NaN and infinities become 1, which turns the alpha test off. The mask needs no invalidation
  // here, as visit() compares the threshold with the one the mask was built from.
  t = std::isfinite(t) ? std::clamp(t, 0.f, 1.f) : 1.f;
  if (t == threshold_) return;
  threshold_ = t;
  markDirty();
}

void ClippingNode::setInverted(bool inv) {
  if (inv == inverted_) return;
  inverted_ = inv;
  markDirty();
}

void ClippingNode::onEnter() {
  Node::onEnter();
  // The running check avoids entering twice a stencil that setStencil() has already started.
  if (stencil_ && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onExit() {
  // The stencil leaves before the node itself, the reverse of onEnter().
  if (stencil_ && stencil_->isRunning()) stencil_->onExit();
  Node::onExit();
}

void ClippingNode::cleanup() {
  if (stencil_) stencil_->cleanup();
  Node::cleanup();
}

int ClippingNode::maskBuilds() const { return cache_ ? cache_->maskBuilds : 0; }
int ClippingNode::composeBuilds() const { return cache_ ? cache_->composeBuilds : 0; }

void ClippingNode::visit(Renderer& renderer, const VisitState& parent) {
  if (!isVisible() || !cache_) return;
  VisitState self = childState(parent);
  if (!transformIsDrawable(self.worldTransform)) return;
  Cache& c = *cache_;
  if (!stencil_ || !stencil_->isVisible()) {
    // With nothing to cut out, the children are drawn directly, without the off-screen pass.
    if (inverted_) Node::visit(renderer, parent);
    return;
  }

  const AffineTransform view = renderer.viewTransform();
  const int tw = renderer.targetWidth(), th = renderer.targetHeight();
  if (tw <= 0 || th <= 0) return;
  // Maps the stencil's own coordinates through this node and the world to target pixels; it bounds
  // the region and also serves as a mask key.
  const AffineTransform stencilPx =
      view * self.worldTransform * stencil_->getNodeToParentTransform();

  // Outside the stencil's own picture nothing can show, unless inverted (or the stencil has
  // children, whose extent is not known without drawing them).
  PixelRect region{0, 0, tw, th};
  const Size& ss = stencil_->getContentSize();
  if (!inverted_ && stencil_->getChildrenCount() == 0 && ss.width > 0 && ss.height > 0) {
    // Rounded outwards to whole pixels and clamped to the target: a box from 10.3 to 110.3 gives x
    // = 10 and w = 101. Clamping before the int conversion keeps huge coordinates in range.
    Rect box = stencilPx.applyToRect(Rect(0, 0, ss.width, ss.height));
    if (!std::isfinite(box.minX()) || !std::isfinite(box.maxX()) || !std::isfinite(box.minY()) ||
        !std::isfinite(box.maxY()))
      return;
    float x0 = std::clamp(std::floor(box.minX()), 0.f, float(tw));
    float y0 = std::clamp(std::floor(box.minY()), 0.f, float(th));
    float x1 = std::clamp(std::ceil(box.maxX()), 0.f, float(tw));
    float y1 = std::clamp(std::ceil(box.maxY()), 0.f, float(th));
    region = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
  }
  if (region.empty()) return;
  // Shifts the view so that the region's corner lands on pixel 0,0 of the off-screen target, which
  // is only as large as the region.
  const AffineTransform regionView =
      AffineTransform::translation(-float(region.x), -float(region.y)) * view;

  auto* stencilSprite = dynamic_cast<Sprite*>(stencil_);
  Texture* picture = stencilSprite ? stencilSprite->getTexture() : nullptr;
  // Each input of the mask is compared with its stored copy. The region is included because the
  // mask has one entry per region pixel.
  bool maskStale = !c.maskValid || stencil_->isSubtreeDirty() || picture != c.stencilPicture ||
                   !sameTransform(stencilPx, c.stencilKey) || threshold_ != c.threshold ||
                   inverted_ != c.inverted || tw != c.targetW || th != c.targetH ||
                   !(region == c.region);
  if (maskStale) {
    std::vector<uint8_t> px;
    bool ok = offscreen::render(
        renderer, region.w, region.h, regionView, Color4B(0, 0, 0, 0),
        [&](Renderer& r) { stencil_->visit(r, self); }, px);
    // The stored keys stay as they were on failure, so the next visit tries again. Until then the
    // children show unclipped.
    if (!ok) {
      if (!c.warned) logWarning("clipping: no off-screen target; drawing unclipped");
      c.warned = true;
      Node::visit(renderer, parent);
      return;
    }
    // Threshold 1 means no alpha test: every pixel the stencil touches counts.
    const float limit = threshold_ >= 1 ? 0.f : threshold_ * 255.f;
    c.mask.resize(size_t(region.w) * region.h);
    for (size_t i = 0; i < c.mask.size(); ++i) {
      bool in = float(px[i * 4 + 3]) > limit;
      // Comparing with inverted_ flips the result when it is set, so the compose step needs no
      // case for inversion.
      c.mask[i] = uint8_t(in != inverted_);
    }
    c.maskValid = true;
    c.stencilKey = stencilPx;
    c.stencilPicture = picture;
    c.threshold = threshold_;
    c.inverted = inverted_;
    c.targetW = tw;
    c.targetH = th;
    c.region = region;
    ++c.maskGeneration;
    ++c.maskBuilds;
    // Cleared only after a successful build; otherwise a failed one would leave an outdated mask
    // looking current.
    stencil_->clearSubtreeDirty();
  }

  const AffineTransform contentPx = view * self.worldTransform;
  // The parent's opacity and colour are keys because the children are rendered with them and they
  // end up in the cached pixels.
  bool composeStale = !c.composeValid || c.composedFromMask != c.maskGeneration ||
                      isSubtreeDirty() || !sameTransform(contentPx, c.contentKey) ||
                      parent.parentOpacity != c.parentOpacity ||
                      !(parent.parentColor == c.parentColor);
  if (composeStale) {
    std::vector<uint8_t>& px = c.pixels;
    bool ok = offscreen::render(
        renderer, region.w, region.h, regionView, Color4B(0, 0, 0, 0),
        [&](Renderer& r) { Node::visit(r, parent); }, px);
    if (!ok) {
      if (!c.warned) logWarning("clipping: no off-screen target; drawing unclipped");
      c.warned = true;
      Node::visit(renderer, parent);
      return;
    }
    // The texture takes straight alpha, while the off-screen pixels come back multiplied by it.
    offscreen::unpremultiply(px);
    for (size_t i = 0; i < c.mask.size(); ++i)
      if (!c.mask[i]) std::fill_n(px.begin() + i * 4, 4, uint8_t(0));
    // The texture is reused while the region keeps its size, even if it moves; only the pixels are
    // replaced.
    if (!c.composed || c.composed->width() != region.w || c.composed->height() != region.h) {
      if (c.composed) c.composed->release();
      c.composed = nullptr;
      SDL_Surface* s =
          SDL_CreateRGBSurfaceWithFormat(0, region.w, region.h, 32, SDL_PIXELFORMAT_RGBA8888);
      c.composed = s ? Texture::createFromSurface(s, "clipping") : nullptr;
      if (c.composed) c.composed->retain();
    }
    if (!c.composed) return;
    c.composed->updatePixels(px.data());
    c.composeValid = true;
    c.composedFromMask = c.maskGeneration;
    c.contentKey = contentPx;
    c.parentOpacity = parent.parentOpacity;
    c.parentColor = parent.parentColor;
    ++c.composeBuilds;
    clearSubtreeDirty();
  }
  if (!c.composed) return;
  // Drawn in plain white, since opacity and colour are already in the pixels. The region is
  // converted back to world space because the renderer applies the view itself.
  renderer.drawQuad(
      c.composed, Rect(0, 0, float(region.w), float(region.h)), float(region.w), float(region.h),
      offscreen::pixelRectToWorld(view, float(region.x), float(region.y), float(region.h)),
      Color4B(255, 255, 255, 255), false, false);
}

}  // namespace eng
