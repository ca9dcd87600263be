/*
 * Turns text into a single texture and draws it as one quad. Setters only record a value and mark
 * the label dirty; the work happens in layoutIfNeeded(), which the size, transform and bounding
 * box getters, visit() and draw() call first. That layout picks a font from a process-wide cache,
 * wraps and measures the lines, shrinks the size if asked, and rasterises in screen pixels.
 * Results are stored back in engine units, so callers of the getters do not deal with pixels.
 */
#include "engine/label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "engine/view.h"

#ifndef TINDALO_FALLBACK_FONT
#define TINDALO_FALLBACK_FONT "engine/fonts/DejaVuSans.ttf"
#endif

namespace eng {

namespace {

// TrueType faces opened from in-memory copies of the font files, so a cached size holds no
// file descriptor. Lives for the process; fonts close before the TTF library would.
class FontCache {
 public:
  static FontCache& instance() {
    static FontCache cache;
    return cache;
  }
  ~FontCache() {
    // Closing a face after TTF_Quit would touch a freed FreeType library.
    if (!TTF_WasInit()) return;
    for (auto& [key, font] : fonts_)
      if (font) TTF_CloseFont(font);
  }

  // The font for a bare name, the bundled font when the name is missing or unreadable.
  TTF_Font* get(const std::string& name, int px, int outline) {
    if (!ensureInit()) return nullptr;
    std::string path = resolve(name);
    if (TTF_Font* f = open(path, px, outline)) return f;
    if (path != fallback_) {
      warnOnce(name, "font " + name + " could not be opened; using the bundled font");
      // Remembers the path so that resolve() goes straight to the fallback for later labels
      // instead of trying the file again.
      bad_.insert(path);
      return open(fallback_, px, outline);
    }
    return nullptr;
  }

  std::string fallback_ = TINDALO_FALLBACK_FONT;
  // Holds the font names already warned about, plus one reserved key for the bundled font.
  std::set<std::string> warned_;

 private:
  bool ensureInit() {
    // A failed library start is remembered and not retried. get() then returns null each time, and
    // labels lay out without a texture.
    if (initFailed_) return false;
    if (!TTF_WasInit() && TTF_Init() != 0) {
      initFailed_ = true;
      logWarning(std::string("TrueType library unavailable: ") + TTF_GetError());
      return false;
    }
    return true;
  }

  std::string resolve(const std::string& name) {
    std::string path = name.empty() ? "" : FileUtils::instance().fullPathForFilename(name);
    if (path.empty()) {
      warnOnce(name, "font " + (name.empty() ? std::string("(none)") : name) +
                         " not found; using the bundled font");
      return fallback_;
    }
    if (bad_.count(path)) return fallback_;
    return path;
  }

  void warnOnce(const std::string& name, const std::string& message) {
    // insert() reports true only for a new key, which limits the log to one warning per name.
    if (warned_.insert(name).second) logWarning(message);
  }

  TTF_Font* open(const std::string& path, int px, int outline) {
    // The outline is part of the key because TTF_SetFontOutline changes the face itself. Sharing
    // one handle would put the outline on the fill text as well.
    auto key = std::make_tuple(path, px, outline);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = nullptr;
    if (auto data = fileData(path)) {
      // SDL reads these bytes in place without copying them, so they must outlive the font. The
      // entry in files_ keeps them alive. The argument 1 below hands the stream to SDL_ttf, which
      // closes it with the font or on failure.
      SDL_RWops* rw = SDL_RWFromConstMem(data->data(), int(data->size()));
      if (rw) font = TTF_OpenFontRW(rw, 1, px);
      if (font && outline > 0) TTF_SetFontOutline(font, outline);
    }
    if (!font) {
      // The key starts with a control character so that it does not collide with an ordinary font
      // name.
      if (path == fallback_ && warned_.insert(std::string(1, char(1)) + "fallback").second)
        logWarning("the bundled font " + path + " could not be opened; labels stay empty");
      return nullptr;  // not cached: a later call may retry with the fallback
    }
    fonts_[key] = font;
    return font;
  }

