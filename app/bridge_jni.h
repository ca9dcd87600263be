// The JNI backend of the bridge: static methods of the host activity's class, looked up with
// FindClass / GetStaticMethodID on each call. A missing class or method (or arguments that
// do not fit the signature) leaves no pending Java exception and does nothing.
#pragma once

#include <memory>

#include "app/bridge.h"

struct JavaVM_;  // jni.h's JavaVM in C++

namespace bridge {

// vm must outlive the backend; calls come from the engine's main thread, which is attached
// on first use when it is not yet.
std::unique_ptr<Backend> makeJniBackend(JavaVM_* vm);

}  // namespace bridge
