// The bridge to the host activity's static Java methods. Each call looks the method up by
// class (AndroidJniPackage), name and signature; when the lookup fails it does nothing, and
// a missing "()Z" method answers false. Backends: JNI (the Android host, and a real JVM in
// tests) and the desktop host's native handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace bridge {

using Arg = std::variant<int, std::string>;

class Backend {
 public:
  virtual ~Backend() = default;
  // False when the class or method cannot be found (nothing happened).
  virtual bool callVoid(const std::string& cls, const std::string& method,
                        const std::string& signature, const std::vector<Arg>& args) = 0;
  // False when missing; otherwise *result holds the Java answer.
  virtual bool callBool(const std::string& cls, const std::string& method,
                        const std::string& signature, bool* result) = 0;
};

void setBackend(std::unique_ptr<Backend> b);  // null: every call does nothing
Backend* backend();

// The class is AndroidJniPackage; nothing happens while it is empty.
void callStaticVoid(const std::string& method, const std::string& signature,
                    const std::vector<Arg>& args = {});
bool callStaticBool(const std::string& method, const std::string& signature);

// Event lines: "bridge storeScreenName FoodCatch", "bridge isPermissionGiven -> true".
void setObserver(std::function<void(const std::string&)> fn);

// The user-defaults key under which the host stores its package name.
inline constexpr const char* kPackageNameKey = "tindalo.host.package";

}  // namespace bridge

// Speech through the host: stops earlier speech, then speaks text. lang is ignored.
struct TextToSpeechController {
  static void text_To_Speech(const std::string& text, const std::string& lang = "");
};
