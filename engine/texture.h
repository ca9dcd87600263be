// Textures and the texture cache. Pictures load through SDL2_image; premultiplied art is
// stored with straight alpha (SDL's software renderer has no custom blend modes). A missing
// or corrupt picture gives a visible placeholder, sized from the asset manifest when it
// lists the file (else 64 x 64), and one warning per file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/math.h"
#include "engine/ref.h"

struct SDL_Texture;
struct SDL_Surface;
struct SDL_Renderer;

namespace eng {

class Texture : public Ref {
 public:
  // Takes ownership of the surface (RGBA8888, straight alpha); makes the SDL texture lazily
  // on the renderer it is first drawn with.
  static Texture* createFromSurface(SDL_Surface* surface, const std::string& name);
  ~Texture() override;

  int width() const { return width_; }  // pixels
  int height() const { return height_; }
  Size size() const { return Size(float(width_), float(height_)); }
  const std::string& name() const { return name_; }  // bare file name it was loaded as
  bool isPlaceholder() const { return placeholder_; }
  // Alpha (0..255) of pixel (x, y), y counted from the top; 0 outside. For stencils.
  uint8_t alphaAt(int x, int y) const;
  SDL_Surface* surface() const { return surface_; }
  SDL_Texture* sdlTexture(SDL_Renderer* r);  // created on first use; null on failure
  // Replace pixels (RGBA8888, width*height*4 bytes, top row first); keeps the size.
  void updatePixels(const void* rgba);
  long byteSize() const { return long(width_) * height_ * 4; }
  // Changes whenever the pixels do and is never shared by two textures: renderers key
  // copies they derive from the picture (scaled, flipped, tinted) on it.
  uint64_t contentId() const { return contentId_; }

 private:
  friend class TextureCache;
  Texture() = default;
  SDL_Surface* surface_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* textureOwner_ = nullptr;
  int width_ = 0, height_ = 0;
  std::string name_;
  bool placeholder_ = false;
  bool pixelsDirty_ = false;
  uint64_t contentId_ = 0;
};

class TextureCache {
 public:
  static TextureCache& instance();
  // Finds the file through FileUtils; never null (a placeholder for missing/corrupt files).
  Texture* get(const std::string& file);
  // Same, for art exported with premultiplied alpha (atlases that say so): the colours are
  // divided back to straight alpha once, when the file is first loaded.
  Texture* get(const std::string& file, bool premultiplied);
  bool contains(const std::string& file) const;
  // Drops only the cache's own references; textures in use stay alive.
  void purge();
  size_t count() const { return textures_.size(); }
  // Placeholder size for a file the manifest lists; defaults to 64 x 64.
  void setPlaceholderSizeLookup(std::function<bool(const std::string&, Size&)> lookup);
  // Drops every SDL texture made on `r` (cached or not); call it before destroying `r`.
  void rendererDestroyed(SDL_Renderer* r);

 private:
  std::unordered_map<std::string, RefPtr<Texture>> textures_;
  std::function<bool(const std::string&, Size&)> placeholderSize_;
};

}  // namespace eng