  std::shared_ptr<std::string> fileData(const std::string& path) {
    if (auto it = files_.find(path); it != files_.end()) return it->second;
    std::shared_ptr<std::string> data;
    if (auto bytes = FileUtils::readFile(path); bytes && !bytes->empty())
      data = std::make_shared<std::string>(std::move(*bytes));
    // A null result is stored too, so an unreadable path is tried on disk only once.
    files_[path] = data;
    return data;
  }

  bool initFailed_ = false;
  std::map<std::string, std::shared_ptr<std::string>> files_;  // path -> bytes (null: unreadable)
  std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
  std::set<std::string> bad_;  // paths that exist but are no font
};

int gLayoutCount = 0;

// Pixels per engine unit of the running view, so text is rasterised at screen resolution.
float pixelScale() {
  View* v = Director::getInstance()->getView();
  float s = v ? v->getScaleY() : 1.f;
  // Layout multiplies and divides by this value, so zero, negative and non-finite scales are
  // replaced by 1.
  return (std::isfinite(s) && s > 0) ? s : 1.f;
}

// Byte length of the UTF-8 sequence starting with c (1 for stray continuation bytes).
size_t utf8Length(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

int textWidth(TTF_Font* font, const std::string& s) {
  if (s.empty()) return 0;
  int w = 0, h = 0;
  // A failed measurement counts as width 0, which wrapLines() treats as fitting.
  if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Greedy word wrap to maxWidth pixels (no wrap when maxWidth <= 0). A word wider than the
// line is broken between characters; every line holds at least one character.
std::vector<std::string> wrapLines(TTF_Font* font, const std::string& text, int maxWidth) {
  // Each newline ends a paragraph, and each paragraph gives at least one line: empty text yields
  // one empty line, and a trailing newline adds an empty last line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // Text with Windows line endings leaves a carriage return before the newline, which would
    // otherwise be measured and drawn.
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (maxWidth <= 0) {
      lines.push_back(para);
    } else {
      std::string line;
      size_t i = 0;
      bool any = false;
      // The bound includes para.size() because a trailing space leaves i there. The last word sets
      // i to size + 1, which ends the loop.
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        i = (sp == std::string::npos) ? para.size() + 1 : sp + 1;
        // Leading, trailing and doubled spaces produce empty words. Skipping them collapses runs
        // of spaces to one, but only when wrapping; unwrapped lines keep their spaces.
        if (word.empty()) continue;
        std::string candidate = line.empty() ? word : line + " " + word;
        if (textWidth(font, candidate) <= maxWidth) {
          line = std::move(candidate);
          continue;
        }
        if (!line.empty()) {
          lines.push_back(line);
          any = true;
          line.clear();
        }
        // The word alone: break it where it no longer fits.
        size_t p = 0;
        while (p < word.size()) {
          // The first character is taken without measuring, so the loop advances even when that
          // character alone is wider than the line. The min() stops a sequence cut off at the end
          // of the word from running past it.
          size_t q = p + std::min(utf8Length(word[p]), word.size() - p);
          while (q < word.size()) {
            size_t n = q + std::min(utf8Length(word[q]), word.size() - q);
            if (textWidth(font, word.substr(p, n - p)) > maxWidth) break;
            q = n;
          }
          if (q >= word.size()) {
            // The tail is kept open so that following words can join it. With room for three
            // characters, "abcdefg" pushes "abc" and "def" and leaves "g" as the current line.
            line = word.substr(p);
          } else {
            lines.push_back(word.substr(p, q - p));
            any = true;
          }
          p = q;
        }
      }
      // A paragraph without words still adds one empty line, which preserves blank lines in the
      // text.
      if (!line.empty() || !any) lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

struct Block {
  std::vector<std::string> lines;
  // Runs parallel to lines: widths[i] belongs to lines[i].
  std::vector<int> widths;
  int width = 0, height = 0;  // pixels, outline included
};

Block measure(TTF_Font* font, const std::string& text, int wrapWidth, int outline) {
  Block b;
  // The outline takes room on both sides, so wrapping at 100 pixels with an outline of 3 leaves 94
  // for glyphs. The lower bound of 1 matters because 0 would turn wrapping off.
  b.lines = wrapLines(font, text, wrapWidth > 0 ? std::max(1, wrapWidth - 2 * outline) : 0);
  for (auto& l : b.lines) {
    int w = textWidth(font, l) + 2 * outline;
    b.widths.push_back(w);
    b.width = std::max(b.width, w);
  }
  int n = int(b.lines.size());
  // Lines are one skip apart and the last needs its full height. Three lines with skip 20, font
  // height 18 and outline 2 give 2 * 20 + 18 + 4 = 62.
  b.height = n > 0 ? (n - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font) + 2 * outline : 0;
  return b;
}

// Straight-alpha "over" of src (RGBA32) onto dst (RGBA32) at (x, y).
void compose(SDL_Surface* dst, SDL_Surface* src, int x, int y) {
  for (int sy = 0; sy < src->h; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= dst->h) continue;
    auto* s = static_cast<uint8_t*>(src->pixels) + sy * src->pitch;
    auto* d = static_cast<uint8_t*>(dst->pixels) + dy * dst->pitch;
    for (int sx = 0; sx < src->w; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= dst->w) continue;
      const uint8_t* sp = s + sx * 4;
      uint8_t* dp = d + dx * 4;
      int sa = sp[3];
      if (sa == 0) continue;
      int da = dp[3];
      // An opaque source or an empty destination needs no blending. Past this point the source
      // alpha is at least 1, so the division by oa below cannot be by zero.
      if (sa == 255 || da == 0) {
        std::copy(sp, sp + 4, dp);
        continue;
      }
      // The share of the old pixel that still shows. White at alpha 128 over opaque black keeps
      // 127, giving alpha 255 and a grey of 255 * 128 / 255 = 128.
      int keep = da * (255 - sa) / 255;
      int oa = sa + keep;
      for (int k = 0; k < 3; ++k) dp[k] = uint8_t((sp[k] * sa + dp[k] * keep) / oa);
      dp[3] = uint8_t(oa);
    }
  }
}

SDL_Surface* renderLine(TTF_Font* font, const std::string& line, const Color4B& c) {
  SDL_Color color{c.r, c.g, c.b, c.a};
  SDL_Surface* raw = TTF_RenderUTF8_Blended(font, line.c_str(), color);
  if (!raw) return nullptr;
  // compose() reads bytes in R, G, B, A order, so the rendered line is converted first. The caller
  // frees the returned surface, and gets null if either step fails.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return rgba;
}

}  // namespace

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float size) {
  return createAutoreleased<Label>(text, fontFile, size);
}

bool Label::init(const std::string& text, const std::string& fontFile, float size) {
  text_ = text;
  font_ = fontFile;
  // An unusable size becomes 12 here, whereas setFontSize() ignores one and keeps the current
  // size.
  size_ = renderedSize_ = (std::isfinite(size) && size > 0) ? size : 12.f;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  dirty_ = true;
  return true;
}

Label::~Label() {
  if (texture_) texture_->release();
}

void Label::setFallbackFont(const std::string& fullPath) {
  // Labels already laid out keep their texture until something else makes them lay out again.
  FontCache::instance().fallback_ = fullPath;
}

int Label::layoutCount() { return gLayoutCount; }

void Label::invalidate() {
  // Only flags the label, so several setters in a row cost one layout at the next read.
  dirty_ = true;
  markDirty();
}

void Label::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  invalidate();
}

