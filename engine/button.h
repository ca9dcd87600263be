// Button widget: normal and pressed pictures, optional zoom on press, touch events began,
// moved, ended (released inside), cancelled. A press that turns into a drag of more than
// about 10 units inside a scroll view cancels and scrolls instead.
#pragma once

#include <functional>
#include <string>

#include "engine/sprite.h"

namespace eng {

class EventListenerTouchOneByOne;
class ScrollView;
struct Touch;

enum class ButtonEvent { Began, Moved, Ended, Canceled };

class Button : public Sprite {
 public:
  static Button* create(const std::string& normal, const std::string& pressed = "");
  bool init(const std::string& normal, const std::string& pressed);
  ~Button() override;

  using Callback = std::function<void(Button*, ButtonEvent)>;
  void addTouchEventListener(Callback cb) { callback_ = std::move(cb); }
  void setPressedActionEnabled(bool zoom) { zoomOnPress_ = zoom; }  // zoom on press
  bool isPressedActionEnabled() const { return zoomOnPress_; }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  bool isHighlighted() const { return pressed_; }
  const std::string& getNormalFile() const { return normalFile_; }

  void onEnter() override;
  const char* typeName() const override { return "Button"; }

  // Used by the scroll view when it takes a drag over: the press ends with "cancelled"; the
  // rest of the touch goes to the scroll view.
  void cancelPress();

  // Zoom on press, relative to the scale the button had when pressed.
  static constexpr float kPressedZoom = 1.1f;

 private:
  // Inside the content rect (edges included) with every ancestor visible and not at scale 0,
  // and inside the enclosing scroll view's visible rectangle.
  bool hitTest(const Vec2& world) const;
  ScrollView* enclosingScrollView() const;
  void setHighlighted(bool on);
  void report(ButtonEvent e);
  bool onBegan(Touch* t);
  void onMoved(Touch* t);
  void onEnded(Touch* t);
  void onCancelled(Touch* t);
  Callback callback_;
  std::string normalFile_, pressedFile_;
  bool zoomOnPress_ = true;
  bool enabled_ = true;
  bool pressed_ = false;   // highlighted: pressed with the finger inside
  bool tracking_ = false;  // a press that has not ended or been cancelled
  float baseScaleX_ = 1, baseScaleY_ = 1;
  EventListenerTouchOneByOne* listener_ = nullptr;  // retained
};

}  // namespace eng
