// Skeleton JSON against the fixture atlas; every skeleton that loads is posed through each
// of its animations at a few times, as the node would.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/skeleton_data.h"
#include "fuzz_common.h"

namespace {

// Parsed on the first call and shared by later inputs. A fixture that fails to parse aborts the
// run, as no skeleton could be tested against it.
const eng::Atlas& fixtureAtlas() {
  static eng::Atlas atlas = [] {
    eng::Atlas a;
    std::string error;
    fuzz::require(eng::parseAtlas(fuzz::fixture("skeleton/Fixture Unicorn.atlas"), a, error),
                  "fixture atlas does not parse");
    return a;
  }();
  return atlas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::SkeletonData sk;
  std::string error;
  if (!eng::parseSkeletonJson(text, fixtureAtlas(), 1, sk, error)) return 0;
  fuzz::require(!sk.bones.empty(), "skeleton without bones accepted");
  // Parents must come before their children, so one forward pass can resolve them. For bone 0 this
  // leaves only a negative parent.
  for (size_t i = 0; i < sk.bones.size(); ++i)
    fuzz::require(sk.bones[i].parent < int(i), "bone parent not earlier");
  for (const auto& slot : sk.slots) {
    fuzz::require(slot.bone >= 0 && size_t(slot.bone) < sk.bones.size(), "slot bone out of range");
    // A negative index passes here; only the upper bound is tested.
    fuzz::require(slot.setupAttachment < int(sk.attachments.size()), "setup attachment range");
  }
  for (const auto& att : sk.attachments)
    fuzz::require(att.region < int(sk.atlas.regions.size()), "attachment region out of range");
  for (const auto& anim : sk.animations) {
    fuzz::require(std::isfinite(anim.duration) && anim.duration >= 0, "bad duration");
    // Samples the start, a point inside, the exact end and a time past it: a 2 second animation is
    // posed at 0, 0.74, 2 and 3.
    for (float t : {0.f, anim.duration * 0.37f, anim.duration, anim.duration + 1}) {
      auto pose = sk.setupPose();
      // Starts at -1, which passes the range check below for slots that the animation leaves
      // alone.
      std::vector<int> slots(sk.slots.size(), -1);
      sk.apply(anim, t, pose, slots);
      for (int a : slots)
        fuzz::require(a < int(sk.attachments.size()), "timeline attachment range");
      auto world = sk.worldTransforms(pose);
      // One transform per bone is required, so that a bone's index also finds its transform.
      fuzz::require(world.size() == sk.bones.size(), "world transforms per bone");
    }
  }
  return 0;
}
