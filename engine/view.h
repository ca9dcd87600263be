// View: the drawing surface. A real SDL window (accelerated renderer when there is one) or a
// headless software renderer on an RGBA surface, which needs no display or GPU. It maps
// window pixels to engine units through the design resolution.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/ref.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace eng {

enum class ResolutionPolicy { ExactFit, NoBorder, ShowAll };

class View : public Ref {
 public:
  // Window at the default frame size (set by the desktop loop from --size; 540 x 960).
  static View* createWindow(const std::string& title);  // null on failure
  static View* createWindow(const std::string& title, int width, int height);
  static void setDefaultFrameSize(int width, int height);
  static View* createHeadless(int width, int height);
  ~View() override;

  bool isHeadless() const { return window_ == nullptr; }
  Size getFrameSize() const { return frame_; }  // window pixels
  // Resizes the surface (headless) or follows a window resize; keeps the design resolution.
  void setFrameSize(int width, int height);
  void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
  Size getDesignResolutionSize() const { return design_; }
  float getScaleX() const { return scaleX_; }  // pixels per engine unit
  float getScaleY() const { return scaleY_; }
  Size getVisibleSize() const;    // engine units
  Vec2 getVisibleOrigin() const;  // engine units
  // Window pixel (y down) to engine units (y up), and back.
  Vec2 pixelToEngine(Vec2 px) const;
  Vec2 engineToPixel(Vec2 p) const;
  AffineTransform engineToPixelTransform() const;  // with the y flip, for the renderer

  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  void present();  // shows the frame (windowed); no-op headless
  // Writes the last drawn frame as PNG (atomic: temp file + rename). False on failure.
  bool saveScreenshot(const std::string& path);

 private:
  View() = default;
  bool initRenderer();
  // The common end of both creations: size, renderer, scale; deletes itself on failure.
  View* finishCreate(int width, int height);
  void updateScale();
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // headless target
  Size frame_;
  Size design_;
  ResolutionPolicy policy_ = ResolutionPolicy::NoBorder;
  float scaleX_ = 1, scaleY_ = 1;
  Vec2 offsetPx_;
};

}  // namespace eng
