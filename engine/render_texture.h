// RenderTexture: an off-screen RGBA8 picture sized in window pixels. Drawing a node into it
// happens at once with the node's world transform. The saved PNG's top row is the screen's
// top; the write is atomic (temp file + rename) and reports failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace eng {

class Renderer;
class Texture;

class RenderTexture : public Node {
 public:
  static RenderTexture* create(int widthPx, int heightPx);  // null for a size below 1 px
  bool init(int widthPx, int heightPx);
  ~RenderTexture() override;

  void clear(const Color4B& c);  // at once, also between begin() and end()
  // begin() ... visitNode(n) ... end(): draws n (and its children) with its world transform
  // through the director's renderer; the pixels are updated by end().
  void begin();
  void visitNode(Node* n);
  void end();
  void drawNode(Node* n);  // begin + visitNode + end
  // Writes into the writable path when `file` has no folder. False on failure (the old
  // file, if any, is kept).
  bool saveToFile(const std::string& file);
  std::string lastSavedPath() const { return savedPath_; }
  int widthPx() const { return w_; }
  int heightPx() const { return h_; }
  bool readPixels(std::vector<uint8_t>& rgba) const;  // R, G, B, A bytes, top row first
  Texture* getTexture() const { return texture_; }

  void draw(Renderer& renderer, const VisitState& self) override;  // shows the picture
  const char* typeName() const override { return "RenderTexture"; }

 private:
  Texture* texture_ = nullptr;  // retained; the pixels, straight alpha
  int w_ = 0, h_ = 0;
  bool begun_ = false;
  struct Pass;
  Pass* pass_ = nullptr;  // the temporary target between begin() and end()
  std::string savedPath_;
};

// Off-screen passes on the renderer that draws the frame. The SDL target lives only for
// the pass, so no target outlives its renderer; what is kept is read back to memory.
namespace offscreen {

// Straight-alpha bytes of a picture drawn over transparent black: the target accumulates
// premultiplied colour, so the colour is divided back out.
void unpremultiply(std::vector<uint8_t>& rgba);

// Draws `paint` into a temporary w x h target (cleared to `clear`) with view transform
// `view`, then reads it back as R, G, B, A bytes, top row first. False (and `out` left
// empty) when the renderer cannot make the target.
bool render(Renderer& r, int w, int h, const AffineTransform& view, const Color4B& clear,
            const std::function<void(Renderer&)>& paint, std::vector<uint8_t>& out);

// The view transform that puts local (0, 0, w, h), y up, onto target pixels x0..x0+w,
// y0..y0+h (y down) under `view`: the world transform for drawing a picture read back
// from that pixel rectangle.
AffineTransform pixelRectToWorld(const AffineTransform& view, float x0, float y0, float h);

}  // namespace offscreen

}  // namespace eng
