// Scene graph core: boxes, draw order, lifetime, pictures, the texture cache and batching.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "tests/harness/harness.h"

using namespace eng;

namespace {

// Exercises the scene graph without a visible window. Trees are built in memory and checked
// through bounding boxes, coordinate conversions, draw logs, reference counts, warnings and
// pixels. CoreTest gives its tests a picture folder and a purged texture cache; RenderTest adds a
// software renderer that draws into a memory surface. Nodes come from create() already
// autoreleased, so a tree stays alive through the RefPtr on its root or through the running scene,
// and children stay alive through their parent. Tests that compare exact reference counts drain
// the pool first, because a pending pool reference would be counted too.
void expectRect(const Rect& got, const Rect& want, const std::string& what) {
  // An absolute tolerance: turned boxes go through sine and cosine, so a corner meant to be 0 can
  // come out as a tiny non-zero number.
  constexpr float eps = 1e-3f;
  EXPECT_NEAR(got.minX(), want.minX(), eps) << what;
  EXPECT_NEAR(got.minY(), want.minY(), eps) << what;
  EXPECT_NEAR(got.size.width, want.size.width, eps) << what;
  EXPECT_NEAR(got.size.height, want.size.height, eps) << what;
}

// A node that records when it is drawn.
class Probe : public Node {
 public:
  // The log is borrowed, not owned, so it has to outlive any visit that reaches the probe.
  static Probe* create(std::vector<std::string>* log, const std::string& name) {
    Probe* p = createAutoreleased<Probe>();
    p->log_ = log;
    p->setName(name);
    return p;
  }
  // Draws nothing. A visit calls this at the node's own turn among its children, so the order of
  // names in the log is the draw order.
  void draw(Renderer&, const VisitState&) override { log_->push_back(getName()); }

 private:
  std::vector<std::string>* log_ = nullptr;
};

// Writes a w x h PNG of one colour (RGBA bytes) and returns its path.
std::string writePng(const std::string& dir, const std::string& name, int w, int h, SDL_Color c) {
  // RGBA32 fixes the byte order in memory as R, G, B, A on any machine, whichever packed format
  // that maps to.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  // SDL_FillRect stores the value without blending, so a half transparent colour reaches the file
  // with its alpha and colour bytes as given.
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
  std::string path = dir + "/" + name;
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name is appended without a slash, so writablePath() has to end in one.
    dir_ = session_.writablePath() + "pics";
    std::filesystem::create_directories(dir_);
    FileUtils::instance().setResourceRoot(dir_);
    // FileUtils and TextureCache are shared by the whole process. Search paths, pictures or a size
    // lookup left by an earlier test would change which file a name finds and how large a
    // placeholder is.
    FileUtils::instance().setSearchPaths({});
    TextureCache::instance().purge();
    TextureCache::instance().setPlaceholderSizeLookup(nullptr);
    harness::clearWarnings();
  }
  // The lookup is cleared again on the way out because tests that don't use this fixture share the
  // same cache.
  void TearDown() override { TextureCache::instance().setPlaceholderSizeLookup(nullptr); }

  harness::Session session_;
  std::string dir_;
};

// --- geometry ---

