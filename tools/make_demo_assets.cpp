// make_demo_assets MANIFEST OUTDIR [--font FILE]
// Writes the demo asset pack that assets/manifest lists into OUTDIR/<folder>/<file>:
// pictures (the file name on a colour of its own), WAV sounds under their .mp3 names
// (tones, or espeak-ng speech for spoken lines), the font, particle plists and the skeleton.
// Every file is written atomically (temp file + rename); no shell is involved, so names with
// spaces or control bytes are safe. Exit code 0 on success, 1 when anything failed.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <espeak-ng/speak_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/asset_manifest.h"
#include "engine/file_utils.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSampleRate = 22050;

// Raised by fail() and read at the end of main, where a non-zero count becomes exit code 1. warn()
// leaves it alone.
int g_failures = 0;

void warn(const std::string& what) { std::fprintf(stderr, "make_demo_assets: %s\n", what.c_str()); }

// Records the problem and returns, so one bad asset does not keep the others from being written.
void fail(const std::string& what) {
  warn(what);
  ++g_failures;
}

// ---------------------------------------------------------------- names and paths

// One path component that cannot climb out of the output folder.
bool isSafeComponent(const std::string& s) {
  // The zero byte is refused because C path calls stop at it, so the file created would not carry
  // the name that was checked.
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
         s.find('\0') == std::string::npos;
}

// Creates each prefix in turn: "a/b/c" makes "a", "a/b", then "a/b/c". A leading slash gives an
// empty prefix, which is skipped, and directories that already exist are accepted.
bool makeDirs(const std::string& path) {
  std::string cur;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    cur = path.substr(0, j);
    if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    i = j + 1;
  }
  // mkdir also reports EEXIST for a plain file, so the final path is checked to be a directory.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The result depends on the bytes alone, so a name gets the same colour and tone on every run.