void Label::setDimensions(float width, float height) {
  // Negative and non-finite sides become 0, which means that side follows the text.
  Size box(std::isfinite(width) ? std::max(0.f, width) : 0.f,
           std::isfinite(height) ? std::max(0.f, height) : 0.f);
  if (box == box_) return;
  box_ = box;
  invalidate();
}

void Label::setOverflow(Overflow o) {
  if (o == overflow_) return;
  overflow_ = o;
  invalidate();
}

void Label::setAlignment(TextHAlign h, TextVAlign v) {
  setHorizontalAlignment(h);
  setVerticalAlignment(v);
}

void Label::setHorizontalAlignment(TextHAlign h) {
  if (h == hAlign_) return;
  hAlign_ = h;
  invalidate();
}

void Label::setVerticalAlignment(TextVAlign v) {
  if (v == vAlign_) return;
  vAlign_ = v;
  invalidate();
}

void Label::setTextColor(const Color4B& c) {
  if (c == textColor_) return;
  textColor_ = c;
  invalidate();
}

void Label::enableOutline(const Color4B& c, int widthPx) {
  // Clamped before the comparison, so asking for 70 when the outline is already 64 in the same
  // colour changes nothing.
  widthPx = std::clamp(widthPx, 0, 64);
  if (c == outlineColor_ && widthPx == outline_) return;
  outlineColor_ = c;
  outline_ = widthPx;
  invalidate();
}

