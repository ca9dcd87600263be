// Media nodes: drawing node, clipping, render target, label and progress timer, checked on
// small headless frames pixel by pixel (with a tolerance, no golden images).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/clipping_node.h"
#include "engine/draw_node.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/progress_timer.h"
#include "engine/render_texture.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "tests/harness/harness.h"

namespace {

using eng::Color4B;
using eng::Color4F;
using eng::Vec2;

// The literal coordinates in the tests assume this 64 x 64 frame. Engine y counts up while picture
// rows count down, so at() and rtAt() read engine row y from picture row kH - 1 - y: row 0 comes
// from 63.
constexpr int kW = 64, kH = 64;

// A w x h picture whose pixel (x, y), y from the top, is fill(x, y).
eng::Texture* makePicture(int w, int h, const std::function<Color4B(int, int)>& fill,
                          const std::string& name = "test picture") {
  // RGBA32 names a byte order, not a packed integer layout, so bytes 0 to 3 of a pixel are r, g,
  // b, a on either endianness and can be written one by one.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color4B c = fill(x, y);
      // Rows are pitch bytes apart, which may be more than w * 4 because of padding, so the row
      // step must not be computed from the width.
      auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  return eng::Texture::createFromSurface(s, name);
}

// The anchor is left at its default, the centre, so a later setPosition places the middle: 16 x 16
// at (12, 12) covers 4..20 on both axes.
eng::Sprite* solidSprite(int w, int h, Color4B c) {
  eng::Sprite* s = eng::Sprite::create();
  s->setTexture(makePicture(w, h, [c](int, int) { return c; }));
  return s;
}

struct Rgb {
  int r, g, b;
};
// Expects red in the top byte and drops alpha, the lowest byte: 0xff8000ff gives {255, 128, 0}.
Rgb rgb(uint32_t p) { return {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff)}; }
// The tolerance is inclusive and applies to each channel separately: with 24, a red of 231 still
// passes for 255 and 230 does not.
bool near(uint32_t p, Rgb want, int tol = 24) {
  Rgb c = rgb(p);
  return std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol &&
         std::abs(c.b - want.b) <= tol;
}
constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// Gives each test its own session with an empty running scene. Tests change nodes, run
// session_.frames() and only then read with at(), because a change shows up on screen only once a
// frame has been drawn.
class Media : public ::testing::Test {
 protected:
  Media() : session_(kW, kH) {
    session_.setDrawEveryFrame(true);  // baking and label layout happen while drawing
    scene_ = eng::Scene::create();
    session_.run(scene_);
  }
  // Pixel at engine point (x, y) (y up) of the current frame.
  uint32_t at(float x, float y) { return session_.pixel(int(x), kH - 1 - int(y)); }
  harness::Session session_;
  eng::Scene* scene_ = nullptr;
};

// --- screenshot of a sprite, a label and a clipped sprite ---