// Reading unsigned chars keeps bytes above 127 equal on all platforms, and the multiplication
// wraps as intended.
uint32_t hashName(const std::string& s) {  // FNV-1a
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Takes what follows the last dot, in lower case: "A.PNG" gives "png", and a name without a dot
// gives an empty string. The cast is needed because tolower is undefined for negative chars.
std::string extensionOf(const std::string& file) {
  size_t dot = file.rfind('.');
  std::string ext = dot == std::string::npos ? "" : file.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// ---------------------------------------------------------------- pictures

struct Rgba {
  uint8_t r, g, b, a;
};

// Turns the name's hash into hue, saturation (0.45 to 0.74) and value (0.78 to 0.95), then into
// RGB. A hash of 120 gives hue 2.0, saturation 0.45 and value 0.78, so c is 0.351, x is 0 and m is
// 0.429, which ends as (109, 198, 109).
Rgba colourFor(const std::string& name) {
  uint32_t h = hashName(name);
  double hue = (h % 360) / 60.0, s = 0.45 + (h >> 9) % 30 / 100.0,
         v = 0.78 + (h >> 17) % 18 / 100.0;
  double c = v * s, x = c * (1 - std::fabs(std::fmod(hue, 2) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  // hue is below 6, so the sector is 0 to 5 and the default branch handles 5.
  switch (int(hue)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  return {uint8_t((r + m) * 255), uint8_t((g + m) * 255), uint8_t((b + m) * 255), 235};
}

// Scales each channel to 55 percent, so 200 becomes 110, and makes the result opaque whatever
// alpha came in.
Rgba darker(Rgba c) { return {uint8_t(c.r * 0.55), uint8_t(c.g * 0.55), uint8_t(c.b * 0.55), 255}; }

// How a picture is shaped. Most are a rounded card; a few must let what is under them show.
enum class Shape {
  Card,    // rounded rectangle over the whole picture
  Round,   // ellipse
  Frame,   // phone body: opaque, with a transparent window where the games show
  Border,  // a ring along the edge, transparent inside
  Head,    // the unicorn head band across the top, transparent below
  Dim,     // translucent dark sheet behind popups
  Dot,     // soft white dot (particle texture; tinted by the particle colours)
  Atlas,   // skeleton atlas page: the regions of kSkeletonParts
};

struct ShapeRule {
  const char* file;
  Shape shape;
};

// Window of the phone body, in picture pixels from the top left of the 768 x 1366 frame.
constexpr int kWindowLeft = 30, kWindowRight = 738, kWindowTop = 166, kWindowBottom = 1256;

// Matched against the whole file name, case included; the folder plays no part.
const ShapeRule kShapeRules[] = {
    {"Main_Play_BG_2.png", Shape::Frame},
    {"HintPop_border-pop-up.png", Shape::Border},
    {"CommonMobile_Anim_1.png", Shape::Head},
    {"CommonMobile_Anim_2.png", Shape::Head},
    {"CompletePop_Bg.png", Shape::Dim},
    {"Particle_Star.png", Shape::Dot},
    {"Particle_Dot.png", Shape::Dot},
    {"Unicorn Main Screen.png", Shape::Atlas},
    {"CompletePop_Complete-Pop-up-Star.png", Shape::Round},
    {"RoundHint.png", Shape::Round},
    {"Hint_Circle.png", Shape::Round},
    {"MS_Sunrays.png", Shape::Round},
    {"MS_Blue-Rotation-animation.png", Shape::Round},
    {"MS_PinkFlower.png", Shape::Round},
    {"MS_Button.png", Shape::Round},
    {"MS_Button-Glow-Bg.png", Shape::Round},
    {"CatchFood_heart.png", Shape::Round},
    {"Ui_Button.png", Shape::Round},
};

// The exact table comes first, then the food prefix; any name left over becomes a card.
Shape shapeFor(const std::string& file) {
  for (const ShapeRule& r : kShapeRules)
    if (file == r.file) return r.shape;
  if (file.rfind("FoodCatch_Food_", 0) == 0) return Shape::Round;
  return Shape::Card;
}

// Skeleton parts: bone, parent, bone position in the parent, attachment size, and where the
// region sits on the 256 x 256 atlas page.
struct SkeletonPart {
  const char* name;
  const char* parent;
  float x, y;
  int w, h;
  int atlasX, atlasY;
};
// Regions must not overlap and must fit the page. A parent must come before its children, since
// bones are written in this order, and Spine draws slots in list order, so later parts cover
// earlier ones. The names also appear in the animation text of skeletonJson, so a rename has to be
// made in both places.
const SkeletonPart kSkeletonParts[] = {
    {"body", "root", 0, 110, 160, 100, 2, 2},
    {"head", "body", 60, 70, 90, 80, 2, 106},
    {"horn", "head", 20, 50, 24, 44, 96, 106},
    {"leg", "body", -40, -70, 30, 60, 166, 2},
};
// Goes only into the atlas text. The page picture takes its size from the manifest, so the two
// have to agree.
constexpr int kAtlasSize = 256;

class Canvas {
 public:
  // Pixels are RGBA bytes with straight (not premultiplied) alpha, rows from the top without
  // padding. All start at zero, so whatever is not painted stays transparent.
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 4, 0) {}
  int w() const { return w_; }
  int h() const { return h_; }
  uint8_t* data() { return px_.data(); }

  // Source-over blending, with coverage scaling the source alpha. A fill of 200 at alpha 235 over
  // an opaque 110 gives (200 * 235 + 110 * 20) / 255, rounded to 193, and the pixel stays opaque.
  void blend(int x, int y, Rgba c, float coverage) {
    // Pixels outside the canvas are dropped, so shapes and text may overhang its edges.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
    uint8_t* p = &px_[(size_t(y) * w_ + x) * 4];
    float a = c.a / 255.f * std::min(coverage, 1.f), da = p[3] / 255.f;
    float oa = a + da * (1 - a);
    // Both layers are transparent here, and going on would divide by zero in mix.
    if (oa <= 0) return;
    auto mix = [&](uint8_t src, uint8_t dst) {
      return uint8_t(std::lround((src * a + dst * da * (1 - a)) / oa));
    };
    p[0] = mix(c.r, p[0]), p[1] = mix(c.g, p[1]), p[2] = mix(c.b, p[2]);
    p[3] = uint8_t(std::lround(oa * 255));
  }
  // Blending can only add opacity, so holes are cut by zeroing pixels. The right and bottom edges
  // are excluded, and the rectangle is clipped to the canvas.
  void clearRect(int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x)
        std::memset(&px_[(size_t(y) * w_ + x) * 4], 0, 4);
  }
  // Rounded rectangle [x0, x1) x [y0, y1) with corner radius r, anti-aliased edges.
  void roundRect(float x0, float y0, float x1, float y1, float r, Rgba c) {
    // The radius is limited to half the shorter side so that opposite corner arcs cannot cross.
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    for (int y = std::max(0, int(y0)); y < std::min(h_, int(std::ceil(y1))); ++y)
      for (int x = std::max(0, int(x0)); x < std::min(w_, int(std::ceil(x1))); ++x) {
        // Coverage is measured at the pixel's centre, hence the half-pixel offset.
        float px = x + 0.5f, py = y + 0.5f;
        // dx and dy say how far the centre lies beyond the straight part of the sides; both are 0
        // away from the corners.
        float dx = std::max({x0 + r - px, px - (x1 - r), 0.f});
        float dy = std::max({y0 + r - py, py - (y1 - r), 0.f});
        float d = std::sqrt(dx * dx + dy * dy) - r;  // < 0 inside the corner arc
        float edge = std::min({px - x0, x1 - px, py - y0, y1 - py});
        // Each term is a one-pixel ramp, the first along the corner arc and the second along the
        // straight sides; the smaller wins. A centre 0.25 pixels outside the arc has d = 0.25 and
        // so gets a coverage of 0.25.
        blend(x, y, c, std::min(0.5f - d, edge + 0.5f));
      }
  }
  void ellipse(float cx, float cy, float rx, float ry, Rgba c, float softness = 1) {
    for (int y = std::max(0, int(cy - ry)); y < std::min(h_, int(cy + ry) + 1); ++y)
      for (int x = std::max(0, int(cx - rx)); x < std::min(w_, int(cx + rx) + 1); ++x) {
        float nx = (x + 0.5f - cx) / rx, ny = (y + 0.5f - cy) / ry;
        // The normalised distance is scaled by the shorter radius, which is exact for a circle and
        // an approximation for other ellipses.
        float d = (1 - std::sqrt(nx * nx + ny * ny)) * std::min(rx, ry);  // > 0 inside
        // softness is the width of the edge ramp in pixels: with 8, the shape is fully covered
        // from 4 pixels inside the edge and half covered on it.
        blend(x, y, c, d / softness + 0.5f);
      }
  }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// Text drawn onto a canvas with the pack's font: wrapped at name separators, as large as
// fits the given box.
class TextPainter {
 public:
  explicit TextPainter(std::string fontPath) : path_(std::move(fontPath)) {}
  // Closing fonts needs SDL_ttf still running, so a painter must be destroyed before TTF_Quit.
  ~TextPainter() {
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  }

  void paint(Canvas& canvas, const std::string& text, int bx, int by, int bw, int bh, Rgba colour) {
    // Boxes this small get no label at all.
    if (bw < 12 || bh < 8) return;
    std::vector<std::string> tokens = splitTokens(text);
    // Tries sizes downwards and draws with the first one whose wrapped lines fit both width and
    // height. If even size 7 does not fit, the picture stays without a label.
    for (int size = std::min(48, bh); size >= 7; --size) {
      TTF_Font* font = fontOfSize(size);
      if (!font) return;
      // Starts empty for every size, because a wrap that fails may already have added lines.
      std::vector<std::string> lines;
      if (!wrap(font, tokens, bw, lines)) continue;
      int lineH = TTF_FontLineSkip(font);
      if (int(lines.size()) * lineH > bh) continue;
      // Centres the block of lines: two lines of 20 in a box 100 high start 30 below its top.
      int y = by + (bh - int(lines.size()) * lineH) / 2;
      for (const std::string& line : lines) {
        drawLine(canvas, font, line, bx, y, bw, colour);
        y += lineH;
      }
      return;
    }
  }

 private:
  // A separator stays at the end of its token, so "MS_Button-Glow.png" gives "MS_", "Button-",
  // "Glow." and "png". Joining the tokens restores the text, and lines can break only between
  // them.
  static std::vector<std::string> splitTokens(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
      cur += c;
      if (c == '_' || c == '-' || c == ' ' || c == '.') out.push_back(std::exchange(cur, {}));
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
  }
  static int widthOf(TTF_Font* font, const std::string& s) {
    int w = 0, h = 0;
    // Text that cannot be measured counts as far too wide, so wrap rejects it.
    return TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0 ? w : 1 << 20;
  }
  // Greedy: a token joins the current line while it fits and otherwise starts the next. A single
  // token wider than the box returns false, which makes paint try a smaller size.
  static bool wrap(TTF_Font* font, const std::vector<std::string>& tokens, int width,
                   std::vector<std::string>& lines) {
    std::string cur;
    for (const std::string& t : tokens) {
      if (widthOf(font, t) > width) return false;
      if (!cur.empty() && widthOf(font, cur + t) > width) lines.push_back(std::exchange(cur, {}));
      cur += t;
    }
    if (!cur.empty()) lines.push_back(cur);
    return true;
  }
  void drawLine(Canvas& canvas, TTF_Font* font, const std::string& line, int bx, int y, int bw,
                Rgba colour) {
    SDL_Surface* text =
        TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{colour.r, colour.g, colour.b, 255});
    if (!text) return;
    // The fixed byte order puts alpha in the fourth byte of each pixel. Only that alpha is used,
    // as coverage; the colour comes from the argument.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(text, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(text);
    if (!rgba) return;
    int x0 = bx + (bw - rgba->w) / 2;
    for (int y1 = 0; y1 < rgba->h; ++y1) {
      // Rows are stepped by pitch because a surface may pad them beyond width times 4.
      const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + y1 * rgba->pitch;
      for (int x1 = 0; x1 < rgba->w; ++x1)
        canvas.blend(x0 + x1, y + y1, {colour.r, colour.g, colour.b, 255}, row[x1 * 4 + 3] / 255.f);
    }
    SDL_FreeSurface(rgba);
  }
  // Fonts are cached by size. A failed open is cached too, as null, so each size is reported once
  // and not again for every picture.
  TTF_Font* fontOfSize(int size) {
    auto it = fonts_.find(size);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path_.c_str(), size);
    if (!f) fail("cannot open font " + path_ + ": " + TTF_GetError());
    return fonts_[size] = f;
  }
  std::string path_;
  std::map<int, TTF_Font*> fonts_;
};

// The label shows the name as the manifest spells it, so control bytes read as \xHH.
void paintPicture(Canvas& c, const std::string& file, TextPainter& text) {
  const std::string label = eng::escapeName(file);
  Rgba fill = colourFor(file), ink = darker(fill);
  // Weighs red, green and blue 3 : 6 : 1 and puts dark text on bright fills. A fill of (109, 198,
  // 109) gives 1624 / 10 = 162, above 140, so its text is dark.
  Rgba textColour = (fill.r * 3 + fill.g * 6 + fill.b) / 10 > 140 ? Rgba{20, 20, 30, 255}
                                                                  : Rgba{250, 250, 250, 255};
  const float w = float(c.w()), h = float(c.h());
  // 3 percent of the shorter side, but at least one pixel, so small pictures keep an outline.
  const float border = std::max(1.f, std::min(w, h) * 0.03f);
  switch (shapeFor(file)) {
    case Shape::Card:
      // The dark shape is painted first and a smaller fill over it, which leaves the outline. The
      // inner radius shrinks by the border so that the outline keeps its width round the corners.
      c.roundRect(0, 0, w, h, std::min(w, h) * 0.15f, ink);
      c.roundRect(border, border, w - border, h - border, std::min(w, h) * 0.15f - border, fill);
      text.paint(c, label, int(w * 0.08f), int(h * 0.08f), int(w * 0.84f), int(h * 0.84f),
                 textColour);
      break;
    case Shape::Round:
      c.ellipse(w / 2, h / 2, w / 2, h / 2, ink);
      c.ellipse(w / 2, h / 2, w / 2 - border, h / 2 - border, fill);
      // The box reaches 0.66 and 0.6 of the radii from the centre. Its corners lie at sqrt(0.66^2
      // + 0.6^2), about 0.89, so the label stays inside the ellipse.
      text.paint(c, label, int(w * 0.17f), int(h * 0.2f), int(w * 0.66f), int(h * 0.6f),
                 textColour);
      break;
    case Shape::Frame:
      c.roundRect(0, 0, w, h, 60, ink);
      c.roundRect(8, 8, w - 8, h - 8, 52, fill);
      // Has to follow both cards, since they would paint over the window. The label goes in the
      // strip below it: for a height of 1366 that box starts at 1266 and is 80 high.
      c.clearRect(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom);
      text.paint(c, label, 40, kWindowBottom + 10, int(w) - 80, int(h) - kWindowBottom - 30,
                 textColour);
      break;
    case Shape::Border: {
      float ring = std::min(w, h) * 0.05f;
      c.roundRect(0, 0, w, h, 40, ink);
      c.roundRect(border, border, w - border, h - border, 40 - border, fill);
      // Cuts out the middle and leaves a ring of 5 percent of the shorter side. The label sits in
      // the bottom part of the ring and is left out when that is under 8 pixels high.
      c.clearRect(int(ring), int(ring), int(w - ring), int(h - ring));
      text.paint(c, label, int(ring), int(h - ring), int(w - 2 * ring), int(ring), textColour);
      break;
    }
    case Shape::Head: {
      // The head band covers the top 170 rows of the phone (design y 1200 to 1370).
      float cy = 111, ry = 85;
      c.ellipse(w / 2, cy, 260, ry, ink);
      c.ellipse(w / 2, cy, 260 - border * 2, ry - border * 2, fill);
      text.paint(c, label, int(w / 2 - 180), int(cy + 20), 360, 40, textColour);
      break;
    }
    case Shape::Dim:
      c.roundRect(0, 0, w, h, 0, {15, 10, 40, 150});
      text.paint(c, label, 20, 20, int(w) - 40, 40, {240, 240, 255, 255});
      break;
    case Shape::Dot:
      // The edge ramp is a quarter of the width, so a 32-pixel dot fades over 8 pixels instead of
      // one.
      c.ellipse(w / 2, h / 2, w / 2, h / 2, {255, 255, 255, 255}, std::max(1.f, w / 4));
      break;
    case Shape::Atlas:
      for (const SkeletonPart& p : kSkeletonParts) {
        // Coloured by part name, so the parts differ from one another. The rectangles use the same
        // table entries that skeletonAtlas writes, which keeps picture and atlas text in step.
        Rgba partFill = colourFor(p.name);
        c.roundRect(float(p.atlasX), float(p.atlasY), float(p.atlasX + p.w), float(p.atlasY + p.h),
                    std::min(p.w, p.h) * 0.25f, darker(partFill));
        c.roundRect(p.atlasX + 2.f, p.atlasY + 2.f, p.atlasX + p.w - 2.f, p.atlasY + p.h - 2.f,
                    std::min(p.w, p.h) * 0.25f - 2, partFill);
        text.paint(c, p.name, p.atlasX + 3, p.atlasY + 3, p.w - 6, p.h - 6, {20, 20, 30, 255});
      }
      break;
  }
}

// SDL_RWops that appends to a string, so the PNG goes through writeFileAtomically.
size_t SDLCALL appendWrite(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
  auto* out = static_cast<std::string*>(ctx->hidden.unknown.data1);
  out->append(static_cast<const char*>(ptr), size * num);
  return num;
}
Sint64 SDLCALL appendSize(SDL_RWops* ctx) {
  return Sint64(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
}
// Ignores the requested position and reports the end, so this stream suits only a writer that goes
// from front to back.
Sint64 SDLCALL appendSeek(SDL_RWops* ctx, Sint64, int) { return appendSize(ctx); }
// Frees the stream object only; the string belongs to encodePng.
int SDLCALL appendClose(SDL_RWops* ctx) {
  SDL_FreeRW(ctx);
  return 0;
}

// The surface borrows the canvas pixels instead of copying them, so the canvas must stay alive and
// unchanged until the surface is freed. An empty result counts as a failure.
std::optional<std::string> encodePng(Canvas& canvas) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(canvas.data(), canvas.w(), canvas.h(), 32,
                                                      canvas.w() * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return std::nullopt;
  std::string png;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    SDL_FreeSurface(s);
    return std::nullopt;
  }
  rw->size = appendSize;
  rw->seek = appendSeek;
  rw->read = nullptr;
  rw->write = appendWrite;
  rw->close = appendClose;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &png;
  // The last argument makes the call close the stream, which runs appendClose, so rw must not be
  // freed again here.
  int rc = IMG_SavePNG_RW(s, rw, 1);
  SDL_FreeSurface(s);
  if (rc != 0 || png.empty()) return std::nullopt;
  return png;
}

// ---------------------------------------------------------------- sounds

std::string wavFile(const std::vector<int16_t>& samples, int rate) {
  // Bytes are written one by one, lowest first, so the file is little-endian whatever the host is.
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
  };
  auto u16 = [](std::string& s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); };
  std::string out = "RIFF";
  uint32_t dataBytes = uint32_t(samples.size() * 2);
  // The RIFF size leaves out its own first 8 bytes: the 44-byte header minus 8 is 36. One second
  // at 22050 Hz has 44100 data bytes, so 44136 is written here.
  u32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  u32(out, 16);
  u16(out, 1);  // PCM
  u16(out, 1);  // mono
  u32(out, uint32_t(rate));
  // Bytes per second: one channel of two bytes per sample.
  u32(out, uint32_t(rate * 2));
  u16(out, 2);
  u16(out, 16);
  out += "data";
  u32(out, dataBytes);
  for (int16_t v : samples) u16(out, uint16_t(v));
  return out;
}

