// RenderTexture: an off-screen RGBA8 target sized in window pixels. Drawing a node into it
// happens at once with the node's world transform. The saved PNG's top row is the screen's
// top; the write is atomic (temp file + rename) and reports failure.
#pragma once

#include <string>

#include "engine/node.h"

struct SDL_Texture;

namespace eng {

class RenderTexture : public Node {
 public:
  static RenderTexture* create(int widthPx, int heightPx);
  bool init(int widthPx, int heightPx);
  ~RenderTexture() override;

  void clear(const Color4B& c);
  // begin() ... visitNode(n) ... end(): draws n (and its children) with its world transform.
  void begin();
  void visitNode(Node* n);
  void end();
  void drawNode(Node* n);  // begin + visitNode + end
  // Writes into the writable path when `file` has no folder. False on failure.
  bool saveToFile(const std::string& file);
  std::string lastSavedPath() const { return savedPath_; }
  int widthPx() const { return w_; }
  int heightPx() const { return h_; }
  bool readPixels(std::vector<uint8_t>& rgba) const;  // top row first

  void draw(Renderer& renderer, const VisitState& self) override;  // shows the target
  const char* typeName() const override { return "RenderTexture"; }

 private:
  SDL_Texture* target_ = nullptr;
  int w_ = 0, h_ = 0;
  bool begun_ = false;
  std::string savedPath_;
};

}  // namespace eng
