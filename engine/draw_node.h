// DrawNode: segments (round caps; a zero-length segment is a dot), dots, rect outlines,
// filled rects and polygons, in the node's own coordinates. Finished primitives are baked
// so the cost per frame does not grow with how much has been drawn.
#pragma once

#include <vector>

#include "engine/node.h"
#include "engine/renderer.h"

namespace eng {

class DrawNode : public Node {
 public:
  static DrawNode* create();
  bool init() override;
  ~DrawNode() override;

  void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
  void drawDot(const Vec2& pos, float radius, const Color4F& color);
  void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);  // outline
  void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
  void drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth,
                   const Color4F& border);
  void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);  // 1 unit wide
  void clear();
  size_t primitiveCount() const { return count_; }  // everything drawn since clear()

  void draw(Renderer& renderer, const VisitState& self) override;
  const char* typeName() const override { return "DrawNode"; }

 private:
  void addTriangles(const std::vector<Vertex>& v, const std::vector<int>& idx);
  std::vector<Vertex> verts_;  // not yet baked
  std::vector<int> indices_;
  size_t count_ = 0;
  struct Bake;
  Bake* bake_ = nullptr;
};

}  // namespace eng
