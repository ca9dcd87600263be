// The JNI bridge against a real JVM: a test-only AppActivity records each static call, the
// class comes from the package stored in the user-defaults store, and missing classes or
// methods are skipped without a pending Java exception.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "app/GameApplication.h"
#include "app/bridge.h"
#include "app/bridge_jni.h"
#include "app/globals.h"
#include "engine/user_default.h"
#include "tests/harness/harness.h"

namespace {

// One JVM per process (the invocation API allows no second one); it lives until exit.
JavaVM* jvm() {
  // The initialiser of a local static runs once, so a failed start is remembered as well and later
  // calls return null again without another try.
  static JavaVM* vm = [] {
    static std::string classPath = std::string("-Djava.class.path=") + TINDALO_BRIDGE_CLASSPATH;
    // The options hold plain pointers into classPath, which is why that string is static. -Xrs
    // makes the JVM use fewer operating system signals, leaving them to the test process, and
    // -Xcheck:jni turns on extra checking of JNI calls.
    JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                              {const_cast<char*>("-Xrs"), nullptr},
                              {const_cast<char*>("-Xcheck:jni"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = options;
    // An option the JVM does not know makes the start fail instead of being dropped unnoticed.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    // The cast gives both returns the same type, which the deduced return type of the lambda
    // requires.
    if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK)
      return static_cast<JavaVM*>(nullptr);
    return created;
  }();
  return vm;
}

// Gives the JNI environment of the calling thread, or null when the JVM did not start or the
// thread is not attached to it. The thread that created the JVM is attached from the start.
JNIEnv* env() {
  void* e = nullptr;
  return jvm() && jvm()->GetEnv(&e, JNI_VERSION_1_6) == JNI_OK ? static_cast<JNIEnv*>(e) : nullptr;
}

constexpr const char* kClass = "org/tindalo/bridgetest/AppActivity";

// Turns a null reference into an empty string. The bytes are JNI's modified UTF-8, which differs
// from standard UTF-8 beyond the basic plane, so lastText reads UTF-16 instead.
std::string toStd(JNIEnv* e, jstring s) {
  if (!s) return "";
  const char* chars = e->GetStringUTFChars(s, nullptr);
  std::string out = chars ? chars : "";
  if (chars) e->ReleaseStringUTFChars(s, chars);
  return out;
}

class BridgeJni : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs, with klass_ still null.
    ASSERT_NE(env(), nullptr) << "the JVM did not start";
    resetGlobals();
    // The host's side of the contract: its package, dotted as Android names it.
    eng::UserDefault::instance().setStringForKey(bridge::kPackageNameKey, "org.tindalo.bridgetest");
    eng::UserDefault::instance().flush();
    loadJniPackage();
    bridge::setBackend(bridge::makeJniBackend(jvm()));
    klass_ = env()->FindClass(kClass);
    ASSERT_NE(klass_, nullptr);
    // The Java class keeps its record in static state for as long as the JVM lives, so calls left
    // by an earlier test are dropped here.
    takeCalls();
  }
  void TearDown() override {
    bridge::setBackend(nullptr);
    // Native code that was not called from Java has no frame that frees local references on
    // return, so they are deleted by hand.
    if (klass_) env()->DeleteLocalRef(klass_);
    resetGlobals();
  }

  // Returns the calls recorded since the last take, joined by semicolons, and empties the record;
  // the loop over the cases relies on this to see one case at a time.
  std::string takeCalls() {
    JNIEnv* e = env();
    jmethodID take = e->GetStaticMethodID(klass_, "takeCalls", "()Ljava/lang/String;");
    auto s = static_cast<jstring>(e->CallStaticObjectMethod(klass_, take));
    // A pending exception must be cleared before most other JNI functions may be called.
    if (e->ExceptionCheck()) {
      e->ExceptionClear();
      ADD_FAILURE() << "takeCalls threw";
      return "";
    }
    std::string out = toStd(e, s);
    e->DeleteLocalRef(s);
    return out;
  }
  // Sets a static boolean of the Java class. It keeps its value across tests, so a test that
  // depends on an answer sets it first.
  void setAnswer(const char* field, bool value) {
    JNIEnv* e = env();
    e->SetStaticBooleanField(klass_, e->GetStaticFieldID(klass_, field, "Z"),
                             value ? JNI_TRUE : JNI_FALSE);
  }
  // Copies the UTF-16 units straight out of the Java string, so no conversion can hide a
  // difference. The length counts units, not characters: the balloon U+1F388 takes two, D83C and
  // DF88.
  std::u16string lastText() {
    JNIEnv* e = env();
    auto s = static_cast<jstring>(e->GetStaticObjectField(
        klass_, e->GetStaticFieldID(klass_, "lastText", "Ljava/lang/String;")));
    std::u16string out(static_cast<size_t>(e->GetStringLength(s)), u'\0');
    e->GetStringRegion(s, 0, e->GetStringLength(s), reinterpret_cast<jchar*>(out.data()));
    e->DeleteLocalRef(s);
    return out;
  }

  harness::Session session_;
  jclass klass_ = nullptr;
};