// Notes as (frequency Hz, seconds); a soft attack and decay on each.
std::vector<int16_t> synthNotes(const std::vector<std::pair<double, double>>& notes, double gain) {
  std::vector<int16_t> out;
  for (auto [freq, seconds] : notes) {
    // The sample count is cut to a whole number: 0.5 seconds gives 11025 samples.
    int n = int(seconds * kSampleRate);
    for (int i = 0; i < n; ++i) {
      double t = double(i) / kSampleRate;
      // Rises over the first 10 ms, so a note does not start with a click, then decays to e^-3,
      // about 5 percent, at its end.
      double env = std::min(1.0, t / 0.01) * std::exp(-3.0 * t / seconds);
      double v = std::sin(2 * kPi * freq * t) + 0.3 * std::sin(4 * kPi * freq * t);
      // The tone plus its octave at 0.3 peaks at no more than 1.3, so the division keeps it within
      // -1 to 1. With a gain of up to 1 the value then fits 16 bits.
      out.push_back(int16_t(std::lround(v / 1.3 * env * gain * 32767)));
    }
  }
  return out;
}

// Lines spoken by a voice; every other sound is a tone.
struct SpokenLine {
  const char* file;
  const char* text;
};
const SpokenLine kSpokenLines[] = {
    {"letsPlayTindalo.mp3", "Let's play Tindalo!"},
    {"Exit_oHNo.mp3", "Oh no!"},
    {"Appritiation_1.mp3", "Great job!"},
    {"Appritiation_2.mp3", "Well done!"},
    {"Appritiation_3.mp3", "Awesome!"},
    {"Appritiation_4.mp3", "Super!"},
    {"Appritiation_5.mp3", "Fantastic!"},
    {"Appritiation_6.mp3", "You did it!"},
    {"Appritiation_7.mp3", "Excellent!"},
    {"Appritiation_8.mp3", "Amazing!"},
};

