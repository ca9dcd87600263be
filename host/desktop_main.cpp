// tindalo [--size WxH] [--assets DIR] [--deny-permissions]
// tindalo --headless --script FILE|- [--size WxH] [--seed N] [--assets DIR] [--deny-permissions]
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "app/GameApplication.h"
#include "engine/application.h"
#include "engine/file_utils.h"
#include "engine/view.h"
#include "host/desktop_host.h"
#include "host/script_runner.h"

#ifndef TINDALO_DEFAULT_ASSETS
// Used when the build defines no folder of its own; --assets replaces it at run time.
#define TINDALO_DEFAULT_ASSETS "assets"
#endif

namespace {

// Returns 2 so that main can refuse bad arguments in one statement. A null reason prints only the
// usage text, which is how --help uses it before returning 0 itself.
int usage(const char* why) {
  if (why) std::fprintf(stderr, "tindalo: %s\n", why);
  std::fprintf(stderr,
               "usage: tindalo [--size WxH] [--assets DIR] [--deny-permissions]\n"
               "       tindalo --headless --script FILE|- [--size WxH] [--seed N] [--assets DIR]"
               " [--deny-permissions]\n");
  return 2;
}

bool parseSize(const std::string& s, int* w, int* h) {
  unsigned long a = 0, b = 0;
  char x = 0, rest = 0;
  // Exactly three conversions must succeed: 800x600 yields 800, x and 600. The fourth one catches
  // trailing text, so 800x600px converts four items and is refused.
  if (std::sscanf(s.c_str(), "%lu%c%lu%c", &a, &x, &b, &rest) != 3 || (x != 'x' && x != 'X'))
    return false;
  // %lu takes a minus sign and wraps, so -5 turns into a huge value that the upper limit refuses.
  // The range also keeps the casts to int lossless.
  if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
  *w = int(a), *h = int(b);
  return true;
}

bool parseSeed(const std::string& s, uint32_t* seed) {
  // An empty string has to be refused here: strtoull would leave end on the terminator and return
  // 0, which passes the checks below as a valid seed.
  if (s.empty() || s[0] == '-') return false;
  char* end = nullptr;
  // strtoull reports overflow through errno but does not reset it on success, so a stale value
  // would make a good seed fail.
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v > 0xffffffffull) return false;
  *seed = uint32_t(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  host::ScriptOptions o;
  o.assets = TINDALO_DEFAULT_ASSETS;
  bool headless = false, haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // that value as an option. It returns false when the option came last.
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      headless = true;
    } else if (a == "--script") {
      if (!value(&o.script)) return usage("--script needs a file name or -");
      haveScript = true;
    } else if (a == "--size") {
      if (!value(&v) || !parseSize(v, &o.width, &o.height)) return usage("bad --size");
    } else if (a == "--seed") {
      uint32_t seed;
      if (!value(&v) || !parseSeed(v, &seed)) return usage("bad --seed");
      o.seed = seed;
    } else if (a == "--assets") {
      if (!value(&o.assets) || o.assets.empty()) return usage("--assets needs a folder");
    } else if (a == "--deny-permissions") {
      o.denyPermissions = true;
    } else if (a == "--help" || a == "-h") {
      usage(nullptr);
      return 0;
    } else {
      return usage(("unknown option " + a).c_str());
    }
  }

  if (headless) {
    if (!haveScript) return usage("--headless needs --script FILE");
    if (o.script == "-") return host::runScript(o, std::cin, std::cout);
    std::ifstream in(o.script);
    if (!in) return usage(("cannot read " + o.script).c_str());
    return host::runScript(o, in, std::cout);
  }
  if (haveScript) return usage("--script runs only with --headless");

  // The resource root, the host and the frame size are set before tindaloStartup, so the bridge
  // already has its backend and package name when the game's own start-up code runs.
  eng::FileUtils::instance().setResourceRoot(o.assets);
  host::usePackManifest(o.assets);
  host::HostOptions h;
  h.denyPermissions = o.denyPermissions;
  host::DesktopHost::install(h);
  eng::View::setDefaultFrameSize(o.width, o.height);
  GameApplication* app = tindaloStartup();
  if (!app) return 1;
  eng::RunOptions run;
  run.width = o.width;
  run.height = o.height;
  const int rc = eng::runWindowed(*app, run);
  host::DesktopHost::uninstall();
  tindaloShutdown();
  return rc;
}
