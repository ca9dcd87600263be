// Sprite: draws one picture. Its content size is the current picture's size; changing the
// picture (directly, by a texture-change action or an animation frame) changes it.
#pragma once

#include <string>

#include "engine/node.h"
#include "engine/renderer.h"

namespace eng {

class Texture;

class Sprite : public Node {
 public:
  static Sprite* create();                         // empty: no picture, size 0 x 0
  static Sprite* create(const std::string& file);  // placeholder when missing (never null)
  bool init() override;
  bool initWithFile(const std::string& file);
  ~Sprite() override;

  void setTexture(const std::string& file);  // bare file name through FileUtils
  void setTexture(Texture* tex);             // null clears the picture
  Texture* getTexture() const { return texture_; }
  // The bare file name of the current picture ("" when none).
  const std::string& getFileName() const;

  // Flips mirror the picture only; the bounding box does not change.
  void setFlippedX(bool f);
  void setFlippedY(bool f);
  bool isFlippedX() const { return flipX_; }
  bool isFlippedY() const { return flipY_; }
  void setBlendMode(BlendMode b) { blend_ = b; }
  BlendMode getBlendMode() const { return blend_; }

  void draw(Renderer& renderer, const VisitState& self) override;
  const char* typeName() const override { return "Sprite"; }

 private:
  Texture* texture_ = nullptr;  // retained
  bool flipX_ = false, flipY_ = false;
  BlendMode blend_ = BlendMode::Alpha;
};

}  // namespace eng