class Speech {
 public:
  // Terminates espeak-ng only if it was started; rate_ stays 0 otherwise.
  ~Speech() {
    if (rate_ > 0) espeak_Terminate();
  }
  // 16-bit mono samples at rate(), or nothing when espeak-ng is not available.
  std::optional<std::vector<int16_t>> say(const std::string& text) {
    if (!init()) return std::nullopt;
    // collect appends, so samples left from the previous line would be spoken again.
    samples_.clear();
    // The length includes the terminating zero. The last argument comes back as user_data in the
    // events, which is how the static callback finds this object.
    if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     this) != EE_OK ||
        espeak_Synchronize() != EE_OK || samples_.empty())
      return std::nullopt;
    return samples_;
  }
  int rate() const { return rate_; }

 private:
  // Runs on the first spoken line and remembers the outcome, so a missing espeak-ng is reported
  // once and not tried again. It is a warning, not a failure, and does not change the exit code.
  bool init() {
    if (tried_) return rate_ > 0;
    tried_ = true;
    rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 500, nullptr, 0);
    if (rate_ <= 0) {
      warn("espeak-ng is not available; spoken lines become tones");
      rate_ = 0;
      return false;
    }
    espeak_SetVoiceByName("en");
    espeak_SetSynthCallback(&Speech::collect);
    return true;
  }
  // espeak-ng delivers the audio in pieces and ends with a null buffer, which is skipped.
  // Returning 0 lets synthesis continue.
  static int collect(short* wav, int n, espeak_EVENT* events) {
    auto* self = static_cast<Speech*>(events ? events->user_data : nullptr);
    if (self && wav && n > 0) self->samples_.insert(self->samples_.end(), wav, wav + n);
    return 0;
  }
  bool tried_ = false;
  int rate_ = 0;
  std::vector<int16_t> samples_;
};

