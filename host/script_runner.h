// The script runner: the whole game headless with a fixed 1/60 s step, driven by script
// lines (wait, frames, tap, down, move, up, drag, back, dump, screenshot and the -px
// variants in window pixels; tap/down/move/up take an optional finger number; resize W H,
// background and foreground change the window; draw draws the frame now), printing one event line
// per scene change, bridge call, sound and music change, and `end` when the application ends. Bugs
// are reported and replayed this way.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace host {

struct ScriptOptions {
  std::string script;             // file name, or "-" for standard input
  int width = 540, height = 960;  // window pixels
  std::optional<uint32_t> seed;   // else seeded from the OS
  std::string assets;             // the asset pack's folder
  bool denyPermissions = false;
  std::string writablePath;  // "" = the per-user default (tests give a temp folder)
  bool hostMethods = true;   // false: the host answers no bridge method (fault tests)
  bool speakAloud = false;   // speech through espeak-ng even though headless
  // false: frames are drawn only by `draw` and `screenshot` lines (long random runs, where
  // drawing would be nearly all the time spent); what the game does is the same.
  bool drawEveryFrame = true;
};

// Runs the script from `in`, writing event lines and dumps to `out` (flushed after every
// line). Exit code: 0, 1 when some line was in error, 2 when the game could not start.
int runScript(const ScriptOptions& opts, std::istream& in, std::ostream& out);

// Number formatting of dumps: shortest fixed form, so 360 reads "360" and 0.5 "0.5".
std::string formatNumber(double v);

// The running scene's tree as dump lines (one per node, two spaces of indent per depth).
std::vector<std::string> dumpTree(const eng::Node* root);

// Sizes placeholders from DIR/manifest (else the source tree's manifest), so a missing
// picture still takes the room the art would.
void usePackManifest(const std::string& dir);

// Splits a script line into words at blanks.
std::vector<std::string> splitWords(const std::string& line);

}  // namespace host
