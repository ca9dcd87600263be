// Button, scroll view and list view driven by touches through the headless harness
// (540 x 960 window, 1 engine unit = 1 pixel).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/list_view.h"
#include "engine/scroll_view.h"
#include "engine/texture.h"
#include "tests/harness/harness.h"

using namespace eng;

namespace {

// Window of the scroll view: x 100..400, y 100..500; its container is 1200 high.
constexpr float kViewX = 100, kViewY = 100, kViewW = 300, kViewH = 400, kInnerH = 1200;

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TextureCache::instance().setPlaceholderSizeLookup([](const std::string& f, Size& s) {
      static const std::map<std::string, Size> sizes = {{"w_button.png", Size(100, 80)},
                                                        {"w_button_on.png", Size(100, 80)},
                                                        {"w_probe.png", Size(300, 300)}};
      auto it = sizes.find(f);
      if (it == sizes.end()) return false;
      s = it->second;
      return true;
    });
    scene = Scene::create();
    session.run(scene);
    scroll = ScrollView::create();
    scroll->setContentSize(Size(kViewW, kViewH));
    scroll->setInnerContainerSize(Size(kViewW, kInnerH));
    scroll->setPosition(kViewX, kViewY);
    scene->addChild(scroll);
    session.frames(1);  // the per-frame update's first call takes no time
  }
  void TearDown() override { TextureCache::instance().setPlaceholderSizeLookup(nullptr); }

  // A button in the container whose centre shows at world (x, y) while scrolled to the top.
  Button* addButton(float x, float y, std::vector<ButtonEvent>* log) {
    Button* b = Button::create("w_button.png", "w_button_on.png");
    b->setPosition(x - kViewX, y - kViewY + (kInnerH - kViewH));
    b->addTouchEventListener([log](Button*, ButtonEvent e) { log->push_back(e); });
    scroll->addChild(b);
    return b;
  }
  float innerY() const { return scroll->getInnerContainer()->getPositionY(); }

  harness::Session session;
  Scene* scene = nullptr;
  ScrollView* scroll = nullptr;
};

using E = ButtonEvent;

TEST_F(WidgetsTest, TapEndsInsideWithPressedPictureAndZoom) {
  std::vector<E> log;
  Button* b = addButton(250, 300, &log);
  session.down(Vec2(250, 300));
  session.frames(1);
  EXPECT_EQ(log, (std::vector<E>{E::Began}));
  EXPECT_TRUE(b->isHighlighted());
  EXPECT_EQ(b->getFileName(), "w_button_on.png");
  EXPECT_FLOAT_EQ(b->getScale(), Button::kPressedZoom);
  session.up(Vec2(250, 300));
  session.frames(1);
  EXPECT_EQ(log, (std::vector<E>{E::Began, E::Ended}));
  EXPECT_FALSE(b->isHighlighted());
  EXPECT_EQ(b->getFileName(), "w_button.png");
  EXPECT_EQ(b->getScale(), 1.0f);
  EXPECT_EQ(innerY(), kViewH - kInnerH) << "a tap does not scroll";

  // Without zoom the scale stays; a small wobble is still a tap.
  log.clear();
  b->setPressedActionEnabled(false);
  session.down(Vec2(250, 300));
  session.frames(1);
  EXPECT_EQ(b->getScale(), 1.0f);
  session.move(Vec2(256, 306));
  session.frames(1);
  session.up(Vec2(256, 306));
  session.frames(1);
  EXPECT_EQ(log, (std::vector<E>{E::Began, E::Moved, E::Ended}));
  EXPECT_EQ(innerY(), kViewH - kInnerH);
}

TEST_F(WidgetsTest, DragFromAButtonCancelsItAndScrolls) {
  std::vector<E> log;
  Button* b = addButton(250, 300, &log);
  session.drag(Vec2(250, 300), Vec2(250, 400), 0.5);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), E::Began);
  EXPECT_EQ(log.back(), E::Canceled);
  EXPECT_EQ(std::count(log.begin(), log.end(), E::Ended), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), E::Canceled), 1);
  EXPECT_FALSE(b->isHighlighted());
  EXPECT_EQ(b->getScale(), 1.0f);
  // The content followed the finger from where it went down.
  EXPECT_FLOAT_EQ(innerY(), kViewH - kInnerH + 100);
  EXPECT_GT(scroll->getScrolledPercentVertical(), 0);

  // Up to the threshold it stays a press; past it, it scrolls.
  struct Case {
    float dy;
    bool cancels;
  };
  const Case cases[] = {{ScrollView::kDragThreshold, false},
                        {ScrollView::kDragThreshold + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    scroll->jumpToTop();
    log.clear();
    session.down(Vec2(250, 300));
    session.frames(1);
    session.move(Vec2(250, 300 + c.dy));
    session.frames(1);
    EXPECT_EQ(innerY() != kViewH - kInnerH, c.cancels);
    session.up(Vec2(250, 300 + c.dy));
    session.frames(1);
    EXPECT_EQ(log.back(), c.cancels ? E::Canceled : E::Ended);
  }
}