// Spoken lines are tried first, whatever the kind; if speech gives nothing, the code falls through
// to the tones. The result is WAV data regardless of the file's extension.
std::string makeSound(const std::string& file, const std::string& kind, Speech& speech) {
  for (const SpokenLine& line : kSpokenLines)
    if (file == line.file)
      if (auto samples = speech.say(line.text)) return wavFile(*samples, speech.rate());
  if (kind == "music") {
    // A gentle four-second loop: C major arpeggio up and down.
    const double c4 = 261.63;
    std::vector<std::pair<double, double>> notes;
    // Semitones above C4, each a factor of 2^(1/12): 12 gives 523.26 Hz. Eight notes of half a
    // second make the four seconds.
    for (double semis : {0, 4, 7, 12, 7, 4, 0, 7})
      notes.push_back({c4 * std::pow(2, semis / 12), 0.5});
    return wavFile(synthNotes(notes, 0.5), kSampleRate);
  }
  uint32_t h = hashName(file);
  // The hash picks a pitch from 330 to 829 Hz, so different names tend to sound different but each
  // stays the same between runs.
  double base = 330 + h % 500;
  if (file.rfind("button_tap", 0) == 0)
    return wavFile(synthNotes({{base * 2, 0.08}}, 0.6), kSampleRate);
  double len = 0.15 + (h >> 10) % 20 / 100.0;
  // Two equal notes of 0.15 to 0.34 seconds, the second higher by the ratio 5 : 4, a major third.
  return wavFile(synthNotes({{base, len}, {base * 1.25, len}}, 0.6), kSampleRate);
}

