// Label: TrueType text through SDL2_ttf. A missing font falls back to the bundled font.
// With a box set, text wraps to the box width and the alignment places it in the box; the
// shrink overflow lowers the size until the text fits. Setting the same text does no work.
#pragma once

#include <string>

#include "engine/node.h"

namespace eng {

class Texture;

enum class TextHAlign { Left = 0, Center = 1, Right = 2 };
enum class TextVAlign { Top = 0, Center = 1, Bottom = 2 };
enum class Overflow { None, Clamp, Shrink };

class Label : public Node {
 public:
  // fontFile: bare name found through FileUtils. Never null for a non-empty font name.
  static Label* createWithTTF(const std::string& text, const std::string& fontFile, float size);
  bool init(const std::string& text, const std::string& fontFile, float size);
  ~Label() override;

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void setDimensions(float width, float height);  // the box; 0 x 0 = fit the text
  Size getDimensions() const { return box_; }
  void setOverflow(Overflow o);
  void setAlignment(TextHAlign h, TextVAlign v);
  void setHorizontalAlignment(TextHAlign h);
  void setVerticalAlignment(TextVAlign v);
  void setTextColor(const Color4B& c);
  void enableOutline(const Color4B& c, int widthPx);  // widthPx in engine units; 0 = none
  void setFontSize(float size);
  float getFontSize() const { return size_; }
  float getRenderedFontSize() const;  // after shrinking
  const std::string& getFontFile() const { return font_; }
  const Size& getContentSize() const;  // lays out first if needed

  void draw(Renderer& renderer, const VisitState& self) override;
  void visit(Renderer& renderer, const VisitState& parent) override;
  Rect getBoundingBox() const override;
  AffineTransform getNodeToParentTransform() const override;  // lays out first if needed
  const char* typeName() const override { return "Label"; }
  static void setFallbackFont(const std::string& fullPath);  // the bundled font
  static int layoutCount();  // how many times any label re-rendered (tests)

 private:
  void layoutIfNeeded() const;
  void invalidate();
  std::string text_, font_;
  float size_ = 12;
  Size box_;
  Overflow overflow_ = Overflow::None;
  TextHAlign hAlign_ = TextHAlign::Left;
  TextVAlign vAlign_ = TextVAlign::Top;
  Color4B textColor_{255, 255, 255, 255};
  Color4B outlineColor_{0, 0, 0, 255};
  int outline_ = 0;
  mutable bool dirty_ = true;
  mutable Texture* texture_ = nullptr;
  mutable float renderedSize_ = 12;
  mutable float layoutScale_ = 0;  // pixels per unit the texture was rendered at
  mutable Size blockSize_;         // the rendered text block, engine units
};

}  // namespace eng
