/*
 * Makes and attaches sprites, labels, progress timers and drawn rectangles, and answers questions
 * about where nodes are and what values they hold. The creators share one path: ask the engine for
 * the object, return null if there is none, set it up, then attach it through addTo and hand back
 * the pointer. The tests build on each other, with the BoBx variants adding a condition to the
 * bounding box check and IntersectTwoNodeCompare adding one to the overlap check. Both kinds of
 * value test end in a CheckNodeValue overload, which turns a code into one comparison.
 */
#include "toolkit/node_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/actions.h"
#include "engine/draw_node.h"

namespace {

// Tags compare against (int) v; a NaN or out-of-range float must not reach the cast.
int toTag(float v) {
  // NaN fails both range comparisons below and would reach the cast, so it is caught first.
  if (std::isnan(v)) return 0;
  // The largest int has no exact float and rounds up to 2147483648, which no longer fits an int.
  // That is why equality must be caught here as well.
  if (v >= static_cast<float>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (v <= static_cast<float>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  // Drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
  return static_cast<int>(v);
}

// 1 and all unknown codes mean centre; vAlignFor follows the same rule.
eng::TextHAlign hAlignFor(int a) {
  switch (a) {
    case 0:
      return eng::TextHAlign::Left;
    case 2:
      return eng::TextHAlign::Right;
    default:
      return eng::TextHAlign::Center;
  }
}

eng::TextVAlign vAlignFor(int a) {
  switch (a) {
    case 0:
      return eng::TextVAlign::Top;
    case 2:
      return eng::TextVAlign::Bottom;
    default:
      return eng::TextVAlign::Center;
  }
}

void addTo(eng::Node* parent, eng::Node* child) {
  // Without a parent the child stays unattached, yet the creators still return it, and the caller
  // then has to attach it.
  if (parent && child) parent->addChild(child);
}

// Bar direction: change rate and midpoint per direction code.
struct BarDirection {
  // rate picks the axis along which the bar changes; midpoint picks the edge it grows from.
  eng::Vec2 rate, midpoint;
};
// createBarPT uses the direction code as the index, so the order of the rows is part of the
// interface.
constexpr BarDirection kBarDirections[] = {
    {{0, 1}, {1, 1}},  // 0 vertical, from the top
    {{0, 1}, {1, 0}},  // 1 vertical, from the bottom
    {{1, 0}, {0, 1}},  // 2 horizontal, from the left
    {{1, 0}, {1, 1}},  // 3 horizontal, from the right
};

eng::DrawNode* addDrawNode(eng::Node* node) {
  if (!node) return nullptr;
  eng::DrawNode* d = eng::DrawNode::create();
  // Each call adds another child, so drawing again puts a new shape over the old one and does not
  // replace it.
  if (d) node->addChild(d);
  return d;
}

}  // namespace

eng::Vec2 anchorPointFor(int anchor) {
  switch (anchor) {
    case kAnchorBottomCentre:
      return {0.5f, 0};
    case kAnchorBottomLeft:
      return {0, 0};
    case kAnchorLeftCentre:
      return {0, 0.5f};
    case kAnchorTopLeft:
      return {0, 1};
    case kAnchorTopCentre:
      return {0.5f, 1};
    case kAnchorBottomRight6:
      return {1, 0};
    case kAnchorRightCentre:
      return {1, 0.5f};
    case kAnchorBottomRight:
      return {1, 0};
    default:
      return {0.5f, 0.5f};
  }
}

eng::Sprite* createSprite(eng::Node* parent, const std::string& file, float scaleX, float scaleY,
                          eng::Vec2 position) {
  // An empty file name gives a sprite without a picture. Unlike the longer overload, this one sets
  // no name.
  eng::Sprite* s = file.empty() ? eng::Sprite::create() : eng::Sprite::create(file);
  if (!s) return nullptr;
  s->setPosition(position);
  s->setScale(scaleX, scaleY);
  addTo(parent, s);
  return s;
}

eng::Sprite* createSprite(eng::Node* parent, const std::string& file, float scaleX, float scaleY,
                          float x, float y, int zOrder, int tag, const std::string& name) {
  eng::Sprite* s = file.empty() ? eng::Sprite::create() : eng::Sprite::create(file);
  if (!s) return nullptr;
  s->setPosition(x, y);
  s->setScale(scaleX, scaleY);
  // A zero order or a tag of zero or less means "leave the engine's value", so neither can be set
  // explicitly through this call.
  if (zOrder != 0) s->setLocalZOrder(zOrder);
  if (tag > 0) s->setTag(tag);
  s->setName(name.empty() ? file : name);
  // Attached last, so the parent receives the sprite with its order, tag and name already in
  // place.
  addTo(parent, s);
  return s;
}

void setSpriteValues(eng::Node* node, float x, float y, float scaleX, float scaleY, int zOrder,
                     int tag, const std::string& name) {
  if (!node) return;
  node->setPosition(x, y);
  node->setScale(scaleX, scaleY);
  if (zOrder != 0) node->setLocalZOrder(zOrder);
  if (tag > 0) node->setTag(tag);
  // An empty name keeps the present one; createSprite would fall back to the file name.
  if (!name.empty()) node->setName(name);
}

eng::Label* createLabel(eng::Node* parent, const std::string& fontFile, float fontSize,
                        const std::string& text, eng::Vec2 position) {
  if (fontFile.empty()) return nullptr;
  eng::Label* l = eng::Label::createWithTTF(text, fontFile, fontSize);
  if (!l) return nullptr;
  l->setPosition(position);
  l->setScale(1);
  addTo(parent, l);
  return l;
}

eng::Label* createLabelWithDimension(eng::Node* parent, const std::string& fontFile, float fontSize,
                                     const std::string& text, eng::Size size, int hAlign,
                                     int vAlign, eng::Vec2 position) {
  // The label is already attached to the parent when it comes back; the box and alignment are
  // applied afterwards.
  eng::Label* l = createLabel(parent, fontFile, fontSize, text, position);
  if (!l) return nullptr;
  l->setDimensions(size.width, size.height);
  l->setOverflow(eng::Overflow::Shrink);
  l->setAlignment(hAlignFor(hAlign), vAlignFor(vAlign));
  return l;
}

eng::Label* createLabelWithRect(eng::Node* parent, const std::string& fontFile, float fontSize,
                                const std::string& text, eng::Vec2 position, bool showBox) {
  eng::Label* l = createLabel(parent, fontFile, fontSize, text, position);
  if (!l) return nullptr;
  // The box is two font sizes wide and one high: size 30 gives 60 by 30. Longer text is shrunk to
  // fit.
  l->setDimensions(2 * fontSize, fontSize);
  l->setOverflow(eng::Overflow::Shrink);
  l->setAlignment(eng::TextHAlign::Center, eng::TextVAlign::Center);
  if (showBox) {
    // The outline is a child of the label, so it moves and scales with it.
    if (eng::DrawNode* d = addDrawNode(l))
      d->drawRect({0, 0}, {2 * fontSize, fontSize}, eng::Color4F{0, 1, 0, 1});
  }
  return l;
}

void ActionLable(eng::Node* parent, const std::string& fontFile, float fontSize,
                 const std::string& text, eng::Vec2 from, eng::Vec2 to, eng::Color3B colour) {
  eng::Label* l = createLabel(parent, fontFile, fontSize, text, from);
  if (!l) return;
  l->setTextColor(eng::Color4B(colour));
  // Speed is fixed at 1000 units per second, so the time follows from the distance: from (0, 0) to
  // (300, 400) is 500 units, or 0.5 seconds.
  float seconds = from.distance(to) / 1000.f;
  // An infinite or NaN coordinate would give a duration that never ends properly; with 0 the label
  // goes straight to its target.
  if (!std::isfinite(seconds)) seconds = 0;
  // The label removes itself on arrival, which is why no pointer is returned to the caller.
  l->runAction(
      eng::Sequence::create({eng::MoveTo::create(seconds, to), eng::RemoveSelf::create()}));
}

eng::ProgressTimer* createBarPT(eng::Node* parent, const std::string& file, int direction,
                                float percent, float scale, eng::Vec2 position) {
  eng::Sprite* s = eng::Sprite::create(file);
  if (!s) return nullptr;
  eng::ProgressTimer* pt = eng::ProgressTimer::create(s);
  if (!pt) return nullptr;
  pt->setType(eng::ProgressType::Bar);
  // Keeps the index inside the table; for other codes neither property is set.
  if (direction >= 0 && direction < static_cast<int>(std::size(kBarDirections))) {
    pt->setBarChangeRate(kBarDirections[direction].rate);
    pt->setMidpoint(kBarDirections[direction].midpoint);
  }
  pt->setPercentage(percent);
  pt->setScale(scale);
  pt->setPosition(position);
  addTo(parent, pt);
  return pt;
}

eng::ProgressTimer* createCirclePT(eng::Node* parent, const std::string& file, bool clockwise,
                                   float percent, float scale, eng::Vec2 position) {
  eng::Sprite* s = eng::Sprite::create(file);
  if (!s) return nullptr;
  eng::ProgressTimer* pt = eng::ProgressTimer::create(s);
  if (!pt) return nullptr;
  pt->setType(eng::ProgressType::Radial);
  pt->setMidpoint({0.5f, 0.5f});
  pt->setReverseDirection(!clockwise);
  pt->setPercentage(percent);
  pt->setScale(scale);
  pt->setPosition(position);
  addTo(parent, pt);
  return pt;
}

void makeRect(eng::Node* node) {
  if (!node) return;
  // The size is read once, so the outline does not follow a later change of content size.
  eng::Size s = node->getContentSize();
  if (eng::DrawNode* d = addDrawNode(node))
    d->drawRect({0, 0}, {s.width, s.height}, eng::Color4F{0, 0, 1, 1});
}

void makeRect(eng::Node* node, eng::Rect rect) {
  if (eng::DrawNode* d = addDrawNode(node))
    d->drawRect(rect.origin, {rect.maxX(), rect.maxY()}, eng::Color4F{1, 0, 0, 1});
}

void makeSolidRect(eng::Node* node, eng::Rect rect) {
  makeSolidRect(node, rect, eng::Color4F{0, 0, 0, 1});
}

void makeSolidRect(eng::Node* node, eng::Rect rect, eng::Color4F colour) {
  if (eng::DrawNode* d = addDrawNode(node))
    d->drawSolidRect(rect.origin, {rect.maxX(), rect.maxY()}, colour);
}

void setNodeAnchorPoint(eng::Node* node, int anchor) {
  // Sets the anchor alone; the position is not adjusted to make up for the change.
  if (node) node->setAnchorPoint(anchorPointFor(anchor));
}

void setNodeAnchorPoint(eng::Node* node, int anchor, bool) { setNodeAnchorPoint(node, anchor); }

void setNodeAnchorPoint(eng::Node* node, eng::Vec2 point) {
  if (node) node->setAnchorPoint(point);
}

void setNodeAnchorPoint(eng::Node* node, eng::Vec2 point, bool) { setNodeAnchorPoint(node, point); }

void KeepNodePositionForAncherPoint(eng::Node*) {}

// An empty second size (a corrupt picture gives an empty sprite) would make the factor
// infinite or NaN and poison every transform below it; 1 leaves the node as it is.
float getScaleFacter(eng::Size a, eng::Size b) {
  if (b.width == 0 || b.height == 0) return 1;
  // The smaller ratio lets b fit on both axes: a of 100 by 50 and b of 200 by 200 give min(0.5,
  // 0.25) = 0.25.
  return std::min(a.width / b.width, a.height / b.height);
}

float getScaleFacter(float a, float b) {
  if (b == 0) return 1;
  return a / b;
}

eng::Rect rectBounds(eng::Node* node, float width, float height) {
  if (!node) return {};
  eng::Vec2 p = node->getPosition();
  // Centres the rectangle on the node's position whatever its anchor: position (100, 50) with 40
  // by 20 gives the origin (80, 40).
  return {p.x - width / 2, p.y - height / 2, width, height};
}

bool BoBx(eng::Node* node, eng::Vec2 point) {
  return node && node->getBoundingBox().containsPoint(point);
}

bool BoBxWithRnActionZro(eng::Node* node, eng::Vec2 point) {
  // Counts a hit only while the node is at rest, so a node with an endless action is never hit.
  return BoBx(node, point) && node->getNumberOfRunningActions() == 0;
}

bool BoBxWithNodeValue(eng::Node* node, eng::Vec2 point, int code, float v) {
  return BoBx(node, point) && CheckNodeValue(node, code, v);
}

bool CheckNodeValue(eng::Node* node, int code, float v) {
  if (!node) return false;
  // Compared on the scale 0 to 255, so half opacity is about 127 and not 0.5.
  const float opacity = node->getOpacity();
  const int tag = node->getTag();
  // Tags are compared as ints, so v = 4.7 matches tag 4.
  const int tv = toTag(v);
  const float scale = node->getScale();
  switch (code) {
    case kOpacityEq:
      return opacity == v;
    case kOpacityNe:
      return opacity != v;
    case kOpacityLt:
      return opacity < v;
    case kOpacityGt:
      return opacity > v;
    case kTagEq:
      return tag == tv;
    case kTagNe:
      return tag != tv;
    case kTagLt:
      return tag < tv;
    case kTagGt:
      return tag > tv;
    // Exact float comparison with no tolerance; a scale that is merely close to v counts as
    // different.
    case kScaleEq:
      return scale == v;
    case kScaleNe:
      return scale != v;
    case kScaleLt:
      return scale < v;
    case kScaleGt:
      return scale > v;
    // The codes for comparing two nodes, 50 to 52, also end here and give false.
    default:
      return false;
  }
}

bool CheckNodeValue(eng::Node* a, eng::Node* b, int code) {
  if (!a || !b) return false;
  switch (code) {
    case kSameOpacity:
      return a->getOpacity() == b->getOpacity();
    case kSameTag:
      return a->getTag() == b->getTag();
    case kSameScale:
      return a->getScale() == b->getScale();
    // The single-node codes 0 to 11 are not understood by this overload and give false.
    default:
      return false;
  }
}

bool IntersectTwoNode(eng::Node* a, eng::Node* b) {
  // Each box is in the coordinates of its node's own parent, so the result has meaning only when
  // both share that space.
  return a && b && a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

bool IntersectTwoNodeCompare(eng::Node* a, eng::Node* b, int code) {
  if (!IntersectTwoNode(a, b)) return false;
  if (code == kSameOpacity || code == kSameTag || code == kSameScale)
    return CheckNodeValue(a, b, code);
  // Any other code asks for the overlap alone. Passing it on to CheckNodeValue would turn the
  // answer into false.
  return true;
}

namespace {

// start is used once. After the first leg the cloud goes between first and second, and every leg
// takes the same time whatever its length: cloud 1 covers 1338 units in its first 42 seconds and
// 1536 in each later leg.
struct CloudDrift {
  eng::Vec2 start, first, second;
  float seconds;  // per leg
};
constexpr CloudDrift kCloudDrifts[] = {
    {{570, 1147}, {-768, 1147}, {768, 1147}, 42},
    {{163, 1068}, {1768, 1068}, {65, 1068}, 40},
};

}  // namespace

void createDriftingClouds(eng::Node* parent, eng::Sprite* clouds[3]) {
  for (int i = 1; i <= 2; ++i) {
    // i counts from 1 for the file name and the caller's array, while the table counts from 0.
    const CloudDrift& d = kCloudDrifts[i - 1];
    eng::Sprite* c = createSprite(parent, "BPC_Clouds" + std::to_string(i) + ".png", 1, 1, d.start);
    // Both moves have fixed end points, so no error adds up over the repeats.
    c->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveTo::create(d.seconds, d.first), eng::MoveTo::create(d.seconds, d.second)})));
    clouds[i] = c;
  }
}