TEST_F(Media, ScreenShowsSpriteLabelAndClippedSpriteWhereExpected) {
  eng::Sprite* red = solidSprite(16, 16, {255, 0, 0, 255});
  red->setPosition(12, 12);
  scene_->addChild(red);

  eng::Label* label = eng::Label::createWithTTF("II", "", 20);
  label->setTextColor({255, 255, 255, 255});
  label->setPosition(48, 48);
  scene_->addChild(label);

  // Stencil: left half opaque, right half transparent.
  eng::Sprite* stencil = eng::Sprite::create();
  stencil->setTexture(
      makePicture(16, 16, [](int x, int) { return Color4B(255, 255, 255, x < 8 ? 255 : 0); }));
  // The stencil covers x 40..56 and its opaque half 40..48, so of the points checked below 44 lies
  // in the opaque half, 52 in the transparent one and 38 outside altogether.
  stencil->setPosition(48, 12);
  eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
  clip->setAlphaThreshold(0.5f);
  eng::Sprite* green = solidSprite(16, 16, {0, 255, 0, 255});
  green->setPosition(48, 12);
  clip->addChild(green);
  scene_->addChild(clip);
  session_.frames(1);

  EXPECT_TRUE(near(at(12, 12), kRed));
  EXPECT_TRUE(near(at(12, 30), kBlack));  // above the sprite
  EXPECT_TRUE(near(at(44, 12), kGreen));  // left half of the stencil
  EXPECT_TRUE(near(at(52, 12), kBlack));  // right half: clipped away, stencil not drawn
  EXPECT_TRUE(near(at(38, 12), kBlack));  // outside the stencil
  // Some bright text pixels inside the label's box, none far from it.
  eng::Rect box = label->getBoundingBox();
  // The text is white on black, so the red channel alone tells ink from background. A low count is
  // asked for rather than exact pixels, which keeps the check independent of glyph shapes and
  // antialiasing.
  int bright = 0;
  for (int y = int(box.minY()); y < int(box.maxY()); ++y)
    for (int x = int(box.minX()); x < int(box.maxX()); ++x)
      if (rgb(at(float(x), float(y))).r > 128) ++bright;
  EXPECT_GT(bright, 10);
  EXPECT_TRUE(near(at(48, 30), kBlack));

  std::string shot = session_.writablePath() + "shot.png";
  ASSERT_TRUE(session_.screenshot(shot));
  // Loading the file back shows that it holds a decodable picture, which a true result from
  // screenshot() would not prove by itself.
  SDL_Surface* png = IMG_Load(shot.c_str());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->w, kW);
  SDL_FreeSurface(png);
}

// --- clipping ---

TEST_F(Media, ClippingShowsContentOnlyWhereStencilAlphaIsStrictlyAboveThreshold) {
  // Four 4-pixel columns of stencil alpha 0, 127, 128, 255.
  const uint8_t alphas[4] = {0, 127, 128, 255};
  eng::Sprite* stencil = eng::Sprite::create();
  stencil->setTexture(
      makePicture(16, 8, [&](int x, int) { return Color4B(255, 255, 255, alphas[x / 4]); }));
  // With the lower left corner as anchor, the stencil covers x 8..24 and its columns start at 8,
  // 12, 16 and 20. The loop samples two pixels into each, at 10, 14, 18 and 22, away from the
  // column edges.
  stencil->setAnchorPoint({0, 0});
  stencil->setPosition(8, 8);
  eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
  eng::Sprite* content = solidSprite(16, 8, {0, 0, 255, 255});
  content->setAnchorPoint({0, 0});
  content->setPosition(8, 8);
  clip->addChild(content);
  scene_->addChild(clip);

  // shows[] follows the order of alphas[]. The added 1e-4 is far below one alpha step (1/255,
  // about 0.0039), so it lifts the threshold just past 128 without reaching 129. A threshold of 1
  // is a special case: under the strict comparison even alpha 255 would fail and nothing would
  // show.
  struct Case {
    float threshold;
    bool shows[4];
  } cases[] = {
      {0.f, {false, true, true, true}},
      {127.f / 255.f, {false, false, true, true}},  // equal alpha does not pass
      {0.5f, {false, false, true, true}},           // 127.5
      {128.f / 255.f + 1e-4f, {false, false, false, true}},
      {0.999f, {false, false, false, true}},
      {1.f, {false, true, true, true}},  // no alpha test: wherever the stencil drew
  };
  // One clipping node serves all cases, so a new threshold has to take effect on the next frame
  // without any change to the stencil or the content.
  for (const Case& c : cases) {
    clip->setAlphaThreshold(c.threshold);
    session_.frames(1);
    for (int col = 0; col < 4; ++col)
      EXPECT_TRUE(near(at(8 + col * 4 + 2, 12), c.shows[col] ? kBlue : kBlack))
          << "threshold " << c.threshold << " column alpha " << int(alphas[col]);
  }
  // Inversion swaps the outcome for the same threshold: x 10 has stencil alpha 0 and now shows, x
  // 22 has alpha 255 and is now hidden.
  clip->setInverted(true);
  clip->setAlphaThreshold(0.5f);
  session_.frames(1);
  EXPECT_TRUE(near(at(10, 12), kBlue));
  EXPECT_TRUE(near(at(22, 12), kBlack));
}

