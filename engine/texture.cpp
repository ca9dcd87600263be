#include "engine/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <new>
#include <optional>
#include <unordered_set>

#include "engine/asset_manifest.h"
#include "engine/file_utils.h"
#include "engine/log.h"

namespace eng {

namespace {

// Every live texture, so a renderer going away can drop the SDL textures made on it even
// for pictures the cache no longer holds (labels, purged ones still in use).
std::unordered_set<Texture*>& liveTextures() {
  static std::unordered_set<Texture*> set;
  return set;
}

uint32_t* pixelRow(SDL_Surface* s, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch);
}

// RGBA8888 is a packed format: red in the high byte, alpha in the low one.
constexpr uint32_t packRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

SDL_Surface* makePlaceholder(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  if (!s) return nullptr;
  // Magenta and white checks inside a dark frame: impossible to mistake for real art.
  const int border = std::max(1, std::min(w, h) / 32);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = pixelRow(s, y);
    for (int x = 0; x < w; ++x) {
      bool edge = x < border || y < border || x >= w - border || y >= h - border;
      bool check = ((x / 16) + (y / 16)) % 2 == 0;
      row[x] = edge    ? packRgba(40, 0, 40, 255)
               : check ? packRgba(255, 0, 255, 255)
                       : packRgba(255, 255, 255, 255);
    }
  }
  return s;
}

std::string baseName(const std::string& file) {
  size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// The pack's manifest, read once per place it is found.
bool manifestSize(const std::string& file, Size& out) {
  static std::string loadedFrom;
  static std::optional<AssetManifest> manifest;
  std::string path = FileUtils::instance().fullPathForFilename("manifest");
  if (path.empty()) return false;
  if (path != loadedFrom) {
    loadedFrom = path;
    manifest = AssetManifest::load(path);
  }
  if (!manifest) return false;
  const ManifestEntry* e = manifest->find(file);
  if (!e) e = manifest->find(baseName(file));
  if (!e || !(e->size.width > 0) || !(e->size.height > 0)) return false;
  out = e->size;
  return true;
}

// Art exported with premultiplied alpha: divide the colour back out. SDL's software
// renderer only blends straight alpha.
void unpremultiply(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    uint32_t* row = pixelRow(s, y);
    for (int x = 0; x < s->w; ++x) {
      uint32_t p = row[x];
      unsigned a = p & 0xff;
      if (a == 0 || a == 255) continue;
      auto un = [a](unsigned c) { return uint8_t(std::min(255u, (c * 255 + a / 2) / a)); };
      row[x] = packRgba(un(p >> 24), un((p >> 16) & 0xff), un((p >> 8) & 0xff), uint8_t(a));
    }
  }
}

uint64_t nextContentId() {
  static uint64_t last = 0;
  return ++last;
}

constexpr uint32_t kUploadFormat = SDL_PIXELFORMAT_RGBA32;

// Converts the surface's pixels straight into a streaming texture of kUploadFormat.
bool upload(SDL_Texture* t, SDL_Surface* s) {
  uint32_t format = 0;
  int access = 0;
  if (SDL_QueryTexture(t, &format, &access, nullptr, nullptr) != 0 ||
      access != SDL_TEXTUREACCESS_STREAMING || format != kUploadFormat)
    return false;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return false;
  bool ok = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, kUploadFormat,
                              pixels, pitch) == 0;
  SDL_UnlockTexture(t);
  return ok;
}

}  // namespace

// --- Texture ---

Texture* Texture::createFromSurface(SDL_Surface* surface, const std::string& name) {
  if (!surface) return nullptr;
  if (surface->format->format != SDL_PIXELFORMAT_RGBA8888) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(surface);
    if (!converted) return nullptr;
    surface = converted;
  }
  Texture* t = new (std::nothrow) Texture();
  if (!t) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  t->surface_ = surface;
  t->width_ = surface->w;
  t->height_ = surface->h;
  t->name_ = name;
  t->contentId_ = nextContentId();
  liveTextures().insert(t);
  t->autorelease();
  return t;
}

Texture::~Texture() {
  liveTextures().erase(this);
  if (texture_) SDL_DestroyTexture(texture_);
  if (surface_) SDL_FreeSurface(surface_);
}

uint8_t Texture::alphaAt(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return uint8_t(pixelRow(surface_, y)[x] & 0xff);
}