TEST_F(CoreTest, BoundingBoxUnderTransforms) {
  // `want` is the lower left corner followed by the size, in the parent's coordinates. For "scaled
  // about the anchor" the size is 100 * 2 by 50 * 0.5, or 200 x 25, and centring that on (100,
  // 100) puts the corner at (0, 87.5).
  struct Case {
    const char* what;
    Vec2 pos, anchor;
    float sx, sy, rot;
    Rect want;
  };
  // Content is 100 x 50 in every case.
  const Case cases[] = {
      {"plain, anchor 0", {10, 20}, {0, 0}, 1, 1, 0, {10, 20, 100, 50}},
      {"centre anchor", {0, 0}, {0.5f, 0.5f}, 1, 1, 0, {-50, -25, 100, 50}},
      {"scaled about the anchor", {100, 100}, {0.5f, 0.5f}, 2, 0.5f, 0, {0, 87.5f, 200, 25}},
      {"quarter turn", {0, 0}, {0.5f, 0.5f}, 1, 1, 90, {-25, -50, 50, 100}},
      {"quarter turn, anchor 0 (clockwise)", {0, 0}, {0, 0}, 1, 1, 90, {0, -100, 50, 100}},
      {"half turn", {0, 0}, {0, 0}, 1, 1, 180, {-100, -50, 100, 50}},
      {"negative scale mirrors", {0, 0}, {0, 0}, -1, 1, 0, {-100, 0, 100, 50}},
      {"negative y scale mirrors", {0, 0}, {0, 0}, 1, -2, 0, {0, -100, 100, 100}},
      {"eighth turn",
       {0, 0},
       {0.5f, 0.5f},
       1,
       1,
       45,
       {-75 / std::sqrt(2.f), -75 / std::sqrt(2.f), 150 / std::sqrt(2.f), 150 / std::sqrt(2.f)}},
      {"turn of -270 is a quarter turn", {0, 0}, {0.5f, 0.5f}, 1, 1, -270, {-25, -50, 50, 100}},
  };
  for (const Case& c : cases) {
    // A new node per case keeps the scale and rotation of one row from leaking into the next.
    RefPtr<Node> n(Node::create());
    n->setContentSize(Size(100, 50));
    n->setAnchorPoint(c.anchor);
    n->setPosition(c.pos);
    n->setScale(c.sx, c.sy);
    n->setRotation(c.rot);
    // For the eighth turn the half extents are (50 + 25) * cos 45, which is 75 / sqrt(2) on both
    // axes, so the box becomes a square about 106 wide around the centre.
    expectRect(n->getBoundingBox(), c.want, c.what);
  }
}

TEST_F(CoreTest, BoxEdgesAreClosedAndScaleZeroHitsNothing) {
  RefPtr<Node> n(Node::create());
  n->setContentSize(Size(100, 50));
  n->setPosition(10, 20);
  // The default anchor of a plain node is its lower left corner, so the box runs from (10, 20) to
  // (110, 70).
  Rect box = n->getBoundingBox();
  for (Vec2 p : {Vec2(10, 20), Vec2(110, 70), Vec2(110, 20), Vec2(60, 70)})
    EXPECT_TRUE(box.containsPoint(p)) << p.x << "," << p.y;
  // The height 45 is well inside the box, so the result depends on the right edge at 110 alone.
  EXPECT_FALSE(box.containsPoint(Vec2(110.01f, 45)));
  // Touching boxes meet.
  EXPECT_TRUE(box.intersectsRect(Rect(110, 70, 5, 5)));

  // Either axis at 0 flattens it, even when rotated (a line has no inside).
  for (auto [sx, sy, rot] : {std::tuple{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 45.f}}) {
    n->setScale(sx, sy);
    n->setRotation(rot);
    Rect b = n->getBoundingBox();
    EXPECT_TRUE(b.isEmpty());
    EXPECT_FALSE(b.containsPoint(Vec2(10, 20)));
    // Closed edges would normally include the origin corner, so the empty box has to be ruled out
    // before the edges are compared.
    EXPECT_FALSE(b.containsPoint(b.origin));
    EXPECT_FALSE(b.intersectsRect(Rect(0, 0, 1000, 1000)));
  }
}