TEST_F(BridgeJni, EveryHostMethodIsCalledWithItsArguments) {
  EXPECT_EQ(AndroidJniPackage, std::string(kClass));
  // The lambdas capture nothing, so they convert to plain function pointers.
  struct Case {
    void (*call)();
    const char* recorded;
  };
  const Case cases[] = {
      {[] { GameApplication::showInterstitial(); }, "showInterstitial()"},
      {[] { GameApplication::storeScreenName("FoodCatch"); }, "storeScreenName(FoodCatch)"},
      {[] { GameApplication::sendLevelCompleteStatus("ComPopShow"); },
       "sendLevelCompleteStatus(ComPopShow)"},
      {[] { TextToSpeechController::text_To_Speech("Catch the falling food", "en"); },
       "StopTextToSpeech();PlayTextToSpeech(Catch the falling food)"},
      {[] { GameApplication::RequestPermission(); }, "RequestPermission()"},
      {[] { (void)GameApplication::isPermissionGiven(); }, "isPermissionGiven()"},
      {[] { GameApplication::SaveImageToGallery("//tmp/w/Tindalo.png"); },
       "SaveImageToGallery(//tmp/w/Tindalo.png)"},
      {[] { GameApplication::Open_Share_Sheet(); }, "Open_Share_Sheet()"},
      {[] { GameApplication::RequestCameraPermission(); }, "RequestCameraPermission()"},
      {[] { (void)GameApplication::isCameraPermissionGiven(); }, "isCameraPermissionGiven()"},
      {[] { GameApplication::CallLiveCamera(12, 340, 560, -1); }, "CallLiveCamera(12,340,560,-1)"},
      {[] { GameApplication::HideCamera(); }, "HideCamera()"},
      {[] { GameApplication::ShowCamera(); }, "ShowCamera()"},  // throws on the Java side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    c.call();
    // Matters most for the last case, whose Java method throws: the bridge must have cleared the
    // exception, while the call itself is still on record.
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_EQ(takeCalls(), c.recorded);
  }
  EXPECT_EQ(eng::UserDefault::instance().getStringForKey("CLASSNAME"), "FoodCatch");
}

TEST_F(BridgeJni, TextReachesJavaIntactWhateverItsBytes) {
  TextToSpeechController::text_To_Speech("F\xC3\xBCnf \xF0\x9F\x8E\x88");  // "Fünf" and a balloon
  EXPECT_EQ(lastText(), u"F\u00fcnf \U0001F388");
  // FF can never occur in UTF-8, and C3 needs a continuation byte but is followed by a blank, so
  // each becomes one U+FFFD.
  TextToSpeechController::text_To_Speech("bad \xFF\xC3 end");  // invalid UTF-8 is replaced
  EXPECT_EQ(lastText(), u"bad \uFFFD\uFFFD end");
  EXPECT_FALSE(env()->ExceptionCheck());
}

// The two methods get opposite answers, so mixing them up would show. Going from true to false and
// back would reveal an answer that was cached.
TEST_F(BridgeJni, BoolMethodsReturnWhatJavaReturns) {
  for (bool answer : {true, false, true}) {
    setAnswer("permissionAnswer", answer);
    setAnswer("cameraAnswer", !answer);
    EXPECT_EQ(GameApplication::isPermissionGiven(), answer);
    EXPECT_EQ(GameApplication::isCameraPermissionGiven(), !answer);
  }
}

TEST_F(BridgeJni, MissingMethodsAndClassesAreSkippedSilently) {
  setAnswer("permissionAnswer", true);
  bridge::callStaticVoid("noSuchMethod", "()V");
  bridge::callStaticVoid("showInterstitial", "(I)V", {3});  // right name, wrong signature
  // The method exists with this signature, but an int is passed where it takes a string, so the
  // call must be dropped before it reaches Java.
  bridge::callStaticVoid("storeScreenName", "(Ljava/lang/String;)V", {7});  // args misfit
  EXPECT_FALSE(bridge::callStaticBool("noSuchAnswer", "()Z"));
  EXPECT_FALSE(env()->ExceptionCheck());
  EXPECT_EQ(takeCalls(), "");

  AndroidJniPackage = "org/tindalo/nowhere/AppActivity";
  GameApplication::showInterstitial();
  // The Java answer was set to true above, so false can only mean that the class was not found.
  EXPECT_FALSE(GameApplication::isPermissionGiven());
  EXPECT_FALSE(env()->ExceptionCheck());

  AndroidJniPackage = kClass;  // the bridge still works after the failures
  EXPECT_TRUE(GameApplication::isPermissionGiven());
  EXPECT_EQ(takeCalls(), "isPermissionGiven()");
}

// SetUp has already resolved a package, so the store is changed and loaded again. With the Java
// answer set to true, a false result shows that Java was not asked.
TEST_F(BridgeJni, NoStoredPackageMeansNoCall) {
  eng::UserDefault::instance().setStringForKey(bridge::kPackageNameKey, "");
  loadJniPackage();
  setAnswer("permissionAnswer", true);
  GameApplication::showInterstitial();
  EXPECT_FALSE(GameApplication::isPermissionGiven());
  EXPECT_EQ(takeCalls(), "");
}

}  // namespace
