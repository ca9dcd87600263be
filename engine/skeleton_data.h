// Skeleton data: the JSON skeleton (bones, slots, skins with region attachments,
// animations with bone rotate/translate/scale and slot attachment timelines) and the text
// atlas it draws from. Pure parsing and posing, no pictures: the node that draws it loads
// the atlas pages. Skeleton space is y up with counter-clockwise rotations, as the files
// write it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/renderer.h"

namespace eng {

// --- atlas ---

struct AtlasPage {
  std::string name;           // picture file, relative to the atlas file's folder
  int width = 0, height = 0;  // 0 when the atlas does not say
};

struct AtlasRegion {
  std::string name;
  int page = 0;
  int x = 0, y = 0;                   // top-left of the packed picture on the page, y down
  int width = 0, height = 0;          // packed picture, before its 90-degree turn on the page
  int origWidth = 0, origHeight = 0;  // before blank borders were stripped
  int offsetX = 0, offsetY = 0;       // of the packed picture in the original, y up
  bool rotated = false;               // turned 90 degrees counter-clockwise on the page
};

struct Atlas {
  std::vector<AtlasPage> pages;
  std::vector<AtlasRegion> regions;
  const AtlasRegion* find(std::string_view name) const;  // first region of that name
};

// Both the older (xy/size/orig/offset, rotate true|false) and the newer (bounds/offsets,
// rotate in degrees) line forms. False with `error` set on anything malformed.
bool parseAtlas(std::string_view text, Atlas& out, std::string& error);

// --- skeleton ---

struct BoneData {
  std::string name;
  int parent = -1;  // always an earlier bone
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
  std::string name;
  int bone = 0;
  int setupAttachment = -1;  // index into SkeletonData::attachments, -1 for none
  Color4F color;
  BlendMode blend = BlendMode::Alpha;
};

struct RegionAttachment {
  std::string name;
  int region = -1;  // index into the atlas regions; -1 when the atlas lacks it (not drawn)
  Color4F color;
  float width = 0, height = 0;
  Vec2 corners[4];  // bone space: bottom-left, bottom-right, top-right, top-left
  Vec2 uvs[4];      // same order, 0..1 on the page, v down
};

struct BonePose {
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct Timeline {
  enum class Kind { Rotate, Translate, Scale, Attachment };
  struct Key {
    float time = 0;
    float a = 0, b = 0;    // angle, or x and y
    int attachment = -1;   // attachment timelines: index or -1 for none
    bool stepped = false;  // holds until the next key
  };
  Kind kind = Kind::Rotate;
  int target = 0;         // bone, or slot for attachment timelines
  std::vector<Key> keys;  // sorted by time, never empty
};

struct AnimationData {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
};

struct SkeletonData {
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;  // draw order
  std::vector<RegionAttachment> attachments;
  // The skin's attachments per slot: (attachment name, index into attachments).
  std::vector<std::vector<std::pair<std::string, int>>> skin;
  std::vector<AnimationData> animations;
  Atlas atlas;
  Rect setupBounds;                         // skeleton space, the setup pose's attachments
  std::vector<std::string> missingRegions;  // attachments the atlas has no picture for

  const AnimationData* findAnimation(std::string_view name) const;
  int findAttachment(int slot, std::string_view name) const;  // -1 when absent

  // Setup pose of every bone.
  std::vector<BonePose> setupPose() const;
  // Applies `anim` at `time` (seconds, already wrapped or clamped) over the pose.
  void apply(const AnimationData& anim, float time, std::vector<BonePose>& bones,
             std::vector<int>& slotAttachments) const;
  // Bone-to-skeleton transforms for a pose (parents first).
  std::vector<AffineTransform> worldTransforms(const std::vector<BonePose>& bones) const;
};

constexpr int kMaxJsonDepth = 64;
// `scale` multiplies every length (bone offsets, attachment sizes, translations). Region
// attachments find their pictures in `atlas`. False with `error` set on anything malformed
// (bad JSON, wrong types, unknown bone or slot, a bone whose parent comes later).
bool parseSkeletonJson(std::string_view json, const Atlas& atlas, float scale, SkeletonData& out,
                       std::string& error);

}  // namespace eng