// ---------------------------------------------------------------- particles

struct ParticleSpec {
  const char* file;
  const char* texture;
  int maxParticles;
  double duration;  // -1 endless
  double life, lifeVar;
  double angle, angleVar, speed, speedVar;
  double gravityY;
  double varX, varY;  // emitter area half extents
  double startSize, endSize;
  double r, g, b;  // start colour; the end colour fades out
  bool additive;
};

// Values are matched to the fields by position. Most are neighbouring doubles, so the compiler
// would not notice two that are swapped.
const ParticleSpec kParticles[] = {
    {"bedroom_PinkColorstars.plist", "Particle_Star.png", 30, -1, 3, 1, 90, 180, 12, 6, 0, 384, 683,
     22, 6, 1.0, 0.55, 0.8, false},
    {"TouchEffect.plist", "Particle_Star.png", 16, 0.2, 0.6, 0.2, 90, 180, 160, 40, 0, 4, 4, 22, 4,
     1.0, 0.95, 0.5, true},
    {"LevelCompleteParticle.plist", "Particle_Star.png", 60, 1.0, 1.8, 0.4, 90, 50, 420, 80, -450,
     60, 10, 30, 8, 1.0, 0.8, 0.3, true},
    {"EventCompleteParticle.plist", "Particle_Dot.png", 30, 0.4, 1.0, 0.3, 90, 180, 220, 60, -150,
     8, 8, 24, 6, 0.5, 0.9, 1.0, true},
};

std::string particlePlist(const ParticleSpec& p) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n";
  // %g drops trailing zeros, so 3.0 is written as 3, and rounds to six significant digits.
  auto real = [&](const char* key, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    out += std::string("  <key>") + key + "</key><real>" + buf + "</real>\n";
  };
  auto integer = [&](const char* key, int v) {
    out += std::string("  <key>") + key + "</key><integer>" + std::to_string(v) + "</integer>\n";
  };
  integer("emitterType", 0);  // gravity mode
  integer("maxParticles", p.maxParticles);
  real("duration", p.duration);
  real("particleLifespan", p.life);
  real("particleLifespanVariance", p.lifeVar);
  real("angle", p.angle);
  real("angleVariance", p.angleVar);
  real("speed", p.speed);
  real("speedVariance", p.speedVar);
  real("gravityx", 0);
  real("gravityy", p.gravityY);
  real("radialAcceleration", 0);
  real("radialAccelVariance", 0);
  real("tangentialAcceleration", 0);
  real("tangentialAccelVariance", 0);
  real("sourcePositionx", 0);
  real("sourcePositiony", 0);
  real("sourcePositionVariancex", p.varX);
  real("sourcePositionVariancey", p.varY);
  real("startParticleSize", p.startSize);
  // A quarter of the size either way: a start size of 22 varies by 5.5.
  real("startParticleSizeVariance", p.startSize / 4);
  real("finishParticleSize", p.endSize);
  real("finishParticleSizeVariance", 0);
  real("rotationStart", 0);
  real("rotationStartVariance", 180);
  real("rotationEnd", 0);
  real("rotationEndVariance", 180);
  real("startColorRed", p.r);
  real("startColorGreen", p.g);
  real("startColorBlue", p.b);
  real("startColorAlpha", 1);
  real("startColorVarianceRed", 0.1);
  real("startColorVarianceGreen", 0.1);
  real("startColorVarianceBlue", 0.1);
  real("startColorVarianceAlpha", 0);
  real("finishColorRed", p.r);
  real("finishColorGreen", p.g);
  real("finishColorBlue", p.b);
  // The end colour equals the start colour, so with alpha 0 a particle fades out without changing
  // hue.
  real("finishColorAlpha", 0);
  real("finishColorVarianceRed", 0);
  real("finishColorVarianceGreen", 0);
  real("finishColorVarianceBlue", 0);
  real("finishColorVarianceAlpha", 0);
  // Emitting the maximum once per lifetime keeps the number of live particles near the limit: 30
  // particles living 3 seconds need 10 per second.
  real("emissionRate", p.maxParticles / p.life);
  integer("positionType", 0);
  integer("blendFuncSource", 770);                        // GL_SRC_ALPHA
  integer("blendFuncDestination", p.additive ? 1 : 771);  // GL_ONE or GL_ONE_MINUS_SRC_ALPHA
  out += std::string("  <key>textureFileName</key><string>") + p.texture + "</string>\n";
  out += "</dict>\n</plist>\n";
  return out;
}