TEST_F(WidgetsTest, ReleasedOutsideIsCancelled) {
  std::vector<E> log;
  Button* b = Button::create("w_button.png");
  b->setPosition(270, 800);
  b->addTouchEventListener([&](Button*, E e) { log.push_back(e); });
  scene->addChild(b);
  session.drag(Vec2(270, 800), Vec2(270, 900), 0.2);
  EXPECT_EQ(log.front(), E::Began);
  EXPECT_EQ(log.back(), E::Canceled);
  EXPECT_EQ(std::count(log.begin(), log.end(), E::Ended), 0);
  // The box includes its edges.
  log.clear();
  session.tap(Vec2(270 + 50, 800 - 40));
  EXPECT_EQ(log, (std::vector<E>{E::Began, E::Ended}));
}

TEST_F(WidgetsTest, HiddenClippedOrShrunkWidgetsGetNoTouch) {
  std::vector<E> log;
  addButton(250, 300, &log);
  // Shows at world y 80, below the window (y 100..500): part of its box is inside.
  addButton(250, 80, &log);
  Node* holder = Node::create();
  scene->addChild(holder);
  Button* loose = Button::create("w_button.png");
  loose->setPosition(270, 800);
  loose->addTouchEventListener([&](Button*, E e) { log.push_back(e); });
  holder->addChild(loose);

  struct Case {
    const char* name;
    Vec2 at;
    std::function<void()> setUp, undo;
  };
  const Case cases[] = {
      {"outside the window", Vec2(250, 70), [] {}, [] {}},
      {"invisible scroll view", Vec2(250, 300), [&] { scroll->setVisible(false); },
       [&] { scroll->setVisible(true); }},
      {"scroll view at scale 0", Vec2(250, 300), [&] { scroll->setScale(0); },
       [&] { scroll->setScale(1); }},
      {"disabled button", Vec2(270, 800), [&] { loose->setEnabled(false); },
       [&] { loose->setEnabled(true); }},
      {"invisible ancestor", Vec2(270, 800), [&] { holder->setVisible(false); },
       [&] { holder->setVisible(true); }},
      {"ancestor at scale 0", Vec2(270, 800), [&] { holder->setScale(0); },
       [&] { holder->setScale(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    session.tap(c.at);
    EXPECT_TRUE(log.empty());
    c.undo();
    session.tap(c.at);
    if (std::string(c.name) == "outside the window") {
      EXPECT_TRUE(log.empty());
    } else {
      EXPECT_EQ(log, (std::vector<E>{E::Began, E::Ended}));
    }
    log.clear();
  }
  // Scrolled into the window, the lower button answers.
  // 220 of the 800 scrollable units down: it shows at 300, the upper one above the window.
  scroll->scrollToPercentVertical(27.5f, 0.2f, false);
  session.frames(12);
  EXPECT_FLOAT_EQ(innerY(), -580);
  session.tap(Vec2(250, 300));
  EXPECT_EQ(log, (std::vector<E>{E::Began, E::Ended}));
}

TEST_F(WidgetsTest, PercentJumpsAndTimedScrolls) {
  EXPECT_EQ(innerY(), kViewH - kInnerH) << "starts at the top";
  EXPECT_EQ(scroll->getScrolledPercentVertical(), 0);
  struct Case {
    float percent, y;
  };
  const Case cases[] = {{0, -800}, {100, 0}, {50, -400}, {25, -600}, {-5, -800}, {130, 0}};
  for (const Case& c : cases) {
    scroll->jumpToPercentVertical(c.percent);
    EXPECT_FLOAT_EQ(innerY(), c.y) << c.percent;
    EXPECT_FLOAT_EQ(scroll->getScrolledPercentVertical(), std::clamp(c.percent, 0.f, 100.f));
  }

  scroll->jumpToTop();
  scroll->scrollToPercentVertical(100, 1, false);
  EXPECT_TRUE(scroll->isScrolling());
  session.frames(30);
  EXPECT_NEAR(innerY(), -400, 1e-3);
  session.frames(29);
  EXPECT_LT(innerY(), 0);
  session.frames(1);
  EXPECT_EQ(innerY(), 0.0f);
  EXPECT_FALSE(scroll->isScrolling());

  // Attenuated: ahead of the straight line halfway, the same end.
  scroll->scrollToTop(1, true);
  session.frames(30);
  EXPECT_LT(innerY(), -400 - 200);
  session.frames(30);
  EXPECT_EQ(innerY(), -800.0f);

  // A larger window keeps what shows at the top; the container never gets smaller than it.
  scroll->setContentSize(Size(kViewW, 1500));
  EXPECT_EQ(scroll->getInnerContainerSize(), Size(kViewW, 1500));
  EXPECT_EQ(innerY(), 0.0f);
  EXPECT_EQ(scroll->getScrolledPercentVertical(), 0);
}

TEST_F(WidgetsTest, DragsClampOrBounceBack) {
  // Drag down from the top: without bounce the content stays put.
  session.drag(Vec2(150, 450), Vec2(150, 350), 0.3);
  EXPECT_EQ(innerY(), kViewH - kInnerH);
  // With bounce it follows half-way beyond the end and comes back after the release.
  scroll->setBounceEnabled(true);
  session.drag(Vec2(150, 450), Vec2(150, 350), 0.3);
  EXPECT_FLOAT_EQ(innerY(), kViewH - kInnerH - 50);
  session.frames(17);
  EXPECT_LT(innerY(), kViewH - kInnerH);
  session.frames(1);
  EXPECT_EQ(innerY(), kViewH - kInnerH);
  // A disabled scroll view does not move.
  scroll->setEnabled(false);
  session.drag(Vec2(150, 200), Vec2(150, 400), 0.3);
  EXPECT_EQ(innerY(), kViewH - kInnerH);
}

TEST_F(WidgetsTest, ClipsItsContentToTheWindow) {
  auto* probe = Sprite::create("w_probe.png");  // 300 x 300 placeholder
  probe->setAnchorPoint(Vec2(0, 0));
  probe->setPosition(0, kInnerH - kViewH - 50);  // shows at world y 50..350
  scroll->addChild(probe);
  session.frames(1);
  // Pixel rows count from the top of the 960 high window.
  const int inside = 960 - 200, outside = 960 - 75;
  EXPECT_NE(session.pixel(200, inside) & 0xffffff00u, 0u);
  EXPECT_EQ(session.pixel(200, outside) & 0xffffff00u, 0u);
  scroll->setClippingEnabled(false);
  EXPECT_NE(session.pixel(200, outside) & 0xffffff00u, 0u);
}

TEST_F(WidgetsTest, RemovingAllChildrenEmptiesTheContainer) {
  std::vector<E> log;
  addButton(250, 300, &log);
  scroll->removeAllChildren();
  EXPECT_EQ(scroll->getInnerContainer()->getChildrenCount(), 0u);
  EXPECT_EQ(scroll->getInnerContainer()->getParent(), scroll);
  session.tap(Vec2(250, 300));
  EXPECT_TRUE(log.empty());
}

class ListViewTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    list = ListView::create();
    list->setContentSize(Size(200, 300));
    list->setPosition(300, 500);
    list->setPadding(5, 10, 0, 20);
    list->setItemsMargin(15);
    scene->addChild(list);
    session.frames(1);
  }
  Node* item(float w, float h, Vec2 anchor = Vec2(0.5f, 0.5f)) {
    Node* n = Node::create();
    n->setContentSize(Size(w, h));
    n->setAnchorPoint(anchor);
    return n;
  }
  float listInnerY() const { return list->getInnerContainer()->getPositionY(); }
  ListView* list = nullptr;
};

TEST_F(ListViewTest, PushBackStacksTopDownAndScrollsToBottom) {
  Node* a = item(50, 100);
  Node* b = item(80, 100, Vec2(0, 1));
  Node* c = item(60, 100);
  c->setScaleX(-1);  // mirrored: its box still starts at the left padding
  for (Node* n : {a, b, c}) list->pushBackCustomItem(n);
  // 10 + 3 x 100 + 2 x 15 + 20.
  EXPECT_EQ(list->getInnerContainerSize(), Size(200, 360));
  struct Row {
    Node* n;
    float top;
  };
  for (const Row& r : {Row{a, 350}, Row{b, 235}, Row{c, 120}}) {
    const Rect box = r.n->getBoundingBox();
    EXPECT_FLOAT_EQ(box.maxY(), r.top);
    EXPECT_FLOAT_EQ(box.minX(), 5);
  }
  EXPECT_FLOAT_EQ(listInnerY(), 300 - 360) << "shows the top";

  list->jumpToBottom();
  EXPECT_EQ(listInnerY(), 0.0f);
  EXPECT_EQ(list->getScrolledPercentVertical(), 100);

  // A zero-size container (a reply row) takes no height but the margin.
  Node* empty = item(0, 0);
  list->pushBackCustomItem(empty);
  list->pushBackCustomItem(item(40, 40));
  EXPECT_EQ(list->getInnerContainerSize(), Size(200, 360 + 15 + 15 + 40));
  EXPECT_FLOAT_EQ(empty->getPositionY(), 430 - 10 - 300 - 45);
  EXPECT_LT(list->getScrolledPercentVertical(), 100) << "growing keeps what shows at the top";
  list->scrollToBottom(0.5f, false);
  session.frames(30);
  EXPECT_EQ(listInnerY(), 0.0f);
  EXPECT_EQ(list->getItems().size(), 5u);

  // An item removed from outside is dropped at the next layout, not left dangling.
  const long before = harness::liveNodes();
  b->removeFromParent();
  list->doLayout();
  EXPECT_EQ(list->getItems().size(), 4u);
  EXPECT_EQ(harness::liveNodes(), before - 1);
  EXPECT_EQ(list->getInnerContainerSize(), Size(200, 315));

  list->removeAllItems();
  EXPECT_TRUE(list->getItems().empty());
  EXPECT_EQ(list->getInnerContainer()->getChildrenCount(), 0u);
  EXPECT_EQ(list->getInnerContainerSize(), Size(200, 300));
}

}  // namespace
