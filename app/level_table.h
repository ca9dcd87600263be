// The level table: game numbers 1..35, the name reported for each, and the scene factory of
// each game built so far (null until its game lands).
#pragma once

#include "engine/node.h"

struct LevelEntry {
  int number;
  const char* name;              // the game's class name, reported as the screen name
  eng::Scene* (*createScene)();  // null while the game is not built
};

constexpr int kLevelCount = 35;
// Entry for a number, or null outside 1..35.
const LevelEntry* findLevel(int number);