// ---------------------------------------------------------------- skeleton

std::string skeletonJson(const std::string& pageName) {
  (void)pageName;
  // The root bone is written by hand because the table has only its descendants. Every table bone
  // can therefore begin with a comma, while slots and attachments need one only from the second
  // entry on.
  std::string bones = "{\"name\":\"root\"}", slots, attachments;
  for (const SkeletonPart& p : kSkeletonParts) {
    char buf[256];
    std::snprintf(buf, sizeof buf, ",{\"name\":\"%s\",\"parent\":\"%s\",\"x\":%g,\"y\":%g}", p.name,
                  p.parent, p.x, p.y);
    bones += buf;
    // Bone, slot and attachment share one name, which is also the region name in the atlas; that
    // is how the skeleton finds its pictures.
    std::snprintf(buf, sizeof buf, "%s{\"name\":\"%s\",\"bone\":\"%s\",\"attachment\":\"%s\"}",
                  slots.empty() ? "" : ",", p.name, p.name, p.name);
    slots += buf;
    std::snprintf(buf, sizeof buf, "%s\"%s\":{\"%s\":{\"width\":%d,\"height\":%d}}",
                  attachments.empty() ? "" : ",", p.name, p.name, p.w, p.h);
    attachments += buf;
  }
  // "animation": the body bobs, the head nods, the horn sways; one second, looped by the game.
  const char* animation =
      "\"animation\":{\"bones\":{"
      "\"body\":{\"translate\":[{\"time\":0,\"x\":0,\"y\":0},{\"time\":0.5,\"x\":0,\"y\":14},"
      "{\"time\":1,\"x\":0,\"y\":0}],"
      "\"scale\":[{\"time\":0,\"x\":1,\"y\":1},{\"time\":0.5,\"x\":1.04,\"y\":0.96},"
      "{\"time\":1,\"x\":1,\"y\":1}]},"
      "\"head\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":0.5,\"angle\":8},"
      "{\"time\":1,\"angle\":0}]},"
      "\"horn\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":0.25,\"angle\":-10},"
      "{\"time\":0.75,\"angle\":10},{\"time\":1,\"angle\":0}]}"
      "}}";
  return "{\"skeleton\":{\"spine\":\"3.8.99\",\"width\":260,\"height\":300},\n\"bones\":[" + bones +
         "],\n\"slots\":[" + slots + "],\n\"skins\":[{\"name\":\"default\",\"attachments\":{" +
         attachments + "}}],\n\"animations\":{" + animation + "}}\n";
}

// The blank first line starts a page in the atlas format. orig equals size and the offset is 0
// because the regions are not trimmed.
std::string skeletonAtlas(const std::string& pageName) {
  std::string out = "\n" + pageName + "\nsize: " + std::to_string(kAtlasSize) + "," +
                    std::to_string(kAtlasSize) +
                    "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
  for (const SkeletonPart& p : kSkeletonParts) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%s\n  rotate: false\n  xy: %d, %d\n  size: %d, %d\n  orig: %d, %d\n"
                  "  offset: 0, 0\n  index: -1\n",
                  p.name, p.atlasX, p.atlasY, p.w, p.h, p.w, p.h);
    out += buf;
  }
  return out;
}

// The atlas page named inside an atlas: the atlas file's name with ".png".
std::string pageNameFor(const std::string& atlasOrJson) {
  // "Unicorn Main Screen.atlas" gives "Unicorn Main Screen.png", the name that selects the atlas
  // shape. Without a dot the whole name is kept and ".png" is added.
  size_t dot = atlasOrJson.rfind('.');
  return atlasOrJson.substr(0, dot) + ".png";
}

// ---------------------------------------------------------------- driver

struct Generator {
  std::string outDir, fontPath;
  TextPainter text;
  Speech speech;

  // Members are initialised in declaration order, so fontPath copies font before text moves it
  // away.
  Generator(std::string out, std::string font)
      : outDir(std::move(out)), fontPath(font), text(std::move(font)) {}

  void write(const std::string& path, const std::string& data) {
    if (!eng::FileUtils::writeFileAtomically(path, data)) fail("cannot write " + path);
  }

