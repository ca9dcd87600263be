// Free functions that build the shared timed actions. Action... and NodeAction... run on
// the given node now; rAction... and rActSet... return an action for a sequence. Seconds,
// scale factors, degrees, parent coordinates.
#pragma once

#include <string>

#include "engine/actions.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/sprite.h"

// Jelly family: all end at scale 1; t is the whole duration.
void ActionSimpleJelly(eng::Node* node, float t, float ignored = 0);
void ActionSmartSimpleJelly(eng::Node* node, float s, float t);  // (s, 2-s), (2-s, s), 1
void ActionSmartSimpleJelly(eng::Node* node, float a, float b, float t);
// times repeats (-1 = without end), each: wait delay, (a, d), (b, c), 1.
void ActionSmartSimpleJelly(eng::Node* node, float a, float b, float c, float d, float t,
                            float delay, int times);
void ActionDoubleJelly(eng::Node* node, float t, float ignored = 0);
void ActionSmartDoubleJelly(eng::Node* node, float ignored, float t, float delay);
void ActionBouncingJelly(eng::Node* node, float t, float delay);

void ActionScale(eng::Node* node, float factor, float t, float delay);
void ActionScaleInOut(eng::Node* node, float factor, float t, float delay, int times);
void ActionScaleXY(eng::Node* node, float fx, float fy, float t, float delay);
void ActionScaleXYZ(eng::Node* node, float fx, float fy, float fz, float t, float delay);
void ActionOpacity(eng::Node* node, float opacity, float t, float delay);
void ActionRotation(eng::Node* node, float angle, float t, float delay);
void ActionRotationX(eng::Node* node, float angle, float t, float delay);
void ActionRotationY(eng::Node* node, float angle, float t, float delay);
void ActionRotationXY(eng::Node* node, float ax, float ay, float t, float delay);
void ActionRotationDefault(eng::Node* node, float t, float delay);
void ActionMoveBy(eng::Node* node, float dx, float dy, float t, float delay);
void ActionMoveTo(eng::Node* node, float x, float y, float t, float delay);
void ActionMoveTo(eng::Node* node, float delay, float t, eng::Vec2 target);  // note the order

void NodeActionDefault(eng::Node* node);
void NodeActionDefaultScale(eng::Node* node);
void NodeStopAction(eng::Node* node);
void HideNode(eng::Node* node);
void ShowNode(eng::Node* node);
void HideNodeWithOpacity(eng::Node* node);
void ShowNodeWithOpacity(eng::Node* node);

eng::ActionInterval* rActionScaleZero(float t, float delay);
eng::ActionInterval* rActionPopOpen(float t, float delay);
eng::ActionInterval* rActionPopClose(float t, float delay);
eng::ActionInterval* rActionProgress(float t, float delay);
eng::ActionInterval* rActionEaseEntry(eng::Vec2 target, float delay, float t);
eng::ActionInterval* rActionEaseExit(eng::Vec2 target, float delay, float t);
eng::ActionInterval* rActionEntry(eng::Vec2 target, float delay, float t);
eng::ActionInterval* rActionEntry(eng::Vec2 target, int side, float delay, float t);
// prefix + "1.png" .. prefix + count + ".png"; loops -1 = without end; last frame stays.
eng::ActionInterval* rActionAnimate(const std::string& prefix, int count, float delay, int loops);
eng::ActionInterval* rActionAnimate(const std::string* names, int count, float delay, int loops);
eng::ActionInterval* rActionTextureChange(const std::string& file);

eng::ActionInterval* rActSetTexture(eng::Sprite* sprite, const std::string& file);
eng::ActionInterval* rActSetString(eng::Label* label, const std::string& text);
eng::ActionInterval* rActSetLocalZorder(eng::Node* node, int z);
eng::ActionInterval* rActSetTag(eng::Node* node, int tag);
eng::ActionInterval* rActSetName(eng::Node* node, const std::string& name);
// The pointer must stay valid until the action runs (globals).
eng::ActionInterval* rActSetBool(bool* target, bool value);
eng::ActionInterval* rActSetInt(int* target, int value);
eng::ActionInterval* rActSetFloat(float* target, float value);
eng::ActionInterval* rActSetString(std::string* target, const std::string& value);
