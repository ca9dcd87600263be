// The one registry of the 35 games. A game gets its scene factory when it is built; until
// then its entry has none and starting it does nothing.
#include "app/level_table.h"

#include "games/arcade/FoodCatch.h"

namespace {

// Rows must stay in number order without gaps, because findLevel uses the number as a position and
// does not compare the first field. A row beyond kLevelCount fails to compile, while a missing one
// would leave an empty entry at the end.
constexpr LevelEntry kLevels[kLevelCount] = {
    {1, "CallingLevel", nullptr},
    {2, "ContactList", nullptr},
    {3, "EmojiChatView", nullptr},
    {4, "VideoCallView", nullptr},
    {5, "AnimalCalling", nullptr},
    {6, "CommunityCalling", nullptr},
    {7, "BathView", nullptr},
    {8, "Dressup", nullptr},
    {9, "MedicalView", nullptr},
    {10, "BalloonPopAndCollect", nullptr},
    {11, "EmotionsView", nullptr},
    {12, "FruitCut", nullptr},
    {13, "RhymesView", nullptr},
    {14, "AlphaNumericBubble", nullptr},
    {15, "whackCloud", nullptr},
    {16, "UnicornMusicJump", nullptr},
    {17, "UnicornMusicalBand", nullptr},
    {18, "PuzzleCircle", nullptr},
    {19, "FireCrackers", nullptr},
    {20, "RightEating", nullptr},
    {21, "VacummGerms", nullptr},
    {22, "ButterFlyCatch", nullptr},
    {23, "UnicornCloudJump", nullptr},
    {24, "CardMatch", nullptr},
    {25, "FoodCatch", &FoodCatch::createScene},
    {26, "UnicornSkating", nullptr},
    {27, "ColoringPages", nullptr},
    {28, "MusicalNotes", nullptr},
    {29, "PopitToy", nullptr},
    {30, "UniBallShoot", nullptr},
    {31, "AnimalMatching", nullptr},
    {32, "ObjectsMatching", nullptr},
    {33, "BlowCandle", nullptr},
    {34, "MusicalInstrument", nullptr},
    {35, "pluckFlower", nullptr},
};

}  // namespace

// Numbers start at 1, so 25 reads kLevels[24]; 0 and 36 give null. A valid number can still return
// an entry whose factory is null, so a caller has to test both. The entry is static and needs no
// freeing.
const LevelEntry* findLevel(int number) {
  if (number < 1 || number > kLevelCount) return nullptr;
  return &kLevels[number - 1];
}
