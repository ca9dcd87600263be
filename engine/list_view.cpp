/*
 * Keeps an ordered list of retained items and positions them inside the scroll view's inner
 * container. Every change to items, margin or padding ends in doLayout(), which drops items that
 * left the container, sizes the container to the stack and then moves each item. Scrolling to the
 * bottom restacks first, because an item may have changed size since the last layout.
 */
#include "engine/list_view.h"

#include <algorithm>

namespace eng {

ListView* ListView::create() { return createAutoreleased<ListView>(); }

bool ListView::init() { return ScrollView::init(); }

ListView::~ListView() {
  for (Node* n : items_) n->release();
}

void ListView::pushBackCustomItem(Node* item) {
  if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
  // Retained before it leaves its old parent, so that removal cannot destroy it.
  item->retain();
  items_.push_back(item);
  if (item->getParent() != getInnerContainer()) {
    item->removeFromParentAndCleanup(false);
    addChild(item);
  }
  doLayout();
}

void ListView::removeAllItems() {
  // The list is emptied before items are detached, so code reached from the removal sees no stale
  // entries.
  std::vector<Node*> items;
  items.swap(items_);
  for (Node* n : items) {
    if (n->getParent() == getInnerContainer()) n->removeFromParent();
    n->release();
  }
  doLayout();
}

void ListView::setItemsMargin(float m) {
  margin_ = m;
  doLayout();
}

void ListView::setPadding(float left, float top, float right, float bottom) {
  padL_ = left;
  padT_ = top;
  padR_ = right;
  padB_ = bottom;
  doLayout();
}

void ListView::doLayout() {
  Node* inner = getInnerContainer();
  std::erase_if(items_, [inner](Node* n) {
    if (n->getParent() == inner) return false;
    n->release();
    return true;
  });
  float total = padT_ + padB_;
  for (Node* n : items_) total += n->getBoundingBox().size.height;
  // Margins go only between items: three items 30 high with margin 5 and padding 10 give 20 + 90 +
  // 10 = 120.
  if (items_.size() > 1) total += margin_ * float(items_.size() - 1);
  setInnerContainerSize(Size(getContentSize().width, total));
  // Top down from the top padding; each item moves so its box's top-left corner lands on the
  // cursor, whatever its anchor, scale or mirroring.
  float cursor = getInnerContainerSize().height - padT_;
  for (Node* n : items_) {
    const Rect box = n->getBoundingBox();
    n->setPosition(n->getPosition() + Vec2(padL_ - box.minX(), cursor - box.maxY()));
    cursor -= box.size.height + margin_;
  }
}

void ListView::scrollToBottom(float seconds, bool attenuated) {
  doLayout();
  ScrollView::scrollToBottom(seconds, attenuated);
}

void ListView::jumpToBottom() {
  doLayout();
  ScrollView::jumpToBottom();
}

}  // namespace eng
