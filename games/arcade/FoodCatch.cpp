/*
 * Runs a catching game on one layer: foods appear in pairs above the top edge, fall each frame,
 * and count as caught when their box covers the character's position. The set-up builds the
 * sprites from a table and then either starts play or schedules a hint popup, in which case the
 * tap that closes it starts play. A repeating timer spawns foods, while the frame update moves,
 * catches and drops them, finding them among the layer's children by name. Both sides share
 * foodsOnScreen_, which limits spawning.
 */
#include "games/arcade/FoodCatch.h"

#include <cstdio>
#include <string>

#include "app/GameApplication.h"
#include "app/globals.h"
#include "engine/actions.h"
#include "engine/random.h"
#include "toolkit/action_helpers.h"
#include "toolkit/node_helpers.h"

namespace {

// --- the game's data ---

constexpr const char* kFoodName = "FOOD";
constexpr const char* kFoodPicture = "FoodCatch_Food_%d.png";
constexpr int kFoodKinds = 10;
constexpr int kFoodsPerSpawn = 2;
constexpr float kSpawnInterval = 1.5f;  // seconds
// The same range as the character's track below, so food does not land out of reach; change both
// together.
constexpr int kSpawnMinX = 164, kSpawnMaxX = 613;
constexpr int kSpawnTopY = 1366, kSpawnMaxOffset = 300;
constexpr float kFallOutY = 100;
constexpr float kMinX = 164, kMaxX = 613;  // the character's track
const eng::Vec2 kCharacterStart{-202, 388};
const eng::Vec2 kCharacterEntry{600, 0};  // comes to rest at (398, 388)
const eng::Vec2 kHintFrom{398, 388}, kHintTo{550, 388};
constexpr float kHintDelay = 2.0f;
constexpr float kCompletePopupDelay = 1.0f;
constexpr float kHintPopupDelay = 0.25f;
constexpr const char* kCatchSound = "FoodCatch1.mp3";
constexpr const char* kFont = "ANJA ELIANE.TTF";

// A marker compared by value, so no row can use (-1, -1) as a real position.
constexpr eng::Vec2 kCentre{-1, -1};  // a row's position: the centre of its parent

std::string foodPicture(int n) {
  char file[40];
  std::snprintf(file, sizeof file, kFoodPicture, n);
  return file;
}

}  // namespace

// The fixed scene, one row per sprite, in the order they are made; a row without a
// picture stands for the two drifting clouds of the toolkit.
struct FoodCatch::NodeRow {
  // A pointer to member, because the table is shared while the sprites belong to each instance.
  eng::Sprite* FoodCatch::*slot;
  const char* file;
  // The parent's row must come earlier in the table: its sprite is read when the child is made.
  eng::Sprite* FoodCatch::*parent;  // null: the layer
  eng::Vec2 pos;
  float scale;
  int z;
  bool hidden;
};
// Scale 0 hides a sprite without the hidden flag. The food in the hand starts that way and gets
// scale 1 at the first catch.
const FoodCatch::NodeRow FoodCatch::kNodeTable[] = {
    {&FoodCatch::background_, "CatchFood_bg.png", nullptr, {384, 683}, 1, 0, false},
    {nullptr, nullptr, nullptr, {}, 1, 0, false},  // clouds 1 and 2
    {&FoodCatch::character_, "CatchFood_Char_1.png", nullptr, {-202, 388}, 1, 0, false},
    {&FoodCatch::foodInHand_, "FoodCatch_Food_6.png", &FoodCatch::character_, kCentre, 0, 0, false},
    {&FoodCatch::handOverlay_, "CatchFood_Char_2_Hand.png", &FoodCatch::character_, kCentre, 1, 0,
     true},
    {&FoodCatch::lifePanel_, "CatchFood_Life_Panel.png", nullptr, {384, 1630}, 1, 10, false},
    {&FoodCatch::heart1_, "CatchFood_heart.png", &FoodCatch::lifePanel_, {52, 44}, 0, 0, false},
    {&FoodCatch::heart2_, "CatchFood_heart.png", &FoodCatch::lifePanel_, {127, 44}, 0, 0, false},
    {&FoodCatch::heart3_, "CatchFood_heart.png", &FoodCatch::lifePanel_, {202, 44}, 0, 0, false},
    {&FoodCatch::scorePanel_, "CatchFood_ScorePanel.png", nullptr, {384, 1557}, 1, 10, false},
};

eng::Scene* FoodCatch::createScene() { return createGameScene<FoodCatch>("FoodCatch"); }

// --- set-up ---

bool FoodCatch::init() {
  if (!initGameLayer()) return false;

  for (const NodeRow& row : kNodeTable) {
    if (!row.file) {
      createDriftingClouds(this, clouds_);
      continue;
    }
    eng::Node* parent = row.parent ? static_cast<eng::Node*>(this->*row.parent) : this;
    const eng::Vec2 pos = row.pos == kCentre ? eng::Vec2(parent->getContentSize().width / 2,
                                                         parent->getContentSize().height / 2)
                                             : row.pos;
    eng::Sprite* s = createSprite(parent, row.file, row.scale, row.scale, pos);
    if (row.z != 0) s->setLocalZOrder(row.z);
    if (row.hidden) s->setVisible(false);
    this->*row.slot = s;
  }
  const eng::Size panel = scorePanel_->getContentSize();
  scoreLabel_ = createLabelWithDimension(scorePanel_, kFont, 50, "00", {120, 50}, 1, 1,
                                         {panel.width / 2, panel.height / 2});
  if (!scoreLabel_) return false;
  scoreLabel_->setTextColor({0, 0, 0, 255});

  // The flag is used up here, so the next scene starts play directly unless something sets it
  // again. With the popup, StartPlay waits for onTouchBegan.
  if (isHintShow) {
    isHintShow = 0;
    CommonTindalo* frame = overlay_;
    frame->scheduleOnce([frame](float) { frame->ShowHintPop(); }, kHintPopupDelay, "ShowHintPop");
  } else {
    StartPlay();
  }
  enableGameInput();
  return true;
}

