// Renderer: collects textured triangles and sends runs that share a texture and blend mode
// to SDL_RenderGeometry in one call. Nodes give world transforms in engine units (y up);
// the renderer maps them to target pixels through the view transform.
#pragma once

#include <cstdint>
#include <unordered_map>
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
  void beginFrame();

  // On SDL's software renderer, large upright pictures go through its blitter as rectangle
  // copies (scaled, flipped or tinted ones from a prepared copy of the picture) instead of
  // triangles. Off sends every picture as triangles; on by default there.
  void setRectCopies(bool on) { rectCopies_ = on && software_; }
  bool rectCopies() const { return rectCopies_; }

 private:
  struct Target {
    SDL_Texture* tex;
    int w, h;
    AffineTransform view;
  };
  void append(SDL_Texture* tex, BlendMode blend, const Vertex* v, int nv, const int* idx, int ni);
  // A picture quad whose pixel transform has no rotation or skew; false to use triangles.
  bool copyRect(Texture* tex, SDL_Texture* st, const Rect& src, float w, float h,
                const AffineTransform& m, Color4B color, bool flipX, bool flipY, BlendMode blend);
  // The picture's src part resampled to dw x dh, mirrored and tinted; cached across frames.
  SDL_Texture* preparedCopy(Texture* tex, int sx, int sy, int sw, int sh, int dw, int dh,
                            bool flipH, bool flipV, Color4B color);
  void trimPrepared();

  struct PreparedKey {
    uint64_t content;
    int sx, sy, sw, sh, dw, dh;
    bool flipH, flipV;
    uint32_t color;
    bool operator==(const PreparedKey&) const = default;
  };
  struct PreparedKeyHash {
    size_t operator()(const PreparedKey& k) const;
  };
  struct Prepared {
    SDL_Texture* tex;
    uint64_t lastFrame;
  };

  SDL_Renderer* sdl_;
  AffineTransform view_;
  SDL_Texture* batchTex_ = nullptr;
  BlendMode batchBlend_ = BlendMode::Alpha;
  std::vector<float> xy_, uv_;
  std::vector<int> colors_;  // SDL_Color packed as 4 bytes
  std::vector<int> indices_;
  std::vector<Target> targets_;
  size_t drawCalls_ = 0;
  bool software_ = false;
  bool rectCopies_ = false;
  uint64_t frame_ = 0;
  std::unordered_map<PreparedKey, Prepared, PreparedKeyHash> prepared_;
  size_t preparedBytes_ = 0;
};

}  // namespace eng
