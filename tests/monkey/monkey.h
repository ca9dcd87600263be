// The monkey: plays Tindalo the way a two-year-old does, through the script runner, so
// every run is a script that replays it. Random taps, drags, several fingers, bursts of
// rapid taps and back presses on each screen in turn; it moves between screens only
// through the real screens (level screen buttons, exit popup, complete popup, a new
// launch after the title screen's back key ends the application).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace monkey {

struct Config {
  uint32_t seed = 1;
  long eventsPerScreen = 2000;
  std::vector<std::string> screens;  // scene names; empty = every built screen
  int width = 360, height = 640;     // window pixels
  std::string assets;                // asset pack folder ("" = $TINDALO_ASSETS)
  std::string writablePath;          // kept across launches ("" = a fresh temp folder)
  std::string failureScript;         // where a failing run's script is written
  bool checkSavedScreen = true;      // the defaults file must hold the last screen stored
  bool hostMethods = true;           // false: the host offers no bridge method at all
  bool speakAloud = false;           // speech through espeak-ng even when headless
  bool windowEvents = false;         // also resize, minimise and restore the window
};

struct Result {
  bool ok = true;
  std::string failure;  // what broke, with the seed
  long events = 0;      // random events delivered (navigation not counted)
  long frames = 0;
  int launches = 0;
  std::map<std::string, long> eventsByScreen;
  std::map<std::string, long> baselines;  // "scene<-previous" -> live nodes outside the tree
};

// Loading, title and level screens and every game the level table starts.
std::vector<std::string> builtScreens();

// Runs until every screen got its events or something broke. On a failure the script of
// the failing launch is printed to stderr and written to cfg.failureScript, with the seed.
Result run(const Config& cfg);

// Resident memory of this process in bytes (Linux), for the soak report.
long residentBytes();

}  // namespace monkey