SDL_Texture* Texture::sdlTexture(SDL_Renderer* r) {
  if (!r || !surface_) return nullptr;
  if (texture_ && textureOwner_ != r) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (!texture_) {
    // The software renderer blits a texture whose layout matches the screen surface (bytes
    // R, G, B, A) several times faster than the packed RGBA8888 kept for reading pixels.
    texture_ = SDL_CreateTexture(r, kUploadFormat, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (texture_ && !upload(texture_, surface_)) {
      SDL_DestroyTexture(texture_);
      texture_ = nullptr;
    }
    if (!texture_) texture_ = SDL_CreateTextureFromSurface(r, surface_);
    if (!texture_) return nullptr;
    textureOwner_ = r;
    pixelsDirty_ = false;
  } else if (pixelsDirty_) {
    if (!upload(texture_, surface_))
      SDL_UpdateTexture(texture_, nullptr, surface_->pixels, surface_->pitch);
    pixelsDirty_ = false;
  }
  return texture_;
}

void Texture::updatePixels(const void* rgba) {
  if (!surface_ || !rgba) return;
  // Incoming bytes are R, G, B, A in memory order; the surface packs them into words.
  const uint8_t* src = static_cast<const uint8_t*>(rgba);
  for (int y = 0; y < height_; ++y) {
    uint32_t* row = pixelRow(surface_, y);
    for (int x = 0; x < width_; ++x, src += 4) row[x] = packRgba(src[0], src[1], src[2], src[3]);
  }
  pixelsDirty_ = true;
  contentId_ = nextContentId();
}

// --- TextureCache ---

TextureCache& TextureCache::instance() {
  static TextureCache cache;
  return cache;
}

namespace {
// Files already warned about; kept across purges so a file warns once per process.
std::unordered_set<std::string>& warnedFiles() {
  static std::unordered_set<std::string> set;
  return set;
}
}  // namespace

Texture* TextureCache::get(const std::string& file) { return get(file, false); }

Texture* TextureCache::get(const std::string& file, bool premultiplied) {
  auto it = textures_.find(file);
  if (it != textures_.end()) return it->second.get();

  std::string problem;
  SDL_Surface* surface = nullptr;
  std::string path = file.empty() ? "" : FileUtils::instance().fullPathForFilename(file);
  if (path.empty()) {
    problem = "missing picture " + escapeName(file);
  } else {
    surface = IMG_Load(path.c_str());
    if (!surface) problem = "unreadable picture " + escapeName(file) + ": " + SDL_GetError();
  }

  Texture* tex = nullptr;
  if (surface) {
    tex = Texture::createFromSurface(surface, file);
    if (!tex)
      problem = "picture " + escapeName(file) + " could not be converted";
    else if (premultiplied) {
      unpremultiply(tex->surface_);
      tex->contentId_ = nextContentId();
    }
  }
  if (!tex) {
    Size size(64, 64);
    Size listed;
    if (placeholderSize_ ? placeholderSize_(file, listed) : manifestSize(file, listed)) {
      // Guard against absurd listed sizes: a placeholder is a marker, not art.
      if (listed.width >= 1 && listed.height >= 1 && listed.width <= 8192 && listed.height <= 8192)
        size = listed;
    }
    tex = Texture::createFromSurface(makePlaceholder(int(size.width), int(size.height)), file);
    if (!tex) return nullptr;  // out of memory
    tex->placeholder_ = true;
    if (warnedFiles().insert(file).second) logWarning(problem + "; showing a placeholder");
  }
  textures_.emplace(file, RefPtr<Texture>(tex));
  return tex;
}

bool TextureCache::contains(const std::string& file) const { return textures_.contains(file); }

void TextureCache::purge() { textures_.clear(); }

void TextureCache::setPlaceholderSizeLookup(std::function<bool(const std::string&, Size&)> lookup) {
  placeholderSize_ = std::move(lookup);
}

void TextureCache::rendererDestroyed(SDL_Renderer* r) {
  for (Texture* t : liveTextures()) {
    if (t->texture_ && t->textureOwner_ == r) {
      SDL_DestroyTexture(t->texture_);
      t->texture_ = nullptr;
      t->textureOwner_ = nullptr;
    }
  }
}

}  // namespace eng
