// DrawNode: segments (round caps; a zero-length segment is a dot), dots, rect outlines,
// filled rects and polygons, in the node's own coordinates. Finished primitives are baked
// into an off-screen picture so the cost per frame does not grow with how much has been drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/node.h"
#include "engine/renderer.h"

namespace eng {

class DrawNode : public Node {
 public:
  static DrawNode* create();
  bool init() override;
  ~DrawNode() override;

  // radius in node units; a segment whose ends meet is a dot of that radius.
  void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
  void drawDot(const Vec2& pos, float radius, const Color4F& color);
  void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);  // outline
  void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
  // Any simple polygon (convex or not); borderWidth in node units, 0 = no border.
  void drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth,
                   const Color4F& border);
  void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);  // 1 unit wide
  void clear();
  size_t primitiveCount() const { return count_; }  // everything drawn since clear()
  // Primitives still drawn one by one each frame (the rest are in the baked picture).
  size_t unbakedCount() const;

  void draw(Renderer& renderer, const VisitState& self) override;
  const char* typeName() const override { return "DrawNode"; }

  // Above this many unbaked primitives the next draw bakes them.
  static constexpr size_t kBakeThreshold = 32;

  enum class Kind : uint8_t { Capsule, Line, Quad, Polygon };
  struct Shape {
    Kind kind;
    Vec2 a, b;                      // ends (capsule, line) or corners (quad)
    float radius = 0;               // capsule radius, line half width, polygon border width
    Color4B color;                  // fill
    Color4B border;                 // polygon border
    uint32_t first = 0, count = 0;  // polygon points in points_
  };

 private:
  void add(const Shape& s);
  // Triangles of one primitive in node units; circles are as fine as pixelsPerUnit needs.
  void tessellate(const Shape& s, std::vector<Vertex>& v, std::vector<int>& idx,
                  float pixelsPerUnit) const;
  void bakePending(float pixelsPerUnit);
  std::vector<Shape> shapes_;  // every primitive since clear(), for re-baking
  std::vector<Vec2> points_;   // polygon corners
  size_t baked_ = 0;           // shapes_[0, baked_) are in the baked picture
  std::vector<Vertex> verts_;  // scratch
  std::vector<int> indices_;
  size_t count_ = 0;
  struct Bake;
  Bake* bake_ = nullptr;
};

}  // namespace eng