  void generate(const eng::ManifestEntry& e) {
    // Both names become parts of an output path, so they are checked before any directory is made.
    // Folders are therefore a single level deep.
    if (!isSafeComponent(e.folder) || !isSafeComponent(e.file)) {
      fail("unsafe name in manifest: " + eng::escapeName(e.folder) + "/" + eng::escapeName(e.file));
      return;
    }
    const std::string dir = outDir + "/" + e.folder;
    if (!makeDirs(dir)) {
      fail("cannot create " + dir);
      return;
    }
    const std::string path = dir + "/" + e.file;
    std::string kind = e.kind;
    const std::string ext = extensionOf(e.file);
    // A kind given in the manifest wins over the extension. "music" can only come from there, as
    // no extension maps to it; an unknown extension leaves kind unchanged and ends in the failure
    // below.
    if (kind.empty() || kind == "-") {
      kind = ext == "png" || ext == "jpg"                   ? "image"
             : ext == "mp3" || ext == "wav" || ext == "ogg" ? "sound"
             : ext == "ttf"                                 ? "font"
             : ext == "plist"                               ? "particle"
             : ext == "json"                                ? "skeleton"
             : ext == "atlas"                               ? "atlas"
                                                            : kind;
    }
    if (kind == "image") return writePicture(path, e);
    if (kind == "sound" || kind == "music") return write(path, makeSound(e.file, kind, speech));
    if (kind == "font") return copyFont(path);
    if (kind == "particle") return writeParticle(path, e.file);
    if (kind == "skeleton") return write(path, skeletonJson(pageNameFor(e.file)));
    if (kind == "atlas") return write(path, skeletonAtlas(pageNameFor(e.file)));
    fail("unknown kind \"" + eng::escapeName(e.kind) + "\" for " + eng::escapeName(e.file));
  }

  void writePicture(const std::string& path, const eng::ManifestEntry& e) {
    int w = int(e.size.width), h = int(e.size.height);
    // A bad size counts as a failure, yet a picture is still written. The limit of 4096 keeps a
    // canvas at 64 MiB or less.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
      fail("no usable size for " + eng::escapeName(e.file) + "; drawn at 64x64");
      w = h = 64;
    }
    Canvas canvas(w, h);
    paintPicture(canvas, e.file, text);
    if (auto png = encodePng(canvas))
      write(path, *png);
    else
      fail("cannot encode " + path + ": " + IMG_GetError());
  }

  // Every font entry gets the bytes of the one chosen font, whatever name it is listed under.
  void copyFont(const std::string& path) {
    if (auto data = eng::FileUtils::readFile(fontPath))
      write(path, *data);
    else
      fail("cannot read font " + fontPath);
  }

  void writeParticle(const std::string& path, const std::string& file) {
    // The first match writes the file and returns. An unlisted name is not a failure and gets the
    // generic effect below.
    for (const ParticleSpec& p : kParticles)
      if (file == p.file) return write(path, particlePlist(p));
    // A particle the table does not know: a small white puff.
    ParticleSpec generic{
        "",   "Particle_Dot.png", 20, 0.5, 0.8, 0.2, 90, 180, 120, 30, 0, 4, 4, 20, 4, 1, 1, 1,
        false};
    write(path, particlePlist(generic));
  }
};

std::string pickFont(const std::string& requested) {
  const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
#ifdef TINDALO_FALLBACK_FONT
                              TINDALO_FALLBACK_FONT
#endif
  };
  // A requested font is returned without a check; if it cannot be read, the failures appear when
  // it is opened or copied.
  if (!requested.empty()) return requested;
  for (const char* c : candidates) {
    struct stat st;
    if (::stat(c, &st) == 0 && S_ISREG(st.st_mode)) return c;
  }
  // With no candidate present, the first path is still returned so that the later error messages
  // can name it.
  return candidates[0];
}

// Exit code 2 marks a wrong command line, apart from 1 for work that failed.
int usage() {
  std::fprintf(stderr, "usage: make_demo_assets MANIFEST OUTDIR [--font FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string font;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A final "--font" without a value fails this test and reaches the "--" branch, which prints
    // the usage as for any unknown option.
    if (a == "--font" && i + 1 < argc)
      font = argv[++i];
    else if (a.rfind("--", 0) == 0)
      return usage();
    else
      positional.push_back(a);
  }
  if (positional.size() != 2) return usage();
  const std::string manifestPath = positional[0], outDir = positional[1];

  // Loaded before anything is created, so an unreadable manifest leaves no output folder behind.
  auto manifest = eng::AssetManifest::load(manifestPath);
  if (!manifest) {
    std::fprintf(stderr, "make_demo_assets: cannot read %s\n", manifestPath.c_str());
    return 1;
  }
  if (!makeDirs(outDir)) {
    std::fprintf(stderr, "make_demo_assets: cannot create %s\n", outDir.c_str());
    return 1;
  }
  // No SDL subsystem is requested, so the tool needs neither a display nor an audio device.
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "make_demo_assets: SDL init failed: %s\n", SDL_GetError());
    return 1;
  }
  {
    // Lives in a block of its own so that its fonts are closed before TTF_Quit.
    Generator gen(outDir, pickFont(font));
    for (const eng::ManifestEntry& e : manifest->entries()) gen.generate(e);
    // The pack carries its manifest, so placeholders get the listed sizes at run time.
    if (auto raw = eng::FileUtils::readFile(manifestPath)) gen.write(outDir + "/manifest", *raw);
  }
  TTF_Quit();
  SDL_Quit();
  if (g_failures) std::fprintf(stderr, "make_demo_assets: %d problem(s)\n", g_failures);
  // Counts the manifest's entries, including those that failed.
  std::printf("make_demo_assets: %zu assets in %s\n", manifest->entries().size(), outDir.c_str());
  return g_failures ? 1 : 0;
}