TEST_F(CoreTest, WorldConversionsRoundTripThroughNestedTransforms) {
  RefPtr<Node> root(Node::create());
  Node* mid = Node::create();
  Node* leaf = Node::create();
  root->addChild(mid);
  mid->addChild(leaf);
  mid->setPosition(100, 50);
  mid->setRotation(90);
  mid->setScale(2);
  leaf->setPosition(10, 0);
  // mid's x axis points down after a clockwise quarter turn, doubled.
  Vec2 w = leaf->convertToWorldSpace(Vec2(0, 0));
  // The leaf origin (10, 0) is scaled to (20, 0), turned clockwise to (0, -20) and moved by (100,
  // 50), giving (100, 30). Applying the position before the scale or the turn would give another
  // point.
  EXPECT_NEAR(w.x, 100, 1e-4);
  EXPECT_NEAR(w.y, 30, 1e-4);
  Vec2 back = leaf->convertToNodeSpace(w);
  EXPECT_NEAR(back.x, 0, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST_F(CoreTest, IgnoredAnchorPutsPositionAtTheCorner) {
  RefPtr<Layer> layer(Layer::create());
  layer->setContentSize(Size(200, 100));
  layer->setPosition(30, 40);
  expectRect(layer->getBoundingBox(), Rect(30, 40, 200, 100), "layer");
  // The anchor is still the pivot.
  layer->setRotation(180);
  // The pivot is the centre (130, 90), so a half turn maps the box onto itself. Turning about the
  // corner would have moved it to (-170, -60).
  expectRect(layer->getBoundingBox(), Rect(30, 40, 200, 100), "layer turned about its centre");
}

// --- order, names, tags ---

TEST_F(CoreTest, DrawOrderFollowsZThenArrival) {
  std::vector<std::string> log;
  RefPtr<Node> root(Probe::create(&log, "root"));
  root->addChild(Probe::create(&log, "a"), 1);
  root->addChild(Probe::create(&log, "b"), -1);
  root->addChild(Probe::create(&log, "c"), 0);
  root->addChild(Probe::create(&log, "d"), 1);
  root->addChild(Probe::create(&log, "e"), -5);
  // A null SDL renderer is enough here because Probe::draw never uses the renderer it is given.
  Renderer renderer(nullptr);
  root->visit(renderer, VisitState{});
  // Children below z 0 come before their parent and the rest after it. The z values are e -5, b
  // -1, c 0, then a and d at 1, where a was added first.
  EXPECT_EQ(log, (std::vector<std::string>{"e", "b", "root", "c", "a", "d"}));

  // A node given a new z goes last among its new equals; hidden ones are skipped.
  log.clear();
  root->getChildByName("c")->setLocalZOrder(1);
  root->getChildByName("b")->setVisible(false);
  root->visit(renderer, VisitState{});
  // c now shares z 1 with a and d but was changed last, so it follows both although it was added
  // before d.
  EXPECT_EQ(log, (std::vector<std::string>{"e", "root", "a", "d", "c"}));
}

TEST_F(CoreTest, NamesAndTagsFindChildren) {
  RefPtr<Node> root(Node::create());
  Node* a = Node::create();
  Node* b = Node::create();
  // The type of the third argument picks the overload: an int sets the tag and a string sets the
  // name.
  root->addChild(a, 0, 7);
  root->addChild(b, 0, "bee");
  EXPECT_EQ(root->getChildByTag(7), a);
  EXPECT_EQ(root->getChildByName("bee"), b);
  EXPECT_EQ(root->getChildByTag(8), nullptr);
  EXPECT_EQ(a->getName(), "");
  // An unnamed node is not found by the empty name.
  EXPECT_EQ(root->getChildByName(""), nullptr);
  root->removeChildByTag(7);
  root->removeChildByName("bee");
  EXPECT_EQ(root->getChildrenCount(), 0u);
}

// --- lifetime ---

TEST_F(CoreTest, ReleasedTreeFreesEveryNode) {
  // Counts are compared with a baseline because other nodes may already be alive when the test
  // starts.
  long baseline = harness::liveNodes();
  {
    RefPtr<Node> root(Node::create());
    for (int i = 0; i < 10; ++i) {
      Node* c = Node::create();
      root->addChild(c);
      for (int j = 0; j < 3; ++j) c->addChild(Sprite::create());
    }
    Node::create();  // made and never added: the pool frees it
    // The sum is the root, ten children and thirty sprites. The stray node is not part of it, so
    // the count relies on unretained pool objects being gone by then.
    EXPECT_EQ(harness::liveNodes(), baseline + 1 + 10 + 30);
  }
  // Leaving the block drops the one outside reference to the root, and the release has to travel
  // down through both levels of children.
  EXPECT_EQ(harness::liveNodes(), baseline);
}

TEST_F(CoreTest, ReplacedSceneFreesEverythingIncludingActionsAndTimers) {
  long baseline = harness::liveNodes();
  Scene* first = Scene::create();
  Node* holder = Node::create();
  first->addChild(holder);
  for (int i = 0; i < 20; ++i) {
    Sprite* s = Sprite::create();
    holder->addChild(s);
    // A repeating timer on each sprite gives the scheduler an entry per node, which must neither
    // keep the node alive nor stay behind after it.
    s->schedule([](float) {}, 0.1f, "tick");
  }
  session_.run(first);
  session_.frames(3);
  // Shows that the first scene really was alive, so the later drop in the count means something.
  EXPECT_GT(harness::liveNodes(), baseline);
  session_.run(Scene::create());
  session_.frames(2);
  EXPECT_EQ(harness::liveNodes(), baseline + 1);  // just the new scene
  EXPECT_EQ(Director::getInstance()->getScheduler()->timerCount(), 0u);
}

TEST_F(CoreTest, RemovingTwiceOrRemovingAStrangerDoesNothing) {
  RefPtr<Node> root(Node::create());
  RefPtr<Node> other(Node::create());
  Node* child = Node::create();
  root->addChild(child);
  // Without this reference the child could be freed by its removal, and the calls after it would
  // use a dead pointer.
  RefPtr<Node> keep(child);
  root->removeChild(child);
  root->removeChild(child);
  child->removeFromParent();
  other->removeChild(root.get());
  root->removeChild(nullptr);
  EXPECT_EQ(root->getChildrenCount(), 0u);
  EXPECT_EQ(child->getParent(), nullptr);
  // create() leaves one reference in the pool until it is drained, which would make the count
  // below 2.
  AutoreleasePool::instance().drain();
  EXPECT_EQ(child->getReferenceCount(), 1);  // only `keep` holds it
  // A node has one parent; adding it elsewhere while parented is refused.
  root->addChild(child);
  other->addChild(child);
  EXPECT_EQ(child->getParent(), root.get());
  // Cycles are refused.
  child->addChild(root.get());
  EXPECT_EQ(root->getParent(), nullptr);
}

// Removes a sibling (and itself) when it leaves the running scene.
class Remover : public Node {
 public:
  static Remover* create() { return createAutoreleased<Remover>(); }
  void onExit() override {
    Node::onExit();
    // The parent check skips a sibling that was already taken out, which happens when victims form
    // a ring.
    if (victim && victim->getParent()) victim->removeFromParent();
  }
  // A borrowed pointer: whoever sets it must keep the sibling alive until this node has left the
  // scene.
  Node* victim = nullptr;
};

TEST_F(CoreTest, SnapshotIterationSurvivesRemovalInCallbacks) {
  Scene* scene = Scene::create();
  std::vector<Node*> kids;
  for (int i = 0; i < 6; ++i) {
    Remover* r = Remover::create();
    scene->addChild(r);
    kids.push_back(r);
  }
  for (int i = 0; i < 6; ++i)
    static_cast<Remover*>(kids[size_t(i)])->victim = kids[size_t((i + 1) % 6)];
  // The scene has to be running, since the removals are chained through onExit.
  session_.run(scene);
  // Iterating a snapshot while removing the current and next child.
  for (auto& c : scene->getChildrenSnapshot()) {
    // The victims form a ring, 0 to 1 and so on up to 5 back to 0, so removing the first child can
    // empty the scene. The remaining steps then call removeFromParent on children without a
    // parent, which must do nothing.
    c->removeFromParent();
    EXPECT_EQ(c->getParent(), nullptr);
  }
  EXPECT_EQ(scene->getChildrenCount(), 0u);

  // removeAllChildren where each exit removes a sibling.
  std::vector<Remover*> more;
  for (int i = 0; i < 5; ++i) {
    more.push_back(Remover::create());
    scene->addChild(more.back());
  }
  // A step of two in a ring of five visits 0, 2, 4, 1, 3, so the chain reaches each child and
  // removes entries both ahead of and behind the one being handled.
  for (int i = 0; i < 5; ++i) more[size_t(i)]->victim = more[size_t((i + 2) % 5)];
  scene->removeAllChildren();
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  session_.frames(1);
}

TEST_F(CoreTest, EnterAndExitFollowTheRunningScene) {
  Scene* scene = Scene::create();
  Node* a = Node::create();
  scene->addChild(a);
  EXPECT_FALSE(a->isRunning());
  session_.run(scene);
  EXPECT_TRUE(a->isRunning());
  Node* b = Node::create();
  a->addChild(b);
  // Adding to a running parent enters the child at once, without waiting for a frame.
  EXPECT_TRUE(b->isRunning());
  // Keeps the node alive between its two parents and after the last removal, when its timer is
  // still looked up.
  RefPtr<Node> keep(a);
  a->schedule([](float) {}, 0.5f, "k");
  a->removeFromParentAndCleanup(false);
  EXPECT_FALSE(a->isRunning());
  EXPECT_FALSE(b->isRunning());
  EXPECT_TRUE(a->isScheduled("k"));  // kept: no cleanup asked
  scene->addChild(a);
  // Unlike the call above with false, the plain removal also cleans up, and that is what drops the
  // timer.
  a->removeFromParent();
  EXPECT_FALSE(a->isScheduled("k"));
}

TEST_F(CoreTest, OpacityAndColourCascadeOnlyWhereSwitchedOn) {
  RefPtr<Node> parent(Node::create());
  Node* child = Node::create();
  parent->addChild(child);
  parent->setOpacity(128);
  child->setOpacity(128);
  parent->setColor(Color3B{255, 0, 0});
  EXPECT_EQ(child->getDisplayedOpacity(), 128);
  EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
  // Switching the cascade on has to refresh the children immediately, because the parent's values
  // were set earlier and don't change again.
  parent->setCascadeOpacityEnabled(true);
  parent->setCascadeColorEnabled(true);
  // 128 * 128 / 255 is 64.25, stored as 64. For the colour, white times red gives red.
  EXPECT_EQ(child->getDisplayedOpacity(), 64);
  EXPECT_EQ(child->getDisplayedColor(), (Color3B{255, 0, 0}));
  EXPECT_EQ(child->getOpacity(), 128);  // own value unchanged
}

TEST_F(CoreTest, DirtyFlagsReachAncestors) {
  RefPtr<Node> root(Node::create());
  Node* a = Node::create();
  Node* b = Node::create();
  root->addChild(a);
  a->addChild(b);
  root->clearSubtreeDirty();
  EXPECT_FALSE(root->isSubtreeDirty());
  EXPECT_FALSE(b->isSubtreeDirty());
  b->setPosition(1, 1);
  // The mark climbs from b through a to the root, so a check of the root alone tells whether
  // something below it changed.
  EXPECT_TRUE(root->isSubtreeDirty());
  EXPECT_TRUE(a->isSubtreeDirty());
  root->clearSubtreeDirty();
  b->setPosition(1, 1);  // no change, no work
  EXPECT_FALSE(root->isSubtreeDirty());
}

// --- sprites and pictures ---

TEST_F(CoreTest, SpriteContentSizeFollowsThePicture) {
  writePng(dir_, "wide.png", 30, 20, {255, 0, 0, 255});
  writePng(dir_, "tall.png", 10, 40, {0, 255, 0, 255});
  RefPtr<Sprite> s(Sprite::create("wide.png"));
  EXPECT_EQ(s->getContentSize(), Size(30, 20));
  EXPECT_EQ(s->getFileName(), "wide.png");
  s->setPosition(100, 100);
  // A sprite is anchored at its centre, so the corner is (100 - 15, 100 - 10). With the tall
  // picture it becomes (100 - 5, 100 - 20): the position stays while the box follows the new size.
  expectRect(s->getBoundingBox(), Rect(85, 90, 30, 20), "wide");
  s->setTexture("tall.png");
  EXPECT_EQ(s->getContentSize(), Size(10, 40));
  expectRect(s->getBoundingBox(), Rect(95, 80, 10, 40), "tall");
  // The cast selects the Texture* overload; a bare nullptr could also convert to the file name
  // overload.
  s->setTexture(static_cast<Texture*>(nullptr));
  EXPECT_EQ(s->getContentSize(), Size(0, 0));
  EXPECT_EQ(s->getFileName(), "");
  EXPECT_TRUE(harness::warnings().empty());
}

TEST_F(CoreTest, FlipsKeepTheBoxWhileNegativeScaleMirrorsIt) {
  writePng(dir_, "pic.png", 40, 20, {0, 0, 255, 255});
  RefPtr<Sprite> s(Sprite::create("pic.png"));
  // With the anchor in the corner, mirroring visibly moves the box from 10..50 to -30..10. About
  // the centre both boxes would be equal and the last check would prove nothing.
  s->setAnchorPoint(Vec2(0, 0));
  s->setPosition(10, 10);
  Rect plain = s->getBoundingBox();
  s->setFlippedX(true);
  s->setFlippedY(true);
  expectRect(s->getBoundingBox(), plain, "flipped");
  s->setFlippedX(false);
  s->setFlippedY(false);
  s->setScaleX(-1);
  expectRect(s->getBoundingBox(), Rect(-30, 10, 40, 20), "mirrored");
}

TEST_F(CoreTest, MissingPictureGivesPlaceholderAndOneWarning) {
  RefPtr<Sprite> a(Sprite::create("nowhere.png"));
  RefPtr<Sprite> b(Sprite::create("nowhere.png"));
  ASSERT_NE(a->getTexture(), nullptr);
  EXPECT_TRUE(a->getTexture()->isPlaceholder());
  EXPECT_EQ(a->getContentSize(), Size(64, 64));
  EXPECT_EQ(a->getFileName(), "nowhere.png");
  // After a purge the file is looked for again, but still warns only once.
  TextureCache::instance().purge();
  RefPtr<Sprite> c(Sprite::create("nowhere.png"));
  auto w = harness::warnings();
  // Stops the test here if the count is wrong, because w[0] is read next.
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("nowhere.png"), std::string::npos);

  // A listed file takes its listed size; a corrupt one is treated like a missing one.
  TextureCache::instance().setPlaceholderSizeLookup([](const std::string& f, Size& s) {
    // Returning false leaves the default size of 64 x 64, which broken.png still gets below.
    if (f != "listed.png") return false;
    s = Size(120, 30);
    return true;
  });
  EXPECT_EQ(RefPtr<Sprite>(Sprite::create("listed.png"))->getContentSize(), Size(120, 30));
  // The file starts like a PNG but has no image data behind that, so it is found and then fails to
  // decode.
  std::ofstream(dir_ + "/broken.png") << "\x89PNG\r\n\x1a\n not really";
  RefPtr<Sprite> broken(Sprite::create("broken.png"));
  EXPECT_TRUE(broken->getTexture()->isPlaceholder());
  EXPECT_EQ(broken->getContentSize(), Size(64, 64));
  // One warning each for nowhere.png, listed.png and broken.png: a listed size doesn't silence the
  // warning.
  EXPECT_EQ(harness::warnings().size(), 3u);
}

TEST_F(CoreTest, PurgeDropsOnlyTheCachesReferences) {
  writePng(dir_, "kept.png", 8, 8, {1, 2, 3, 255});
  TextureCache& cache = TextureCache::instance();
  RefPtr<Sprite> s(Sprite::create("kept.png"));
  Texture* t = s->getTexture();
  AutoreleasePool::instance().drain();
  EXPECT_EQ(t->getReferenceCount(), 2);  // cache + sprite
  cache.purge();
  EXPECT_FALSE(cache.contains("kept.png"));
  EXPECT_EQ(t->getReferenceCount(), 1);
  EXPECT_EQ(t->width(), 8);             // still a usable picture
  // The sprite still holds the old texture, so its address can't have been reused and different
  // pointers prove a second load.
  EXPECT_NE(cache.get("kept.png"), t);  // loaded afresh
}

TEST_F(CoreTest, PremultipliedArtBecomesStraightAlpha) {
  writePng(dir_, "pma.png", 4, 4, {100, 50, 0, 128});
  Texture* t = TextureCache::instance().get("pma.png", true);
  ASSERT_FALSE(t->isPlaceholder());
  SDL_Surface* s = t->surface();
  Uint8 r, g, b, a;
  SDL_GetRGBA(static_cast<Uint32*>(s->pixels)[0], s->format, &r, &g, &b, &a);
  EXPECT_EQ(a, 128);
  // Green is 50 * 255 / 128, about 99.6, so 100 shows that the division rounds rather than
  // truncates.
  EXPECT_EQ(r, 199);  // 100 * 255 / 128, rounded
  EXPECT_EQ(g, 100);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(t->alphaAt(0, 0), 128);
  // Coordinates outside the picture count as fully transparent; 4 is the first column past a width
  // of 4.
  EXPECT_EQ(t->alphaAt(-1, 0), 0);
  EXPECT_EQ(t->alphaAt(4, 0), 0);
}

// --- renderer ---

class RenderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA8888);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    renderer_ = std::make_unique<Renderer>(sdl_);
    // Maps y to 80 - y, so engine y 0 lands on the bottom edge of the surface, whose rows are
    // counted downwards.
    renderer_->setViewTransform({1, 0, 0, -1, 0, float(kH)});  // y up
    renderer_->clear(Color4B(0, 0, 0, 255));
  }
  void TearDown() override {
    // The order matters: the wrapper uses sdl_, the cache may hold textures made by sdl_, and sdl_
    // draws into the surface. Each has to go before the thing it depends on.
    renderer_.reset();
    TextureCache::instance().rendererDestroyed(sdl_);
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
    CoreTest::TearDown();
  }
  // Pixel with y counted from the top.
  SDL_Color pixel(int x, int y) {
    // SDL may queue drawing commands, so without the flush the surface could still show the
    // earlier picture.
    SDL_RenderFlush(sdl_);
    // The pitch is in bytes while the pointer steps in 4-byte pixels, hence the division.
    Uint32 p = static_cast<Uint32*>(surface_->pixels)[y * surface_->pitch / 4 + x];
    SDL_Color c;
    SDL_GetRGBA(p, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
  }
  void draw(Node* root) {
    renderer_->beginFrame();
    root->visit(*renderer_, VisitState{});
    // Sends the last open run, which would otherwise be neither drawn nor counted.
    renderer_->flush();
  }

  static constexpr int kW = 100, kH = 80;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

TEST_F(RenderTest, QuadsSharingATextureGoOutInOneCall) {
  writePng(dir_, "red.png", 4, 4, {255, 0, 0, 255});
  writePng(dir_, "green.png", 4, 4, {0, 255, 0, 255});
  RefPtr<Node> root(Node::create());
  for (int i = 0; i < 50; ++i) {
    Sprite* s = Sprite::create("red.png");
    // Lays the sprites out in rows of 20, with centres between x 2 and 78 and y 2 and 10, so they
    // are all on the surface and none can be skipped.
    s->setPosition(float(2 + i % 20 * 4), float(2 + i / 20 * 4));
    s->setRotation(float(i * 7));
    root->addChild(s);
  }
  draw(root.get());
  EXPECT_EQ(renderer_->drawCallsThisFrame(), 1u);
  // A change of texture or blend mode starts a new run.
  static_cast<Sprite*>(root->getChildren()[10])->setTexture("green.png");
  static_cast<Sprite*>(root->getChildren()[20])->setBlendMode(BlendMode::Additive);
  draw(root.get());
  // The runs are sprites 0-9, the green one, 11-19, the additive one and 21-49. Draw order forbids
  // merging the red runs across the odd ones.
  EXPECT_EQ(renderer_->drawCallsThisFrame(), 5u);
}

TEST_F(RenderTest, PicturesLandUprightWithFlipsAndOpacity) {
  // Top half red, bottom half blue.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 10, 10, 32, SDL_PIXELFORMAT_RGBA32);
  // Surface rows count from the top, so `top` covers rows 0 to 4 of the file.
  SDL_Rect top{0, 0, 10, 5}, bottom{0, 5, 10, 5};
  SDL_FillRect(s, &top, SDL_MapRGBA(s->format, 255, 0, 0, 255));
  SDL_FillRect(s, &bottom, SDL_MapRGBA(s->format, 0, 0, 255, 255));
  IMG_SavePNG(s, (dir_ + "/halves.png").c_str());
  SDL_FreeSurface(s);

  RefPtr<Sprite> sp(Sprite::create("halves.png"));
  sp->setAnchorPoint(Vec2(0, 0));
  sp->setPosition(0, 0);
  sp->setScale(4);  // 40 x 40 at the lower left of the target
  draw(sp.get());
  EXPECT_EQ(pixel(20, kH - 30).r, 255);  // upper part of the sprite: red
  EXPECT_EQ(pixel(20, kH - 10).b, 255);  // lower part: blue
  EXPECT_EQ(pixel(60, 10).r, 0);         // outside: background

  // Clears the previous picture, so that old pixels can't satisfy the next checks.
  renderer_->clear(Color4B(0, 0, 0, 255));
  sp->setFlippedY(true);
  draw(sp.get());
  EXPECT_EQ(pixel(20, kH - 30).b, 255);
  EXPECT_EQ(pixel(20, kH - 10).r, 255);

  renderer_->clear(Color4B(0, 0, 0, 255));
  sp->setOpacity(0);
  draw(sp.get());
  // This spot was red after the flip, so black means that the sprite at opacity 0 left no mark.
  EXPECT_EQ(pixel(20, kH - 10).r, 0);
}

TEST_F(RenderTest, ParkedAndHugeNodesNeverBreakDrawing) {
  writePng(dir_, "white.png", 4, 4, {255, 255, 255, 255});
  RefPtr<Node> root(Node::create());
  Sprite* parked = Sprite::create("white.png");
  // Beyond the range of a 32-bit int, so converting this position to an integer before culling
  // would be undefined.
  parked->setPosition(1.2e10f, 1.2e10f);
  root->addChild(parked);
  Sprite* nan = Sprite::create("white.png");
  // Comparisons with NaN are false, so a test of the form "x is past the edge" would let this
  // sprite through.
  nan->setPosition(std::nanf(""), 10);
  root->addChild(nan);
  // Partly on screen but far too large for integer rasterising: clipped, still drawn.
  Sprite* huge = Sprite::create("white.png");
  huge->setScale(1e6f);
  huge->setPosition(50, 40);
  huge->setRotation(30);
  root->addChild(huge);
  draw(root.get());
  // The single call carries the huge sprite; the check further down shows that the other two send
  // nothing by themselves.
  EXPECT_EQ(renderer_->drawCallsThisFrame(), 1u);
  EXPECT_EQ(pixel(50, 40).r, 255);
  EXPECT_EQ(pixel(1, 1).g, 255);

  // Parked alone: nothing is sent at all.
  huge->removeFromParent();
  renderer_->clear(Color4B(0, 0, 0, 255));
  draw(root.get());
  EXPECT_EQ(renderer_->drawCallsThisFrame(), 0u);
  EXPECT_EQ(pixel(50, 40).r, 0);
}

}  // namespace
