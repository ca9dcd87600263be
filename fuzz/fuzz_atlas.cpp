// Skeleton atlases; an atlas that loads is then used for the fixture skeleton, whose
// attachments look their regions up in it.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/skeleton_data.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so the file is read once and not for each input.
  static const std::string skeleton = fuzz::fixture("skeleton/Fixture Unicorn.json");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::Atlas atlas;
  std::string error;
  // Refusing the input is a valid outcome; the checks below apply only to atlases the parser
  // accepted.
  if (!eng::parseAtlas(text, atlas, error)) return 0;
  fuzz::require(!atlas.pages.empty() && !atlas.regions.empty(), "empty atlas accepted");
  for (const auto& r : atlas.regions) {
    // The page index is signed, so both ends are tested before it is compared as a size.
    fuzz::require(r.page >= 0 && size_t(r.page) < atlas.pages.size(), "region page out of range");
    fuzz::require(r.width >= 0 && r.height >= 0 && r.origWidth >= 0 && r.origHeight >= 0,
                  "negative region size");
  }
  eng::SkeletonData sk;
  if (eng::parseSkeletonJson(skeleton, atlas, 1, sk, error)) {
    for (const auto& att : sk.attachments) {
      // Only the upper bound is checked: a negative region passes. The skeleton's own atlas is the
      // one indexed, not the local one.
      fuzz::require(att.region < int(sk.atlas.regions.size()), "attachment region out of range");
      for (const auto& c : att.corners) fuzz::require(fuzz::finite(c), "non-finite corner");
    }
  }
  return 0;
}
