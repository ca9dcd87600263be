// SkeletonAnimation: a JSON skeleton plus a text atlas. Region attachments with bone
// rotate, translate and scale timelines and slot attachment timelines; named animations on
// tracks, looped or once, with queued animations. File names are exact. An unknown
// animation name gives a warning and the rest pose; a once-only animation holds its last
// pose. The bounding box is that of the setup pose's attachments.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"

namespace eng {

struct SkeletonData;  // parsed skeleton (skeleton_data.h)

class SkeletonAnimation : public Node {
 public:
  static SkeletonAnimation* createWithJsonFile(const std::string& json, const std::string& atlas,
                                               float scale = 1);
  bool init(const std::string& json, const std::string& atlas, float scale);
  ~SkeletonAnimation() override;

  void setAnimation(int track, const std::string& name, bool loop);  // replaces the track
  void addAnimation(int track, const std::string& name, bool loop, float delay = 0);  // queued
  void clearTracks();
  std::string getCurrentAnimation(int track = 0) const;  // "" when none
  const std::string& getJsonFile() const { return json_; }
  bool isEmpty() const;  // nothing loaded

  void update(float dt) override;
  void onEnter() override;
  void draw(Renderer& renderer, const VisitState& self) override;
  Rect getBoundingBox() const override;
  const char* typeName() const override { return "SkeletonAnimation"; }

 private:
  struct State;
  std::string json_, atlas_;
  std::shared_ptr<SkeletonData> data_;
  std::unique_ptr<State> state_;
};

}  // namespace eng
