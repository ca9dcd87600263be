/*
 * Routes named calls to whichever backend is installed and reports them to an optional observer as
 * text lines. The backend and the observer live in function-local statics, and AndroidJniPackage
 * acts as the switch: while it is empty, nothing is called or reported.
 */
#include "app/bridge.h"

#include <utility>

#include "app/globals.h"
#include "engine/asset_manifest.h"

namespace bridge {

namespace {

std::unique_ptr<Backend>& current() {
  static std::unique_ptr<Backend> b;
  return b;
}

std::function<void(const std::string&)>& observer() {
  static std::function<void(const std::string&)> fn;
  return fn;
}

// Arguments are escaped like file names, so a spoken text with spaces or control bytes
// stays one field of the event line.
std::string describe(const std::string& method, const std::vector<Arg>& args) {
  std::string line = "bridge " + method;
  for (const Arg& a : args) {
    line += ' ';
    if (const int* i = std::get_if<int>(&a))
      line += std::to_string(*i);
    else
      line += eng::escapeName(std::get<std::string>(a));
  }
  return line;
}

void emit(const std::string& line) {
  if (observer()) observer()(line);
}

}  // namespace

// Takes ownership and destroys the previous backend, so pointers obtained from backend() earlier
// become invalid.
void setBackend(std::unique_ptr<Backend> b) { current() = std::move(b); }

Backend* backend() { return current().get(); }

void setObserver(std::function<void(const std::string&)> fn) { observer() = std::move(fn); }

void callStaticVoid(const std::string& method, const std::string& signature,
                    const std::vector<Arg>& args) {
  if (AndroidJniPackage.empty()) return;
  // Reported before the call and even without a backend, so a line does not prove that the host
  // method ran.
  emit(describe(method, args));
  if (Backend* b = backend()) b->callVoid(AndroidJniPackage, method, signature, args);
}

bool callStaticBool(const std::string& method, const std::string& signature) {
  if (AndroidJniPackage.empty()) return false;
  bool answer = false;
  Backend* b = backend();
  if (!b || !b->callBool(AndroidJniPackage, method, signature, &answer)) answer = false;
  // Reported after the call, unlike the void case, because the line carries the answer.
  emit(describe(method, {}) + (answer ? " -> true" : " -> false"));
  return answer;
}

}  // namespace bridge

void TextToSpeechController::text_To_Speech(const std::string& text, const std::string&) {
  // Stopping first keeps a new text from depending on how the host treats speech still running.
  bridge::callStaticVoid("StopTextToSpeech", "()V");
  bridge::callStaticVoid("PlayTextToSpeech", "(Ljava/lang/String;)V", {text});
}