TEST_F(Media, ChangingTheStencilPictureChangesTheMaskAndIdleFramesReuseIt) {
  // Makes a new texture on each call. The comparison picks the side: half(true) is opaque for x <
  // 8, half(false) for x >= 8.
  auto half = [](bool left) {
    return makePicture(
        16, 16, [left](int x, int) { return Color4B(255, 255, 255, (x < 8) == left ? 255 : 0); });
  };
  eng::Sprite* stencil = eng::Sprite::create();
  stencil->setTexture(half(true));
  stencil->setPosition(32, 32);
  eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
  clip->setAlphaThreshold(0);
  // The picture is white so that setColor alone decides the colour seen. The content can then turn
  // from red to green without touching its texture.
  eng::Sprite* content = solidSprite(16, 16, {255, 255, 255, 255});
  content->setColor({255, 0, 0});
  content->setPosition(32, 32);
  clip->addChild(content);
  scene_->addChild(clip);
  session_.frames(1);
  EXPECT_TRUE(near(at(28, 32), kRed));
  EXPECT_TRUE(near(at(36, 32), kBlack));

  // The counters are read after the first frame has built everything. The fixture forces drawing
  // on every frame, so the five frames that follow really draw the node and equal counts mean that
  // the results were reused.
  int masks = clip->maskBuilds(), composes = clip->composeBuilds();
  session_.frames(5);
  EXPECT_EQ(clip->maskBuilds(), masks);
  EXPECT_EQ(clip->composeBuilds(), composes);

  stencil->setTexture(half(false));
  session_.frames(1);
  EXPECT_TRUE(near(at(28, 32), kBlack));
  EXPECT_TRUE(near(at(36, 32), kRed));
  EXPECT_GT(clip->maskBuilds(), masks);

  // Content changes recompose without rebuilding the mask.
  masks = clip->maskBuilds();
  content->setColor({0, 255, 0});
  session_.frames(1);
  EXPECT_TRUE(near(at(36, 32), kGreen));
  EXPECT_EQ(clip->maskBuilds(), masks);
}

TEST_F(Media, ClippingWorksInsideARenderTarget) {
  eng::Sprite* stencil = eng::Sprite::create();
  stencil->setTexture(
      makePicture(16, 16, [](int x, int) { return Color4B(255, 255, 255, x < 8 ? 255 : 0); }));
  stencil->setPosition(32, 32);
  eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
  clip->setAlphaThreshold(0);
  eng::Sprite* content = solidSprite(16, 16, {0, 255, 0, 255});
  content->setPosition(32, 32);
  clip->addChild(content);
  scene_->addChild(clip);

  eng::RenderTexture* rt = eng::RenderTexture::create(kW, kH);
  ASSERT_NE(rt, nullptr);
  // The background is opaque blue, so a masked half that wrongly came out as opaque black would be
  // noticed.
  rt->clear({0, 0, 255, 255});
  // No frame has run since the clipping node was created, so its mask cannot come from an earlier
  // draw to the screen; drawing into the target has to get it built.
  rt->drawNode(clip);
  std::vector<uint8_t> px;
  ASSERT_TRUE(rt->readPixels(px));
  auto rtAt = [&](int x, int y) {  // engine point, y up
    // The buffer is taken as tightly packed, four bytes a pixel, top row first. Point (28, 32) is
    // row 31, so its index is (31 * 64 + 28) * 4 = 8048.
    size_t i = (size_t(kH - 1 - y) * kW + x) * 4;
    return Rgb{px[i], px[i + 1], px[i + 2]};
  };
  Rgb l = rtAt(28, 32), r = rtAt(36, 32);
  EXPECT_GT(l.g, 200);
  EXPECT_LT(l.b, 60);
  EXPECT_GT(r.b, 200);  // the cleared colour: the masked part is transparent
  EXPECT_LT(r.g, 60);
}

// --- drawing node ---

