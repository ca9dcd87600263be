// Free helpers that make sprites, labels and progress timers in one call, set anchor
// points, and hit-test and compare nodes. Positions are in the parent's coordinates.
#pragma once

#include <string>

#include "engine/label.h"
#include "engine/node.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"

// Anchor names used by setNodeAnchorPoint; any other value means the centre.
enum NodeAnchor : int {
  kAnchorBottomCentre = 1,
  kAnchorBottomLeft = 2,
  kAnchorLeftCentre = 3,
  kAnchorTopLeft = 4,
  kAnchorTopCentre = 5,
  kAnchorBottomRight6 = 6,  // the same point as 8
  kAnchorRightCentre = 7,
  kAnchorBottomRight = 8,
};
eng::Vec2 anchorPointFor(int anchor);

// Node value test codes of CheckNodeValue / BoBxWithNodeValue.
enum NodeValueCode : int {
  kOpacityEq = 0,
  kOpacityNe = 1,
  kOpacityLt = 2,
  kOpacityGt = 3,
  kTagEq = 4,
  kTagNe = 5,
  kTagLt = 6,
  kTagGt = 7,
  kScaleEq = 8,
  kScaleNe = 9,
  kScaleLt = 10,
  kScaleGt = 11,
  kSameOpacity = 50,
  kSameTag = 51,
  kSameScale = 52,
};

eng::Sprite* createSprite(eng::Node* parent, const std::string& file, float scaleX, float scaleY,
                          eng::Vec2 position);
// zOrder set when not 0, tag when > 0, name = name or the file name when name is empty.
eng::Sprite* createSprite(eng::Node* parent, const std::string& file, float scaleX, float scaleY,
                          float x, float y, int zOrder, int tag, const std::string& name);
void setSpriteValues(eng::Node* node, float x, float y, float scaleX, float scaleY, int zOrder,
                     int tag, const std::string& name);
// Null (and nothing added) when fontFile is empty.
eng::Label* createLabel(eng::Node* parent, const std::string& fontFile, float fontSize,
                        const std::string& text, eng::Vec2 position);
// hAlign 0 left, 1 centre, 2 right; vAlign 0 top, 1 centre, 2 bottom; shrink overflow.
eng::Label* createLabelWithDimension(eng::Node* parent, const std::string& fontFile, float fontSize,
                                     const std::string& text, eng::Size size, int hAlign,
                                     int vAlign, eng::Vec2 position);
eng::Label* createLabelWithRect(eng::Node* parent, const std::string& fontFile, float fontSize,
                                const std::string& text, eng::Vec2 position, bool showBox);
void ActionLable(eng::Node* parent, const std::string& fontFile, float fontSize,
                 const std::string& text, eng::Vec2 from, eng::Vec2 to, eng::Color3B colour);
// direction 0 vertical from the top, 1 vertical from the bottom, 2 horizontal from the
// left, 3 horizontal from the right; other values keep the engine's defaults.
eng::ProgressTimer* createBarPT(eng::Node* parent, const std::string& file, int direction,
                                float percent, float scale, eng::Vec2 position);
eng::ProgressTimer* createCirclePT(eng::Node* parent, const std::string& file, bool clockwise,
                                   float percent, float scale, eng::Vec2 position);
void makeRect(eng::Node* node);                       // blue outline of the content size
void makeRect(eng::Node* node, eng::Rect rect);       // red outline
void makeSolidRect(eng::Node* node, eng::Rect rect);  // black fill
void makeSolidRect(eng::Node* node, eng::Rect rect, eng::Color4F colour);

void setNodeAnchorPoint(eng::Node* node, int anchor);
void setNodeAnchorPoint(eng::Node* node, int anchor, bool keepPosition);  // keepPosition unused
void setNodeAnchorPoint(eng::Node* node, eng::Vec2 point);
void setNodeAnchorPoint(eng::Node* node, eng::Vec2 point, bool keepPosition);
void KeepNodePositionForAncherPoint(eng::Node* node);  // does nothing

float getScaleFacter(eng::Size a, eng::Size b);  // the scale that fits b into a
float getScaleFacter(float a, float b);
eng::Rect rectBounds(eng::Node* node, float width, float height);
bool BoBx(eng::Node* node, eng::Vec2 point);
bool BoBxWithRnActionZro(eng::Node* node, eng::Vec2 point);
bool BoBxWithNodeValue(eng::Node* node, eng::Vec2 point, int code, float v);
bool CheckNodeValue(eng::Node* node, int code, float v);
bool CheckNodeValue(eng::Node* a, eng::Node* b, int code);
// Arrays indexed from 1: element 0 is never looked at.
template <class T>
bool CheckNodeValue(T* const* nodes, int count, int code, float v) {
  if (count > 0 && !nodes) return false;
  for (int i = 1; i <= count; ++i)
    if (!CheckNodeValue(static_cast<eng::Node*>(nodes[i]), code, v)) return false;
  return true;
}
bool IntersectTwoNode(eng::Node* a, eng::Node* b);
bool IntersectTwoNodeCompare(eng::Node* a, eng::Node* b, int code);

// The two clouds that drift across the sky of the title screen and the arcade games
// ("BPC_Clouds1.png", "BPC_Clouds2.png"), each going back and forth for ever. clouds[1] and
// clouds[2] receive them (clouds[0] is not touched); parent keeps them.
void createDriftingClouds(eng::Node* parent, eng::Sprite* clouds[3]);
