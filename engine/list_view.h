// ListView widget: a vertical scroll view that stacks its items top down with padding.
#pragma once

#include "engine/scroll_view.h"

namespace eng {

class ListView : public ScrollView {
 public:
  static ListView* create();
  bool init() override;
  ~ListView() override;
  // Items stack top down from the top padding, left edges at the left padding, with the
  // margin between them; each item's bounding box decides its height.
  void pushBackCustomItem(Node* item);
  void removeAllItems();
  void setItemsMargin(float m);
  void setPadding(float left, float top, float right, float bottom);
  void scrollToBottom(float seconds, bool attenuated);
  void jumpToBottom();
  void doLayout();  // restacks the items (called after every change)
  const std::vector<Node*>& getItems() const { return items_; }
  const char* typeName() const override { return "ListView"; }

 private:
  std::vector<Node*> items_;  // retained; items removed from outside are dropped on layout
  float margin_ = 0, padL_ = 0, padT_ = 0, padR_ = 0, padB_ = 0;
};

}  // namespace eng
