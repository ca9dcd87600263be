// The shared globals: screen metrics set once at start-up, navigation state, popup flags
// and the per-game values that survive restarts. Main thread only.
#pragma once

#include <string>

#include "engine/math.h"

// Screen metrics (design units unless said otherwise).
extern eng::Size PhysicalDeviceSize;      // window pixels before any design resolution
extern float Device_Width;                // visible width, 768 after start-up
extern float Device_Height;               // visible height, 1366 after start-up
extern float XSpaceToPadding;             // left margin
extern float YSpaceToPadding;             // bottom margin; negative when the area is cut
extern float XSpaceToPaddingForPhysical;  // left margin in pixels
extern float YSpaceToPaddingForPhysical;  // bottom margin in pixels
extern float finalSize;                   // pixels per design unit
extern eng::Vec2 LayerAnchor;             // design-area centre on a window-sized layer

// Navigation and popups.
extern int whichMainLevelSelected;    // 0 loading, 1 title, 2 level screen, 3 a game
extern int whichPhoneLevelSelected;   // chosen game 1..35
extern int LevelScreenSelectedIndex;  // 1-based grid position last pressed; 0 none
extern bool isFormLevelScreen;
extern int AdsCount;
extern int MaxLevels;  // 35
extern int isHintShow;
extern bool isExitShow;
extern bool isCompletePopShowing;
extern bool isHintPopShowing;
extern bool isFormContactLevel;
extern int ContactListSelected;
extern bool CheckCamera;
extern int isVideoPermissionGiven;
extern int whichFlower;
extern int WhichPopitToySelected;
extern int whichInstrument;
extern int PrevAnimalPuzzleImage;
extern float BGMSound;  // 0.03
extern unsigned int soundId;
extern std::string strVocalLang;
extern std::string AndroidJniPackage;

// Back to the initial values of the table (tests, and a second start of the library).
void resetGlobals();
