// ClippingNode: its children show only where the stencil's alpha is strictly above the
// threshold. The stencil is not drawn; changing its picture changes the mask. Works inside
// a render target too. The composed result is cached while nothing under it changes.
#pragma once

#include "engine/node.h"

namespace eng {

class ClippingNode : public Node {
 public:
  static ClippingNode* create();
  static ClippingNode* create(Node* stencil);
  bool init() override;
  bool init(Node* stencil);
  ~ClippingNode() override;

  void setStencil(Node* stencil);  // retained; positioned in this node's coordinates
  Node* getStencil() const { return stencil_; }
  void setAlphaThreshold(float t);  // 0..1; default 1 (only fully opaque... see .cpp)
  float getAlphaThreshold() const { return threshold_; }
  void setInverted(bool inv);
  bool isInverted() const { return inverted_; }

  void onEnter() override;
  void onExit() override;
  void visit(Renderer& renderer, const VisitState& parent) override;
  const char* typeName() const override { return "ClippingNode"; }

 private:
  Node* stencil_ = nullptr;
  float threshold_ = 1;
  bool inverted_ = false;
  struct Cache;
  Cache* cache_ = nullptr;
};

}  // namespace eng
