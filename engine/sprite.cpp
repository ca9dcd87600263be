/*
 * Draws one texture at a node's size and transform. A file name goes through the texture cache to
 * setTexture(Texture*), where the held reference changes and the content size follows the picture.
 * draw() passes that texture, size, flips and blend mode to the renderer.
 */
#include "engine/sprite.h"

#include <new>

#include "engine/texture.h"

namespace eng {

Sprite* Sprite::create() { return createAutoreleased<Sprite>(); }

Sprite* Sprite::create(const std::string& file) {
  Sprite* s = new (std::nothrow) Sprite();
  if (!s) return nullptr;
  if (!s->initWithFile(file)) {
    delete s;
    return nullptr;
  }
  s->autorelease();
  return s;
}

bool Sprite::init() {
  if (!Node::init()) return false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  return true;
}

bool Sprite::initWithFile(const std::string& file) {
  if (!init()) return false;
  setTexture(file);
  return true;
}

Sprite::~Sprite() {
  if (texture_) texture_->release();
}

void Sprite::setTexture(const std::string& file) { setTexture(TextureCache::instance().get(file)); }

void Sprite::setTexture(Texture* tex) {
  // Setting the current texture again leaves the content size alone, even if it was changed since.
  if (tex == texture_) return;
  if (tex) tex->retain();
  if (texture_) texture_->release();
  texture_ = tex;
  setContentSize(tex ? tex->size() : Size());
  markDirty();
}

const std::string& Sprite::getFileName() const {
  // Static, so the returned reference stays valid after the call.
  static const std::string kNone;
  return texture_ ? texture_->name() : kNone;
}

void Sprite::setFlippedX(bool f) {
  if (f == flipX_) return;
  flipX_ = f;
  markDirty();
}

void Sprite::setFlippedY(bool f) {
  if (f == flipY_) return;
  flipY_ = f;
  markDirty();
}

void Sprite::draw(Renderer& renderer, const VisitState& self) {
  if (!texture_ || self.parentOpacity == 0) return;
  const Size& size = getContentSize();
  // The source is the whole picture in pixels and the target is the content size, so a different
  // content size stretches it.
  renderer.drawQuad(texture_, Rect(0, 0, float(texture_->width()), float(texture_->height())),
                    size.width, size.height, self.worldTransform,
                    Color4B(self.parentColor, self.parentOpacity), flipX_, flipY_, blend_);
}

}  // namespace eng
