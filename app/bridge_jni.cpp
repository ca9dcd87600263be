/*
 * Carries bridge calls into Java. A call is checked against its signature first, then the thread's
 * JNI environment is fetched, the class and method are looked up, strings are converted to UTF-16,
 * and the static method runs. Java exceptions are cleared on the way and the local references
 * created here are deleted, so a failed call leaves nothing behind for the next one.
 */
#include "app/bridge_jni.h"

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bridge {

namespace {

// Parameter kinds the bridge passes; anything else in a signature is refused.
enum class Param { Int, String };

// "(IIII)V" -> {Int x 4}, return 'V'. False for a malformed or unsupported signature.
bool parseSignature(const std::string& sig, std::vector<Param>* params, char* ret) {
  static const std::string kString = "Ljava/lang/String;";
  if (sig.empty() || sig[0] != '(') return false;
  size_t i = 1;
  while (i < sig.size() && sig[i] != ')') {
    if (sig[i] == 'I') {
      params->push_back(Param::Int);
      ++i;
    } else if (sig.compare(i, kString.size(), kString) == 0) {
      params->push_back(Param::String);
      // Skips the whole class descriptor, so the loop next sees the start of another parameter or
      // the closing bracket.
      i += kString.size();
    } else {
      return false;
    }
  }
  // For "(IIII)V" the loop stops at index 5 and the length is 7, so the test passes. An unclosed
  // "(I" stops at index 2 with length 2 and is refused, which also keeps the read below within the
  // string.
  if (i + 2 != sig.size()) return false;  // ')' and one return letter
  *ret = sig[i + 1];
  return true;
}

// JNI reads each jvalue as the type named in the signature without checking it, so a wrong count
// or kind has to be caught here.
bool argsFit(const std::vector<Param>& params, const std::vector<Arg>& args) {
  if (params.size() != args.size()) return false;
  for (size_t i = 0; i < params.size(); ++i) {
    const bool isInt = std::holds_alternative<int>(args[i]);
    if (isInt != (params[i] == Param::Int)) return false;
  }
  return true;
}

// UTF-8 to UTF-16 for NewString: NewStringUTF wants modified UTF-8 and misreads both
// 4-byte sequences and invalid bytes, so texts are converted here; bad bytes become U+FFFD.
std::u16string toUtf16(const std::string& s) {
  std::u16string out;
  size_t i = 0;
  const size_t n = s.size();
  // Also false past the end of the text, so a sequence cut short is never read beyond the buffer.
  auto cont = [&](size_t k) { return k < n && (static_cast<uint8_t>(s[k]) & 0xC0) == 0x80; };
  while (i < n) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    // The default for a byte that starts no valid sequence: emit one replacement character and
    // advance one byte, so decoding picks up again at the next good character.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c < 0xE0 && cont(i + 1)) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<uint8_t>(s[i + 2]) & 0x3Fu);
      len = 3;
      // Three bytes must not encode a value that fits in fewer, nor a surrogate half. E0 80 80
      // would decode to 0 and becomes a single U+FFFD instead.
      if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
    } else if (c >= 0xF0 && c < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = ((c & 0x07u) << 18) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<uint8_t>(s[i + 2]) & 0x3Fu) << 6) |
           (static_cast<uint8_t>(s[i + 3]) & 0x3Fu);
      len = 4;
      // The same rule for four bytes, plus the Unicode upper limit: F4 90 80 80 would give
      // 0x110000.
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits 0x3D give
      // D83D and whose lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// A failed lookup leaves a NoClassDefFoundError / NoSuchMethodError pending; it is cleared
// so the next JNI call is legal and the game goes on as if nothing was called.
bool clearException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

class JniBackend : public Backend {
 public:
  explicit JniBackend(JavaVM* vm) : vm_(vm) {}

  bool callVoid(const std::string& cls, const std::string& method, const std::string& signature,
                const std::vector<Arg>& args) override {
    std::vector<Param> params;
    char ret = 0;
    // Checked before any JNI call, so a bad request does not even attach the thread.
    if (!parseSignature(signature, &params, &ret) || ret != 'V' || !argsFit(params, args))
      return false;
    JNIEnv* env = environment();
    if (!env) return false;
    jclass klass = nullptr;
    jmethodID id = lookup(env, cls, method, signature, &klass);
    if (!id) return false;
    std::vector<jvalue> values(args.size());
    // Remembers the created strings for deletion below. On a natively attached thread there is no
    // return to Java that would free local references, so they would pile up with every call.
    std::vector<jstring> strings;
    bool ok = true;
    for (size_t i = 0; i < args.size() && ok; ++i) {
      if (const int* v = std::get_if<int>(&args[i])) {
        values[i].i = static_cast<jint>(*v);
      } else {
        const std::u16string text = toUtf16(std::get<std::string>(args[i]));
        jstring js = env->NewString(reinterpret_cast<const jchar*>(text.data()),
                                    static_cast<jsize>(text.size()));
        // NewString returns null with an exception pending when memory runs out. The method is
        // then not called, but strings already made are still released.
        if (!js) {
          clearException(env);
          ok = false;
          break;
        }
        strings.push_back(js);
        values[i].l = js;
      }
    }
    if (ok) {
      env->CallStaticVoidMethodA(klass, id, values.data());
      clearException(env);  // the method ran; what it threw is the host's business
    }
    for (jstring js : strings) env->DeleteLocalRef(js);
    env->DeleteLocalRef(klass);
    return ok;
  }

  bool callBool(const std::string& cls, const std::string& method, const std::string& signature,
                bool* result) override {
    std::vector<Param> params;
    char ret = 0;
    // Boolean queries take no arguments, which is why a null argument array is enough for the call
    // below.
    if (!parseSignature(signature, &params, &ret) || ret != 'Z' || !params.empty()) return false;
    JNIEnv* env = environment();
    if (!env) return false;
    jclass klass = nullptr;
    jmethodID id = lookup(env, cls, method, signature, &klass);
    if (!id) return false;
    const jboolean answer = env->CallStaticBooleanMethodA(klass, id, nullptr);
    const bool threw = clearException(env);
    env->DeleteLocalRef(klass);
    // After an exception the returned value means nothing, so it counts as false. The function
    // still returns true because the method was found.
    if (result) *result = !threw && answer == JNI_TRUE;
    return true;
  }

 private:
  // Fetched on each call because a JNIEnv belongs to one thread. A detached thread is attached and
  // stays so; any other error gives null and the call is dropped.
  JNIEnv* environment() {
    if (!vm_) return nullptr;
    void* env = nullptr;
    jint rc = vm_->GetEnv(&env, JNI_VERSION_1_6);
    if (rc == JNI_EDETACHED) rc = vm_->AttachCurrentThread(&env, nullptr);
    return rc == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr;
  }

  // On success *klass is a local reference the caller deletes.
  static jmethodID lookup(JNIEnv* env, const std::string& cls, const std::string& method,
                          const std::string& signature, jclass* klass) {
    *klass = env->FindClass(cls.c_str());
    if (!*klass) {
      clearException(env);
      return nullptr;
    }
    jmethodID id = env->GetStaticMethodID(*klass, method.c_str(), signature.c_str());
    if (!id) {
      clearException(env);
      // On failure the class reference is dropped here, so callers have something to delete only
      // when they receive a method id.
      env->DeleteLocalRef(*klass);
      *klass = nullptr;
    }
    return id;
  }

  // Borrowed, not owned.
  JavaVM* vm_;
};

}  // namespace

std::unique_ptr<Backend> makeJniBackend(JavaVM_* vm) { return std::make_unique<JniBackend>(vm); }

}  // namespace bridge
