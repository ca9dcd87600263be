// Renderer: collects textured triangles and sends runs that share a texture and blend mode
// to SDL_RenderGeometry in one call. Nodes give world transforms in engine units (y up);
// the renderer maps them to target pixels through the view transform.
#pragma once

#include <vector>

#include "engine/math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Texture;

enum class BlendMode { Alpha, Additive, None };

struct Vertex {
  Vec2 pos;       // engine units (world), y up
  Color4B color;  // straight alpha
  Vec2 uv;        // 0..1
};

class Renderer {
 public:
  explicit Renderer(SDL_Renderer* sdl);
  ~Renderer();
  SDL_Renderer* sdl() const { return sdl_; }

  // Engine units to target pixels: scale, offset and the y flip.
  void setViewTransform(const AffineTransform& t) { view_ = t; }
  const AffineTransform& viewTransform() const { return view_; }
  int targetWidth() const;  // pixels of the current target
  int targetHeight() const;

  // A picture quad: local rect (0, 0, w, h) of the node mapped by world; src is the part
  // of the texture in texture pixels (y from the top). Culled when entirely off target.
  void drawQuad(Texture* tex, const Rect& src, float w, float h, const AffineTransform& world,
                Color4B color, bool flipX, bool flipY, BlendMode blend = BlendMode::Alpha);
  // Raw triangles (tex may be null for flat colour). Positions in world units.
  void drawTriangles(Texture* tex, const Vertex* v, int nv, const int* idx, int ni,
                     BlendMode blend = BlendMode::Alpha);
  // Same with an SDL texture that is not a Texture (render targets, baked layers).
  void drawTrianglesSdl(SDL_Texture* tex, const Vertex* v, int nv, const int* idx, int ni,
                        BlendMode blend = BlendMode::Alpha);
  void flush();  // sends what is batched

  // Off-screen drawing: everything until popTarget goes into `target` (a target texture of
  // w x h pixels), with the same view transform unless changed.
  void pushTarget(SDL_Texture* target, int w, int h);
  void popTarget();

  void clear(Color4B c);
  size_t drawCallsThisFrame() const { return drawCalls_; }
  void beginFrame() { drawCalls_ = 0; }

 private:
  struct Target {
    SDL_Texture* tex;
    int w, h;
    AffineTransform view;
  };
  void append(SDL_Texture* tex, BlendMode blend, const Vertex* v, int nv, const int* idx, int ni);

  SDL_Renderer* sdl_;
  AffineTransform view_;
  SDL_Texture* batchTex_ = nullptr;
  BlendMode batchBlend_ = BlendMode::Alpha;
  std::vector<float> xy_, uv_;
  std::vector<int> colors_;  // SDL_Color packed as 4 bytes
  std::vector<int> indices_;
  std::vector<Target> targets_;
  size_t drawCalls_ = 0;
};

}  // namespace eng
