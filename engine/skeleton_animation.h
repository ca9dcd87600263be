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
#include "engine/skeleton_data.h"

namespace eng {

class SkeletonAnimation : public Node {
 public:
  static SkeletonAnimation* createWithJsonFile(const std::string& json, const std::string& atlas,
                                               float scale = 1);
  bool init(const std::string& json, const std::string& atlas, float scale);
  ~SkeletonAnimation() override;

  void setAnimation(int track, const std::string& name, bool loop);  // replaces the track
  // Queued after the track's last entry: with delay <= 0 it starts when that entry ends (a
  // looped one at the end of its current loop) plus delay; with delay > 0, that many seconds
  // after the last entry started. On an empty track it starts after delay.
  void addAnimation(int track, const std::string& name, bool loop, float delay = 0);
  void clearTracks();
  std::string getCurrentAnimation(int track = 0) const;  // "" when none
  const std::string& getJsonFile() const { return json_; }
  const std::string& getAtlasFile() const { return atlas_; }
  bool isEmpty() const;  // nothing loaded
  bool hasAnimation(const std::string& name) const;

  // The current pose, for tests and tools: null / "" when there is no such bone or slot.
  const BonePose* findBonePose(const std::string& bone) const;
  std::string getSlotAttachment(const std::string& slot) const;
  const SkeletonData* getData() const;  // null when empty

  void update(float dt) override;
  void onEnter() override;
  void draw(Renderer& renderer, const VisitState& self) override;
  Rect getBoundingBox() const override;
  const char* typeName() const override { return "SkeletonAnimation"; }

 private:
  struct Loaded;
  struct State;
  void applyPose();
  // The named animation, or null (the rest pose) with one warning per file and name.
  const AnimationData* findOrWarn(const std::string& name) const;
  static std::shared_ptr<const Loaded> load(const std::string& json, const std::string& atlas,
                                            float scale);
  std::string json_, atlas_;
  std::shared_ptr<const Loaded> data_;
  std::unique_ptr<State> state_;
};

}  // namespace eng