// --- start ---

void FoodCatch::StartPlay() {
  // Both init and a closing tap can lead here; a second pass would move the character another 600
  // units and start the entry again.
  if (started_) return;
  started_ = true;
  character_->runAction(
      eng::Sequence::create({eng::DelayTime::create(0.5),
                             eng::EaseBackOut::create(eng::MoveBy::create(0.5, kCharacterEntry))}));
  overlay_->ShowProgressBar();
  // The interval is also the first delay, so the first pair appears 1.5 s after the start.
  schedule([this](float) { SpawnFood(); }, kSpawnInterval, eng::Node::REPEAT_FOREVER,
           kSpawnInterval, "SpawnFood");
  hint_->TwoWayHint(kHintDelay, kHintFrom, kHintTo);
}

void FoodCatch::SpawnFood() {
  if (foodsOnScreen_ >= maxFoodsOnScreen_) return;  // tested once per call: 19 can become 21
  for (int i = 0; i < kFoodsPerSpawn; ++i) {
    ++foodsOnScreen_;
    const int n = eng::randomInt(1, kFoodKinds);
    const int x = eng::randomInt(kSpawnMinX, kSpawnMaxX);
    const int offset = eng::randomInt(0, kSpawnMaxOffset);
    eng::Sprite* food =
        createSprite(this, foodPicture(n), 1, 1,
                     {static_cast<float>(x), static_cast<float>(kSpawnTopY + offset)});
    food->setName(kFoodName);
    // The tag keeps the picture number, from which CatchFood rebuilds the file name.
    food->setTag(n);
  }
}

// --- per-frame update ---

void FoodCatch::update(float dt) {
  // Cast before dividing, as integer division would stay at 0 until the target: 10 of 50 gives 20
  // percent.
  overlay_->setProgressValue(static_cast<float>(caught_) / static_cast<float>(target_) * 100);
  scoreLabel_->setString(std::to_string(caught_));

  // Works on a snapshot because foods are removed inside the loop; its references keep a removed
  // food valid until the loop ends.
  for (const eng::RefPtr<eng::Node>& child : getChildrenSnapshot()) {
    auto* food = dynamic_cast<eng::Sprite*>(child.get());
    // The parent test skips a food that has left the layer since the snapshot was taken.
    if (!food || food->getName() != kFoodName || food->getParent() != this) continue;

    // The character counts as a point, its position, and not as a box. Both are children of this
    // layer, so their coordinates can be compared directly.
    const bool caughtNow = food->getBoundingBox().containsPoint(character_->getPosition());
    if (caughtNow) CatchFood(food);

    if (caught_ >= target_) {
      // Schedules the popup once, though this branch is reached again for later foods and frames.
      if (!completed_) {
        completed_ = true;
        CommonTindalo* frame = overlay_;
        frame->scheduleOnce([frame](float) { frame->ShowCompletePopup(); }, kCompletePopupDelay,
                            "ShowCompletePopup");
      }
      // Every food still falling shrinks away; the sequence is given again each frame.
      if (!caughtNow)
        food->runAction(
            eng::Sequence::create({eng::ScaleTo::create(0.5, 0), eng::RemoveSelf::create()}));
    }
    // A caught food has already been removed and counted, so it must not reach the fall-out branch
    // and be counted down twice.
    if (caughtNow) continue;

    // A missed food costs nothing; it only makes room for another. From y 1366 down to 100 at 200
    // units per second takes about 6.3 s.
    if (food->getPositionY() < kFallOutY) {
      --foodsOnScreen_;
      food->removeFromParent();
    } else {
      food->setPositionY(food->getPositionY() - fallSpeed_ * dt);
    }
  }
}

// Relies on the caller holding a reference, and removes the food last because its tag is still
// needed for the picture.
void FoodCatch::CatchFood(eng::Sprite* food) {
  ++caught_;
  --foodsOnScreen_;
  sound_->PlaySound(kCatchSound);
  // Praise is played for about one catch in three.
  if (eng::randomInt(1, 3) == 1) sound_->appreciationSound();
  // The holding pose shows the latest catch for the rest of the game.
  character_->setTexture("CatchFood_Char_2.png");
  foodInHand_->setScale(1);
  foodInHand_->setTexture(foodPicture(food->getTag()));
  handOverlay_->setVisible(true);
  food->removeFromParent();
}

// --- touches ---

void FoodCatch::onTouchBegan(eng::Vec2 p) {
  // A true result means that this tap closed the hint popup; other taps do nothing here.
  if (closeHintPopupIfTapped(p)) StartPlay();
}

void FoodCatch::onTouchMoved(eng::Vec2 p) {
  if (GameApplication::getBackTouchValue()) return;
  // Inside the track the character follows the finger and the hand hint goes away. Beyond it the
  // position is held at the edge, so x 700 gives 613, and the hint stays.
  if (p.x > kMinX && p.x < kMaxX) {
    hint_->HideHandHint();
    character_->setPositionX(p.x);
  } else if (p.x > kMaxX) {
    character_->setPositionX(kMaxX);
  } else if (p.x < kMinX) {
    character_->setPositionX(kMinX);
  }
}