void Label::setFontSize(float size) {
  if (!std::isfinite(size) || size <= 0 || size == size_) return;
  size_ = size;
  invalidate();
}

float Label::getRenderedFontSize() const {
  // The shrink overflow decides this value during layout, so a stale label must be laid out before
  // it is read.
  layoutIfNeeded();
  return renderedSize_;
}

const Size& Label::getContentSize() const {
  layoutIfNeeded();
  return Node::getContentSize();
}

AffineTransform Label::getNodeToParentTransform() const {
  layoutIfNeeded();
  return Node::getNodeToParentTransform();
}

Rect Label::getBoundingBox() const {
  layoutIfNeeded();
  return Node::getBoundingBox();
}

void Label::visit(Renderer& renderer, const VisitState& parent) {
  layoutIfNeeded();
  Node::visit(renderer, parent);
}

void Label::layoutIfNeeded() const {
  float scale = pixelScale();
  // A change in the view's scale also forces a new layout, since the old texture has the wrong
  // resolution for the screen.
  if (!dirty_ && scale == layoutScale_) return;
  // Flag and scale are updated before the work, so a getter reached from setContentSize() at the
  // end returns at once instead of laying out again.
  dirty_ = false;
  layoutScale_ = scale;
  ++gLayoutCount;
  // The old texture goes first. If a later step fails, the label has no texture and draw() skips
  // it rather than showing old text.
  if (texture_) {
    texture_->release();
    texture_ = nullptr;
  }
  blockSize_ = Size();
  renderedSize_ = size_;

  int boxW = int(std::floor(box_.width * scale + 0.5f));
  int boxH = int(std::floor(box_.height * scale + 0.5f));
  bool hasBox = boxW > 0 && boxH > 0;
  // Width alone is enough to wrap, while shrinking needs both sides. A tiny positive width may
  // round to 0 pixels, so it is raised to 1 to keep wrapping on.
  int wrap = box_.width > 0 ? std::max(1, boxW) : 0;
  int outline = int(std::lround(outline_ * scale));
  int px = std::clamp(int(std::lround(size_ * scale)), 1, 2000);

  auto& fonts = FontCache::instance();
  TTF_Font* font = fonts.get(font_, px, 0);
  Block block;
  if (font) block = measure(font, text_, wrap, outline);

  // Shrink: the largest pixel size (binary search, size is monotonic) whose block fits.
  if (font && overflow_ == Overflow::Shrink && hasBox &&
      (block.width > boxW || block.height > boxH)) {
    // px is known not to fit, so the search ends below it. If 25 is the largest fit under 40, the
    // tries are 20, 30, 25, 27 and 26, and best ends at 25. When no size fits, 1 is used.
    int lo = 1, hi = px - 1, best = 1;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      TTF_Font* f = fonts.get(font_, mid, 0);
      if (!f) break;
      Block b = measure(f, text_, wrap, outline);
      if (b.width <= boxW && b.height <= boxH) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    px = best;
    font = fonts.get(font_, px, 0);
    if (font) block = measure(font, text_, wrap, outline);
    // Back to engine units: 25 pixels at scale 2 report a font size of 12.5.
    renderedSize_ = float(px) / scale;
  }

  Size content = hasBox || box_.width > 0 || box_.height > 0 ? box_ : Size();
  if (font && block.width > 0 && block.height > 0) {
    // The surface spans at least the wrap width, so horizontal alignment within a box is baked
    // into the texture.
    int blockW = std::max(block.width, wrap);
    TTF_Font* outlineFont = outline > 0 ? fonts.get(font_, px, outline) : nullptr;
    SDL_Surface* surf =
        SDL_CreateRGBSurfaceWithFormat(0, blockW, block.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surf) {
      // Starts fully transparent, since compose() blends with whatever alpha is already there.
      SDL_memset(surf->pixels, 0, size_t(surf->pitch) * surf->h);
      int skip = TTF_FontLineSkip(font);
      for (size_t i = 0; i < block.lines.size(); ++i) {
        const std::string& line = block.lines[i];
        // An empty line draws nothing but keeps its place, because y comes from the line index.
        if (line.empty()) continue;
        int free = blockW - block.widths[i];
        int x = hAlign_ == TextHAlign::Left ? 0 : hAlign_ == TextHAlign::Center ? free / 2 : free;
        int y = int(i) * skip;
        // The outline goes down first so the fill covers its middle. Outlined glyphs extend by the
        // outline width on each side, so the fill is shifted by that much to line up.
        if (outlineFont) {
          if (SDL_Surface* o = renderLine(outlineFont, line, outlineColor_)) {
            compose(surf, o, x, y);
            SDL_FreeSurface(o);
          }
        }
        if (SDL_Surface* t = renderLine(font, line, textColor_)) {
          compose(surf, t, x + outline, y + outline);
          SDL_FreeSurface(t);
        }
      }
      SDL_Surface* tex = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA8888, 0);
      SDL_FreeSurface(surf);
      if (tex) {
        texture_ = Texture::createFromSurface(tex, "label:" + text_);
        // The label holds its own reference, released at the next layout or in the destructor.
        if (texture_) texture_->retain();
        blockSize_ = Size(float(blockW) / scale, float(block.height) / scale);
      }
    }
  }
  // A box side left at 0 follows the text, so a label boxed in width only still has the
  // height of its lines (hit tests and anchoring depend on it).
  if (!(content.width > 0)) content.width = blockSize_.width;
  if (!(content.height > 0)) content.height = blockSize_.height;
  // Layout runs from const getters, hence the cast.
  const_cast<Label*>(this)->Node::setContentSize(content);
}

