// The Android start-up entry. The activity (an SDLActivity subclass named AppActivity in the
// host's package) loads this library; JNI_OnLoad keeps the VM and makes the JNI bridge the
// backend, and SDL's activity thread calls SDL_main, which stores the package name the
// activity passes ("--package com/example/tindalo", from getArguments()) under the
// bridge's key and runs the game in the activity's window until it ends.
#include <jni.h>

#include <cstring>
#include <string>

#include "app/GameApplication.h"
#include "app/bridge.h"
#include "app/bridge_jni.h"
#include "engine/application.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/user_default.h"

#ifdef __ANDROID__
#include <SDL_system.h>
#endif

namespace {

JavaVM* g_vm = nullptr;

// A package name as a JNI class path: dots become slashes; anything but letters, digits,
// '_' and '/' makes it unusable (it would not name a class, and it ends up in lookups).
bool toClassPath(std::string* name) {
  if (name->empty() || name->size() > 200) return false;
  for (char& c : *name) {
    if (c == '.') c = '/';
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '/';
    if (!ok) return false;
  }
  return (*name)[0] != '/' && name->back() != '/' && name->find("//") == std::string::npos;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  g_vm = vm;
  bridge::setBackend(bridge::makeJniBackend(vm));
  return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
  bridge::setBackend(nullptr);
  g_vm = nullptr;
}

// SDL's activity thread enters here once the window exists.
extern "C" JNIEXPORT int SDL_main(int argc, char* argv[]) {
#ifdef __ANDROID__
  if (const char* internal = SDL_AndroidGetInternalStoragePath())
    eng::FileUtils::instance().setWritablePath(std::string(internal) + "/");
#endif
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--package") != 0) continue;
    std::string pkg = argv[i + 1];
    if (toClassPath(&pkg)) {
      eng::UserDefault::instance().setStringForKey(bridge::kPackageNameKey, pkg);
      eng::UserDefault::instance().flush();
    } else {
      eng::logWarning("ignoring an unusable package name");
    }
  }
  GameApplication* app = tindaloStartup();
  if (!app) return 1;
  eng::RunOptions opts;
  const int rc = eng::runWindowed(*app, opts);
  tindaloShutdown();
  return rc;
}