TEST_F(Media, DrawNodeSegmentsHaveRoundCapsAndAZeroLengthSegmentIsADot) {
  eng::DrawNode* d = eng::DrawNode::create();
  scene_->addChild(d);
  // Equal ends give the segment no direction, so only the caps remain: a disc of radius 4. (18,
  // 17) is about 2.2 from the centre and lit, (22, 16) is 6 away and dark.
  d->drawSegment({16, 16}, {16, 16}, 4, Color4F{1, 0, 0, 1});
  // The 4 is a half-width: the line spans y 44..52, so 51 is lit and 54 is not. The left cap
  // reaches x 26.
  d->drawSegment({30, 48}, {50, 48}, 4, Color4F{0, 1, 0, 1});
  session_.frames(1);
  EXPECT_TRUE(near(at(16, 16), kRed));
  EXPECT_TRUE(near(at(18, 17), kRed));
  EXPECT_TRUE(near(at(22, 16), kBlack));
  EXPECT_TRUE(near(at(27, 48), kGreen));        // the round cap reaches past the end
  // at() truncates to pixel (26, 51), whose centre is about 4.9 from the segment's end at (30,
  // 48), outside the radius of 4 but inside the corner a square cap would fill.
  EXPECT_TRUE(near(at(26.6f, 51.4f), kBlack));  // but not into a square cap's corner
  EXPECT_TRUE(near(at(40, 51), kGreen));
  EXPECT_TRUE(near(at(40, 54), kBlack));
  EXPECT_EQ(d->primitiveCount(), 2u);
}

TEST_F(Media, DrawNodeBakesFinishedPrimitivesAndKeepsThemVisible) {
  eng::DrawNode* d = eng::DrawNode::create();
  scene_->addChild(d);
  // Enough to bake, in one corner, then more that grow the baked picture outwards.
  for (int i = 0; i < 100; ++i) d->drawDot({8, 8}, 3, Color4F{1, 0, 0, 1});
  session_.frames(1);
  // Leftovers up to the threshold may stay unbaked here, so only the upper bound is checked.
  EXPECT_LE(d->unbakedCount(), eng::DrawNode::kBakeThreshold);
  EXPECT_TRUE(near(at(8, 8), kRed));
  for (int i = 0; i < 100; ++i) d->drawSegment({56, 56}, {56, 40}, 2, Color4F{0, 0, 1, 1});
  d->drawSolidRect({30, 4}, {34, 8}, Color4F{0, 1, 0, 1});
  session_.frames(1);
  EXPECT_EQ(d->unbakedCount(), 0u);
  // The first dot has to survive the growth of the baked picture, and (32, 32), which lies inside
  // the enlarged area, must stay empty.
  EXPECT_TRUE(near(at(8, 8), kRed));
  EXPECT_TRUE(near(at(56, 48), kBlue));
  EXPECT_TRUE(near(at(32, 6), kGreen));
  EXPECT_TRUE(near(at(32, 32), kBlack));
  // The baked picture follows the node.
  d->setPosition(4, 0);
  // The dot was baked at x 5..11. Moved by 4 it is centred on 12, a point that was dark before.
  session_.frames(1);
  EXPECT_TRUE(near(at(12, 8), kRed));
  EXPECT_TRUE(near(at(3, 8), kBlack));
  // Clearing has to drop the baked picture as well as the list of primitives, or the dot would
  // stay on screen.
  d->clear();
  session_.frames(1);
  EXPECT_TRUE(near(at(12, 8), kBlack));
  EXPECT_EQ(d->primitiveCount(), 0u);
}

TEST_F(Media, DrawNodeRectOutlineAndConcavePolygon) {
  eng::DrawNode* d = eng::DrawNode::create();
  scene_->addChild(d);
  d->drawRect({4, 4}, {28, 28}, Color4F{1, 0, 0, 1});
  // An L shape: its notch must stay empty.
  d->drawPolygon({{36, 4}, {60, 4}, {60, 12}, {44, 12}, {44, 28}, {36, 28}}, Color4F{0, 0, 1, 1}, 0,
                 Color4F{0, 0, 0, 0});
  session_.frames(1);
  EXPECT_TRUE(near(at(16, 4), kRed));
  EXPECT_TRUE(near(at(16, 16), kBlack));
  // (40, 20) lies in the upright arm, x 36..44, and (56, 8) in the foot, y 4..12. The border has
  // width 0 and a transparent colour, so what shows is the fill.
  EXPECT_TRUE(near(at(40, 20), kBlue));
  EXPECT_TRUE(near(at(56, 8), kBlue));
  EXPECT_TRUE(near(at(54, 22), kBlack));
}

