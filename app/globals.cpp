/*
 * Defines the shared state with its start values and can restore them for another start in the
 * same process.
 */
#include "app/globals.h"

eng::Size PhysicalDeviceSize;
// Until screenAdaptation runs, the metrics describe an unscaled design area without margins.
float Device_Width = 768;
float Device_Height = 1366;
float XSpaceToPadding = 0;
float YSpaceToPadding = 0;
float XSpaceToPaddingForPhysical = 0;
float YSpaceToPaddingForPhysical = 0;
float finalSize = 1.0f;
eng::Vec2 LayerAnchor{0.5f, 0.5f};

int whichMainLevelSelected = 0;
int whichPhoneLevelSelected = 0;
int LevelScreenSelectedIndex = 0;
bool isFormLevelScreen = false;
int AdsCount = 0;
int MaxLevels = 35;
int isHintShow = 0;
bool isExitShow = false;
bool isCompletePopShowing = false;
bool isHintPopShowing = false;
bool isFormContactLevel = false;
int ContactListSelected = 0;
bool CheckCamera = false;
int isVideoPermissionGiven = 0;
int whichFlower = 1;
int WhichPopitToySelected = 1;
int whichInstrument = 1;
int PrevAnimalPuzzleImage = 0;
float BGMSound = 0.03f;
unsigned int soundId = 0;
std::string strVocalLang;
std::string AndroidJniPackage;

// Repeats the initialisers above by hand: a new global or a changed default needs the same edit
// here, or a second start would begin with a value left from the first.
void resetGlobals() {
  PhysicalDeviceSize = {};
  Device_Width = 768;
  Device_Height = 1366;
  XSpaceToPadding = YSpaceToPadding = 0;
  XSpaceToPaddingForPhysical = YSpaceToPaddingForPhysical = 0;
  finalSize = 1.0f;
  LayerAnchor = {0.5f, 0.5f};
  whichMainLevelSelected = whichPhoneLevelSelected = LevelScreenSelectedIndex = 0;
  isFormLevelScreen = false;
  AdsCount = 0;
  MaxLevels = 35;
  isHintShow = 0;
  isExitShow = isCompletePopShowing = isHintPopShowing = isFormContactLevel = false;
  ContactListSelected = 0;
  CheckCamera = false;
  isVideoPermissionGiven = 0;
  whichFlower = WhichPopitToySelected = whichInstrument = 1;
  PrevAnimalPuzzleImage = 0;
  BGMSound = 0.03f;
  soundId = 0;
  strVocalLang.clear();
  // Bridge calls do nothing from here until loadJniPackage fills the name again.
  AndroidJniPackage.clear();
}