void Label::draw(Renderer& renderer, const VisitState& self) {
  layoutIfNeeded();
  if (!texture_ || blockSize_.width <= 0 || blockSize_.height <= 0) return;
  const Size& content = Node::getContentSize();
  // Place the text block in the box; without a box the block is the content.
  float ox = 0, oy = 0;
  if (box_.width > 0 || box_.height > 0) {
    // Free space is negative when the text is larger than the box. With y up, a block 140 high in
    // a box of 100 gets oy = -40 when top-aligned, so its top meets the box and the excess hangs
    // below.
    float freeW = box_.width > 0 ? box_.width - blockSize_.width : 0;
    float freeH = box_.height > 0 ? box_.height - blockSize_.height : 0;
    ox = hAlign_ == TextHAlign::Left ? 0 : hAlign_ == TextHAlign::Center ? freeW / 2 : freeW;
    oy = vAlign_ == TextVAlign::Bottom ? 0 : vAlign_ == TextVAlign::Center ? freeH / 2 : freeH;
  }
  Rect local(ox, oy, blockSize_.width, blockSize_.height);
  // Clamp trims the quad to the box and draws nothing if they do not overlap.
  if (overflow_ == Overflow::Clamp && (box_.width > 0 || box_.height > 0)) {
    float x0 = std::max(local.minX(), 0.f), y0 = std::max(local.minY(), 0.f);
    float x1 = std::min(local.maxX(), content.width), y1 = std::min(local.maxY(), content.height);
    if (x1 <= x0 || y1 <= y0) return;
    local = Rect(x0, y0, x1 - x0, y1 - y0);
  }
  // Texture pixels of the visible part (texture y runs down from the block's top).
  float sx = float(texture_->width()) / blockSize_.width;
  float sy = float(texture_->height()) / blockSize_.height;
  // For the block 140 high above, clamping leaves y from 0 to 100. The source then starts at (-40
  // + 140 - 100) * sy = 0, the top row, and covers 100 * sy rows.
  Rect src((local.minX() - ox) * sx, (oy + blockSize_.height - local.maxY()) * sy,
           local.size.width * sx, local.size.height * sy);
  AffineTransform world =
      self.worldTransform * AffineTransform::translation(local.minX(), local.minY());
  // The text colour is already in the texture, so only the inherited colour and opacity are
  // applied here.
  Color3B c = self.parentColor;
  renderer.drawQuad(texture_, src, local.size.width, local.size.height, world,
                    Color4B(c, self.parentOpacity), false, false);
}

}  // namespace eng
