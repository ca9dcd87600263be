// The desktop side of the host activity: native handlers for the bridge under the same
// class, method and signature keys the Android activity offers, so the game cannot tell
// the two apart. Speech goes through espeak-ng, usage reports into a JSON-lines log, saved
// pictures into the user's pictures folder; ads and the camera are drawn as placeholders.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge.h"
#include "engine/ref.h"

namespace eng {
class Node;
class Scene;
}  // namespace eng

namespace host {

// The package name the desktop host stores under bridge::kPackageNameKey; the game builds
// the activity class name from it.
inline constexpr const char* kPackageName = "org/tindalo/desktop";
inline constexpr const char* kActivityClass = "org/tindalo/desktop/AppActivity";

// Seconds an interstitial placeholder stays up unless tapped away.
inline constexpr double kInterstitialSeconds = 2.5;

// Node names of the host's overlays in the running scene (dumps, tests).
inline constexpr const char* kInterstitialName = "HostInterstitial";
inline constexpr const char* kCameraName = "HostCamera";

struct HostOptions {
  bool headless = false;         // speech is recorded, not spoken
  bool denyPermissions = false;  // the permission methods answer false
  bool noMethods = false;        // answers no method at all, as a host without them would
  // Where the host's own output lines go (the share sheet's path); default stdout.
  std::function<void(const std::string&)> print;
};

class DesktopHost : public bridge::Backend {
 public:
  // Makes the host the bridge's backend, stores the package name in the user defaults and
  // takes the director's scene observer (forwarded to setSceneListener's function).
  // The bridge owns the host; the pointer stays valid until uninstall().
  static DesktopHost* install(const HostOptions& opts);
  static void uninstall();
  static DesktopHost* current();

  explicit DesktopHost(HostOptions opts);
  ~DesktopHost() override;

  bool callVoid(const std::string& cls, const std::string& method, const std::string& signature,
                const std::vector<bridge::Arg>& args) override;
  bool callBool(const std::string& cls, const std::string& method, const std::string& signature,
                bool* result) override;

  // Called with each scene that becomes the running one, after the host moved its overlays.
  void setSceneListener(std::function<void(eng::Scene*)> fn) { sceneListener_ = std::move(fn); }
  void onSceneChanged(eng::Scene* scene);

  // What was asked to be spoken, in order (every run; the only effect when headless).
  const std::vector<std::string>& spokenTexts() const { return spoken_; }
  int interstitialsShown() const { return interstitials_; }
  eng::Node* interstitial() const { return card_.get(); }
  eng::Node* camera() const { return camera_.get(); }

  std::string usageLogPath() const;
  // ~/Pictures/Tindalo, or $XDG_PICTURES_DIR/Tindalo when that is an absolute path.
  static std::string picturesFolder();
  // Copies a regular file that lies inside the writable path into the pictures folder under
  // a fresh name; the new file's path, or nothing (and a warning) when refused or failed.
  std::optional<std::string> saveImageToGallery(const std::string& path);
  const std::string& lastSavedPicture() const { return lastSaved_; }

 private:
  using Handler = std::function<bool(const std::vector<bridge::Arg>&)>;
  void addVoid(const std::string& method, const std::string& signature, Handler h);
  void addBool(const std::string& method, std::function<bool()> h);

  void speak(const std::string& text);
  void stopSpeech();
  void showInterstitial();
  void closeInterstitial();
  void appendUsage(const std::string& event, const std::string& value);
  void showCamera(int left, int top, int width, int height);
  void attachOverlay(eng::Node* node, int z);
  void print(const std::string& line);

  HostOptions opts_;
  std::vector<std::pair<std::string, Handler>> voids_;
  std::vector<std::pair<std::string, std::function<bool()>>> bools_;
  std::function<void(eng::Scene*)> sceneListener_;
  std::vector<std::string> spoken_;
  int interstitials_ = 0;
  eng::RefPtr<eng::Node> card_;
  eng::RefPtr<eng::Node> camera_;
  std::string lastSaved_;
  bool speechReady_ = false, speechTried_ = false;
};

}  // namespace host
