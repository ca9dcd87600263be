// Headless driving of the engine with a fixed 1/60 s step: SDL's dummy video and audio
// drivers and the software renderer on a surface, so nothing needs a display or a sound
// device. The test harness and the script runner are built on this.
#pragma once

#include <string>

#include "engine/event_dispatcher.h"
#include "engine/math.h"

namespace eng::headless {

constexpr double kStep = 1.0 / 60;

// SDL init with the dummy drivers; a headless view of w x h pixels set on the director.
// recordAudio: the recording audio backend instead of the mixer.
bool start(int widthPx, int heightPx, bool recordAudio = true);
void stop();  // resets the director, caches and audio; SDL stays initialised
bool isStarted();

void frames(int n);  // n frames of kStep
// Seconds rounded to whole frames (0.3 s is exactly 18 frames).
void seconds(double s);
int framesFor(double s);

// Input in window pixels (y down, as SDL reports it), delivered on the next frame.
void touchDown(int id, Vec2 px);
void touchMove(int id, Vec2 px);
void touchUp(int id, Vec2 px);
void touchCancel(int id, Vec2 px);
void key(KeyCode k);  // press and release

bool screenshot(const std::string& path);  // draws the current frame first

}  // namespace eng::headless
