// ClippingNode: its children show only where the stencil's alpha is strictly above the
// threshold. The stencil is not drawn; changing its picture changes the mask. Works inside
// a render target too. The mask is kept while the stencil does not change, and the composed
// result while nothing under the node changes.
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

  // Retained, not a child; placed in this node's coordinates. Without a visible stencil
  // nothing shows (everything shows when inverted).
  void setStencil(Node* stencil);
  Node* getStencil() const { return stencil_; }
  // 0..1. A content pixel shows where the stencil's alpha is strictly above it; 1 (the
  // default) turns the alpha test off: the mask is wherever the stencil draws at all.
  void setAlphaThreshold(float t);
  float getAlphaThreshold() const { return threshold_; }
  void setInverted(bool inv);  // shows the children outside the mask instead
  bool isInverted() const { return inverted_; }

  void onEnter() override;
  void onExit() override;
  void cleanup() override;
  void visit(Renderer& renderer, const VisitState& parent) override;
  const char* typeName() const override { return "ClippingNode"; }

  // How often the mask and the composed picture were rebuilt (tests, benchmarks).
  int maskBuilds() const;
  int composeBuilds() const;

 private:
  Node* stencil_ = nullptr;
  float threshold_ = 1;
  bool inverted_ = false;
  struct Cache;
  Cache* cache_ = nullptr;
};

}  // namespace eng