// --- render target ---

class RenderTarget : public Media {
 protected:
  void SetUp() override {
    eng::Layer* layer = eng::Layer::create();
    eng::Sprite* top = solidSprite(kW, 8, {255, 0, 0, 255});
    // Anchored by its top left corner, the strip hangs from the upper edge and covers y 56..64.
    // Having it at one end only makes a picture saved upside down detectable.
    top->setAnchorPoint({0, 1});
    top->setPosition(0, kH);
    layer->addChild(top);
    hidden_ = solidSprite(8, 8, {0, 255, 0, 255});
    hidden_->setPosition(32, 32);
    layer->addChild(hidden_);
    scene_->addChild(layer);
    layer_ = layer;
    rt_ = eng::RenderTexture::create(kW, kH);
    ASSERT_NE(rt_, nullptr);
    // Holds a reference for the whole test, given back in TearDown.
    rt_->retain();
  }
  void TearDown() override { rt_->release(); }
  eng::Layer* layer_ = nullptr;
  eng::Sprite* hidden_ = nullptr;
  eng::RenderTexture* rt_ = nullptr;
};

TEST_F(RenderTarget, SavedPngTopRowIsTheScreenTopAndHiddenNodesAreNotCaptured) {
  rt_->clear({255, 255, 255, 255});
  hidden_->setVisible(false);
  rt_->drawNode(layer_);
  // The sprite is visible again before the save, so the file must show the state at the time of
  // drawNode, not at the time of saving.
  hidden_->setVisible(true);
  ASSERT_TRUE(rt_->saveToFile("Tindalo.png"));
  EXPECT_EQ(rt_->lastSavedPath(), session_.writablePath() + "Tindalo.png");

  SDL_Surface* raw = IMG_Load(rt_->lastSavedPath().c_str());
  ASSERT_NE(raw, nullptr);
  // A PNG may load in another pixel layout, for instance without alpha. Converting first makes the
  // fixed four-byte steps in px() valid.
  SDL_Surface* png = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_EQ(png->w, kW);
  ASSERT_EQ(png->h, kH);
  // Here y counts from the top, as in the file, so there is no flip.
  auto px = [&](int x, int y) {
    auto* p = static_cast<uint8_t*>(png->pixels) + y * png->pitch + x * 4;
    return Rgb{p[0], p[1], p[2]};
  };
  EXPECT_EQ(px(5, 0).r, 255);  // top row: the red strip
  EXPECT_EQ(px(5, 0).g, 0);
  EXPECT_EQ(px(5, kH - 1).g, 255);  // bottom row: the white clear colour
  // Green and white both have g = 255, so this line alone could not tell them apart; the red
  // channel on the next one does.
  EXPECT_EQ(px(32, 32).g, 255);     // the hidden sprite is not there...
  EXPECT_EQ(px(32, 32).r, 255);     // ...the white is
  SDL_FreeSurface(png);

  // Leaves no temp file next to it.
  int files = 0;
  // Counts all entries in the session's folder: the saved PNG makes one, and a leftover temp file
  // would make two.
  for (auto& e : std::filesystem::directory_iterator(session_.writablePath())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(RenderTarget, FailedWritesReportFailureAndKeepTheOldFile) {
  rt_->clear({255, 255, 255, 255});
  ASSERT_TRUE(rt_->saveToFile("Tindalo.png"));
  std::string path = rt_->lastSavedPath();
  auto bytes = eng::FileUtils::readFile(path);
  ASSERT_TRUE(bytes);

  // The picture must differ from the saved one. If it were still white, a save that did replace
  // the file could leave the same bytes and go unnoticed.
  rt_->clear({0, 0, 0, 255});
  for (auto step : {eng::FileUtils::WriteStep::Write, eng::FileUtils::WriteStep::Rename}) {
    // The hook returns false for the chosen step only, so the Rename round gets past writing and
    // fails later. It is removed before the file is compared, and thus before the next save.
    eng::FileUtils::setWriteHookForTests(
        [step](eng::FileUtils::WriteStep s, size_t) { return s != step; });
    EXPECT_FALSE(rt_->saveToFile("Tindalo.png"));
    eng::FileUtils::setWriteHookForTests(nullptr);
    EXPECT_EQ(eng::FileUtils::readFile(path), bytes);
  }
  // With no hook set, these two fail because of the path itself: a folder that does not exist and
  // an empty name.
  EXPECT_FALSE(rt_->saveToFile("/nonexistent-folder/sub/Tindalo.png"));
  EXPECT_FALSE(rt_->saveToFile(""));
  // The path changes only on success, so after four failed saves it still names the first file.
  EXPECT_EQ(rt_->lastSavedPath(), path);
}

// --- label ---

TEST_F(Media, LabelSetToTheSameTextDoesNoWork) {
  eng::Label* l = eng::Label::createWithTTF("Score 1", "", 16);
  scene_->addChild(l);
  session_.frames(1);
  // The counter is shared by all labels, so only differences count. The baseline is read after a
  // frame, once this label has had its first layout.
  int before = eng::Label::layoutCount();
  l->setString("Score 1");
  session_.frames(3);
  (void)l->getContentSize();
  EXPECT_EQ(eng::Label::layoutCount(), before);
  l->setString("Score 2");
  session_.frames(1);
  // Exactly one more: a changed text is laid out once, not once for each query or frame.
  EXPECT_EQ(eng::Label::layoutCount(), before + 1);
}

TEST_F(Media, LabelShrinkOverflowFitsTheBox) {
  eng::Label* l = eng::Label::createWithTTF("A rather long caption", "", 40);
  l->setDimensions(60, 20);
  l->setOverflow(eng::Overflow::Shrink);
  scene_->addChild(l);
  session_.frames(1);
  EXPECT_LT(l->getRenderedFontSize(), 40.f);
  EXPECT_GT(l->getRenderedFontSize(), 0.f);
  EXPECT_EQ(l->getContentSize(), eng::Size(60, 20));
  // The requested size stays as set; shrinking is reported only through getRenderedFontSize().
  EXPECT_EQ(l->getFontSize(), 40.f);

  eng::Label* fits = eng::Label::createWithTTF("ok", "", 10);
  fits->setDimensions(60, 20);
  fits->setOverflow(eng::Overflow::Shrink);
  // This label is in no scene and no frame follows, so the getter has to produce the layout
  // itself. Text that already fits keeps its size.
  EXPECT_EQ(fits->getRenderedFontSize(), 10.f);

  // Boxed in width only: the height follows the wrapped lines.
  eng::Label* wrapped = eng::Label::createWithTTF("one two three four", "", 12);
  wrapped->setDimensions(40, 0);
  EXPECT_EQ(wrapped->getContentSize().width, 40.f);
  // 24 is twice the font size, so the text must have wrapped onto several lines.
  EXPECT_GT(wrapped->getContentSize().height, 24.f);
}

TEST_F(Media, LabelWithAMissingFontUsesTheBundledFont) {
  // Drops earlier warnings so that w[0] is the first one raised by this label.
  harness::clearWarnings();
  eng::Label* l = eng::Label::createWithTTF("Hello", "no-such-font.ttf", 16);
  ASSERT_NE(l, nullptr);
  EXPECT_GT(l->getContentSize().width, 10.f);
  EXPECT_GT(l->getContentSize().height, 10.f);
  auto w = harness::warnings();
  ASSERT_FALSE(w.empty());
  EXPECT_NE(w[0].find("no-such-font.ttf"), std::string::npos);
  // A file that exists but is no font falls back as well.
  std::string bogus = session_.writablePath() + "bogus.ttf";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the label tries to open it.
  std::ofstream(bogus) << "not a font";
  eng::Label* b = eng::Label::createWithTTF("Hello", bogus, 16);
  EXPECT_GT(b->getContentSize().width, 10.f);
}

// --- progress timer ---

TEST_F(Media, ProgressPercentageIsClampedAndReadBackExactly) {
  eng::ProgressTimer* pt = eng::ProgressTimer::create(solidSprite(8, 8, {255, 0, 0, 255}));
  // NaN compares false with everything, so a plain min/max style clamp could let it through; it
  // has to end up as 0. Values in range must come back bit for bit, which a round trip through a
  // 0..1 ratio would not guarantee.
  struct Case {
    float in, out;
  } cases[] = {{-5, 0},  {0, 0},          {37.3f, 37.3f}, {100, 100},  {150, 100},
               {NAN, 0}, {INFINITY, 100}, {-INFINITY, 0}, {0.1f, 0.1f}};
  for (const Case& c : cases) {
    pt->setPercentage(c.in);
    EXPECT_EQ(pt->getPercentage(), c.out) << c.in;
  }
  // A game adds 2 to what it reads, fifty times: exact float arithmetic, no drift.
  pt->setPercentage(0);
  // Fifty steps of 2 reach 100 exactly, and small whole numbers are exact in float, so plain
  // equality is a fair check.
  float expect = 0;
  for (int i = 0; i < 50; ++i) {
    pt->setPercentage(pt->getPercentage() + 2);
    expect = std::min(expect + 2, 100.f);
  }
  EXPECT_EQ(pt->getPercentage(), expect);
}

TEST_F(Media, ProgressBarAndRadialShowTheRightPart) {
  eng::ProgressTimer* pt = eng::ProgressTimer::create(solidSprite(32, 32, {255, 0, 0, 255}));
  pt->setPosition(32, 32);  // covers 16..48
  scene_->addChild(pt);
  // For a bar, midpoint is the point that stays put and rate picks the axis that grows. 25% from
  // the bottom shows y 16..24, so 18 is lit and 30 is not; 50% from the centre shows x 24..40 at
  // full height. A radial sweep starts at the top and runs clockwise: 25% is the upper right
  // quarter, reversed the upper left, and 75% leaves only the upper left dark.
  struct Case {
    eng::ProgressType type;
    Vec2 midpoint, rate;
    bool reverse;
    float percent;
    Vec2 shown, hidden;
  } cases[] = {
      {eng::ProgressType::Bar, {0, 0.5f}, {1, 0}, false, 50, {20, 32}, {44, 32}},     // from left
      {eng::ProgressType::Bar, {1, 0.5f}, {1, 0}, false, 50, {44, 32}, {20, 32}},     // from right
      {eng::ProgressType::Bar, {0.5f, 0}, {0, 1}, false, 25, {32, 18}, {32, 30}},     // from bottom
      {eng::ProgressType::Bar, {0.5f, 0.5f}, {1, 0}, false, 50, {32, 44}, {18, 32}},  // centre
      {eng::ProgressType::Radial, {0.5f, 0.5f}, {1, 1}, false, 25, {40, 40}, {24, 40}},
      {eng::ProgressType::Radial, {0.5f, 0.5f}, {1, 1}, true, 25, {24, 40}, {40, 40}},
      {eng::ProgressType::Radial, {0.5f, 0.5f}, {1, 1}, false, 75, {24, 24}, {24, 40}},
  };
  // The same timer runs through all cases, so each one sets every property and inherits nothing
  // from the case before.
  for (const Case& c : cases) {
    pt->setType(c.type);
    pt->setMidpoint(c.midpoint);
    pt->setBarChangeRate(c.rate);
    pt->setReverseDirection(c.reverse);
    pt->setPercentage(c.percent);
    session_.frames(1);
    EXPECT_TRUE(near(at(c.shown.x, c.shown.y), kRed)) << int(c.type) << " " << c.percent;
    EXPECT_TRUE(near(at(c.hidden.x, c.hidden.y), kBlack)) << int(c.type) << " " << c.percent;
  }
}

}  // namespace
