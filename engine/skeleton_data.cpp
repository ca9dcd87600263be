/*
 * Turns an atlas text and a skeleton JSON into a SkeletonData and computes poses from it.
 * parseAtlas runs first and parseSkeletonJson takes its result, reading bones, slots, skins and
 * animations in that order because the later ones look up names the earlier ones registered. Both
 * build into a local object and hand it over only on success, so a failure leaves the caller's
 * output untouched. At run time setupPose gives the starting pose, apply lays one animation over
 * it, and worldTransforms turns the finished pose into matrices, relying on parents standing
 * before their children.
 */
#include "engine/skeleton_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <unordered_map>

namespace eng {
namespace {

using nlohmann::json;

constexpr float kDegToRad = std::numbers::pi_v<float> / 180;
// Atlas coordinates beyond this are nonsense, and keep all arithmetic on them exact.
constexpr int kMaxAtlasCoord = 1 << 20;
// Lengths, angles and times from a file: finite and far from float overflow.
constexpr double kMaxValue = 1e7;

// Carriage return is in the set so that atlas lines with CRLF endings read the same; newline is
// not, because the text is split on it first.
std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// "a, b[, c, d]" into exactly `n` integers.
bool parseInts(std::string_view v, int* out, int n) {
  // Needs exactly n - 1 commas: "1, 2" passes for n = 2, while "1" and "1, 2, 3" fail. out may be
  // partly written on failure, so use it only after a true result.
  for (int i = 0; i < n; ++i) {
    size_t comma = v.find(',');
    std::string_view part = trim(v.substr(0, comma));
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    long long x = 0;
    auto r = std::from_chars(part.data(), part.data() + part.size(), x);
    // from_chars stops at the first character it cannot use, so the ptr test is what rejects
    // "12px".
    if (part.empty() || r.ec != std::errc() || r.ptr != part.data() + part.size()) return false;
    if (x < -kMaxAtlasCoord || x > kMaxAtlasCoord) return false;
    out[i] = int(x);
    if (i + 1 < n) {
      if (comma == std::string_view::npos) return false;
      v = v.substr(comma + 1);
    } else if (comma != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// With y pointing up, 90 degrees takes (1, 0) to (0, 1). Zero returns early, so unrotated corners
// keep their exact values.
Vec2 rotateCcw(Vec2 p, float degrees) {
  if (degrees == 0) return p;
  const float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Nesting depth of a JSON text, strings skipped; bounds the parser's and the destructor's
// recursion before either runs.
bool nestingWithin(std::string_view text, int limit) {
  // Depth counts open containers: [[1]] reaches 2 and fails a limit of 1. Escapes are followed
  // because an escaped quote does not end a string, and a bracket after it must still not count.
  int depth = 0;
  bool inString = false, escaped = false;
  for (char ch : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (ch == '\\')
        escaped = true;
      else if (ch == '"')
        inString = false;
      continue;
    }
    if (ch == '"')
      inString = true;
    else if (ch == '[' || ch == '{') {
      if (++depth > limit) return false;
    } else if (ch == ']' || ch == '}')
      --depth;
  }
  return true;
}

struct JsonReader {
  std::string error;

  bool fail(const std::string& msg) {
    // The first message stays, as it is nearest the cause. Returning false lets a caller report
    // and leave in one statement.
    if (error.empty()) error = msg;
    return false;
  }

  // A number member, `def` when absent; a member of another type is an error.
  bool number(const json& o, const char* key, float def, float& out) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
      out = def;
      return true;
    }
    if (!it->is_number()) return fail(std::string("'") + key + "' is not a number");
    double v = it->get<double>();
    if (!std::isfinite(v)) return fail(std::string("'") + key + "' is not finite");
    out = float(std::clamp(v, -kMaxValue, kMaxValue));
    return true;
  }

  // An absent or null optional member leaves out as it was, so callers set their default
  // beforehand; attachment relies on this for its type.
  bool string(const json& o, const char* key, std::string& out, bool required = false) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
      if (required) return fail(std::string("'") + key + "' missing");
      return true;
    }
    if (!it->is_string()) return fail(std::string("'") + key + "' is not a string");
    out = it->get<std::string>();
    return true;
  }

  // "rrggbbaa" (or "rrggbb").
  bool color(const json& o, const char* key, Color4F& out) {
    std::string hex;
    if (!string(o, key, hex)) return false;
    if (hex.empty()) return true;
    if (hex.size() != 8 && hex.size() != 6) return fail(std::string("bad colour '") + key + "'");
    // Alpha starts at 1 for the six-digit form: "ff8000" gives 1, 128/255, 0 and 1.
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
      unsigned v = 0;
      // A pair must be consumed whole; the ptr test rejects "1g", of which from_chars would read
      // just the first digit.
      auto r = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, v, 16);
      if (r.ec != std::errc() || r.ptr != hex.data() + 2 * i + 2)
        return fail(std::string("bad colour '") + key + "'");
      ch[i] = float(v) / 255;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
};

// The corners and page pixels of a region attachment.
void placeAttachment(RegionAttachment& att, const AtlasRegion* region, float x, float y,
                     float rotation, float scaleX, float scaleY) {
  // A packed region may have had its transparent border cut away: width and height are what
  // remains, origWidth and origHeight the full picture, and the offset is where the remainder sits
  // in it. Without a region the attachment's own size stands in for both, giving the full
  // rectangle.
  const float regionW = region ? float(region->width) : att.width;
  const float regionH = region ? float(region->height) : att.height;
  const float origW = region ? float(region->origWidth) : att.width;
  const float origH = region ? float(region->origHeight) : att.height;
  const float offX = region ? float(region->offsetX) : 0;
  const float offY = region ? float(region->offsetY) : 0;
  // Example: att.width 64 for a 128 wide original gives sx 0.5 at scaleX 1. With 100 pixels left
  // after an offset of 10, x1 = -32 + 5 = -27 and x2 = -27 + 50 = 23. A zero original size gives a
  // factor of zero instead of a division by zero.
  const float sx = origW > 0 ? att.width / origW * scaleX : 0;
  const float sy = origH > 0 ? att.height / origH * scaleY : 0;
  const float x1 = -att.width / 2 * scaleX + offX * sx;
  const float y1 = -att.height / 2 * scaleY + offY * sy;
  const float x2 = x1 + regionW * sx, y2 = y1 + regionH * sy;
  // The UVs below depend on this corner order: lower left, lower right, upper right, upper left
  // for positive scales. The corners turn about the attachment's own centre first and are shifted
  // by x, y afterwards.
  const Vec2 local[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  for (int i = 0; i < 4; ++i) att.corners[i] = rotateCcw(local[i], rotation) + Vec2(x, y);
  if (!region) return;
  // Page pixels count y downwards while corners count it upwards, so an unrotated lower left
  // corner takes ry + h.
  const float rx = float(region->x), ry = float(region->y);
  const float w = float(region->width), h = float(region->height);
  // w and h are the upright size, so on the page a turned picture covers h across and w down, and
  // its lower left corner lies at the lower right of that area.
  if (region->rotated) {
    // The picture lies turned a quarter counter-clockwise in an h x w area.
    att.uvs[0] = {rx + h, ry + w};
    att.uvs[1] = {rx + h, ry};
    att.uvs[2] = {rx, ry};
    att.uvs[3] = {rx, ry + w};
  } else {
    att.uvs[0] = {rx, ry + h};
    att.uvs[1] = {rx + w, ry + h};
    att.uvs[2] = {rx + w, ry};
    att.uvs[3] = {rx, ry};
  }
}

// Fills out section by section. The atlas must not move or change while lookups go on, since
// regionIndex holds views of its names.
struct SkeletonParser : JsonReader {
  const Atlas& atlas;
  float scale;
  SkeletonData& out;
  std::unordered_map<std::string, int> boneIndex, slotIndex;

  std::unordered_map<std::string_view, int> regionIndex;  // first region of each name

  SkeletonParser(const Atlas& a, float s, SkeletonData& o) : atlas(a), scale(s), out(o) {
    for (size_t i = 0; i < atlas.regions.size(); ++i)
      regionIndex.emplace(atlas.regions[i].name, int(i));
  }

  // A bone can only name a parent listed before it, so cycles cannot occur and worldTransforms
  // needs a single forward pass. Only the first bone may go without a parent.
  bool bones(const json& root) {
    auto it = root.find("bones");
    if (it == root.end()) return fail("no bones");
    if (!it->is_array() || it->empty()) return fail("'bones' is not a non-empty array");
    for (const json& b : *it) {
      if (!b.is_object()) return fail("bone is not an object");
      BoneData bone;
      std::string parent;
      if (!string(b, "name", bone.name, true) || !string(b, "parent", parent) ||
          !number(b, "x", 0, bone.x) || !number(b, "y", 0, bone.y) ||
          !number(b, "rotation", 0, bone.rotation) || !number(b, "scaleX", 1, bone.scaleX) ||
          !number(b, "scaleY", 1, bone.scaleY))
        return false;
      // Only lengths take the scale; angles and scale factors do not depend on it.
      bone.x *= scale;
      bone.y *= scale;
      if (!parent.empty()) {
        auto p = boneIndex.find(parent);
        if (p == boneIndex.end()) return fail("bone '" + bone.name + "': unknown parent");
        bone.parent = p->second;
      } else if (!out.bones.empty()) {
        return fail("bone '" + bone.name + "' has no parent");
      }
      if (!boneIndex.emplace(bone.name, int(out.bones.size())).second)
        return fail("bone '" + bone.name + "' twice");
      out.bones.push_back(std::move(bone));
    }
    return true;
  }

  // Slot order is kept because it is the drawing order. Setup attachments are collected by name,
  // in step with out.slots, since the skins that resolve them have not been read yet.
  bool slots(const json& root, std::vector<std::string>& setupNames) {
    auto it = root.find("slots");
    if (it == root.end()) return true;
    if (!it->is_array()) return fail("'slots' is not an array");
    for (const json& s : *it) {
      if (!s.is_object()) return fail("slot is not an object");
      SlotData slot;
      std::string bone, attachment, blend;
      if (!string(s, "name", slot.name, true) || !string(s, "bone", bone, true) ||
          !string(s, "attachment", attachment) || !string(s, "blend", blend) ||
          !color(s, "color", slot.color))
        return false;
      auto b = boneIndex.find(bone);
      if (b == boneIndex.end()) return fail("slot '" + slot.name + "': unknown bone");
      slot.bone = b->second;
      slot.blend = blend == "additive" ? BlendMode::Additive : BlendMode::Alpha;
      if (!slotIndex.emplace(slot.name, int(out.slots.size())).second)
        return fail("slot '" + slot.name + "' twice");
      out.slots.push_back(std::move(slot));
      setupNames.push_back(std::move(attachment));
    }
    return true;
  }

  // The region is looked up by path, then name, then the attachment's key, whichever is first not
  // empty. Other types return before anything is recorded, so a slot naming one later gets -1 and
  // shows nothing.
  bool attachment(int slot, const std::string& key, const json& a) {
    if (!a.is_object()) return fail("attachment '" + key + "' is not an object");
    std::string type = "region", path;
    if (!string(a, "type", type) || !string(a, "path", path)) return false;
    if (type != "region") return true;  // meshes and the like: not drawn
    if (path.empty() && !string(a, "name", path)) return false;
    if (path.empty()) path = key;
    RegionAttachment att;
    att.name = key;
    float x, y, rotation, sx, sy;
    if (!number(a, "x", 0, x) || !number(a, "y", 0, y) || !number(a, "rotation", 0, rotation) ||
        !number(a, "scaleX", 1, sx) || !number(a, "scaleY", 1, sy) ||
        !number(a, "width", 32, att.width) || !number(a, "height", 32, att.height) ||
        !color(a, "color", att.color))
      return false;
    att.width *= scale;
    att.height *= scale;
    auto found = regionIndex.find(path);
    const AtlasRegion* region =
        found == regionIndex.end() ? nullptr : &atlas.regions[size_t(found->second)];
    // A missing region does not fail the load: its path is noted once, and the corners are still
    // computed and count towards the setup bounds.
    if (region)
      att.region = found->second;
    else if (std::find(out.missingRegions.begin(), out.missingRegions.end(), path) ==
             out.missingRegions.end())
      out.missingRegions.push_back(path);
    placeAttachment(att, region, x * scale, y * scale, rotation, sx, sy);
    out.skin[size_t(slot)].emplace_back(key, int(out.attachments.size()));
    out.attachments.push_back(std::move(att));
    return true;
  }

  bool skinAttachments(const json& perSlot) {
    if (!perSlot.is_object()) return fail("skin attachments are not an object");
    for (auto s = perSlot.begin(); s != perSlot.end(); ++s) {
      auto slot = slotIndex.find(s.key());
      if (slot == slotIndex.end()) continue;  // a slot this skeleton does not have
      if (!s->is_object()) return fail("skin slot '" + s.key() + "' is not an object");
      for (auto a = s->begin(); a != s->end(); ++a)
        if (!attachment(slot->second, a.key(), *a)) return false;
    }
    return true;
  }

  // The "default" skin, else the first; as an array of named skins or a name-keyed object.
  bool skins(const json& root) {
    // One list per slot, even without skins, so findAttachment can index by slot.
    out.skin.assign(out.slots.size(), {});
    auto it = root.find("skins");
    if (it == root.end()) return true;
    const json* chosen = nullptr;
    if (it->is_array()) {
      for (const json& s : *it) {
        if (!s.is_object()) return fail("skin is not an object");
        std::string name;
        if (!string(s, "name", name)) return false;
        // The first skin is held until one named default turns up, which ends the search.
        if (!chosen || name == "default") chosen = &s;
        if (name == "default") break;
      }
      if (!chosen) return true;
      auto a = chosen->find("attachments");
      if (a == chosen->end()) return true;
      return skinAttachments(*a);
    }
    if (!it->is_object()) return fail("'skins' is neither an array nor an object");
    if (it->empty()) return true;
    auto d = it->find("default");
    // nlohmann::json keeps object members sorted by key, so the fallback here is the first name in
    // that order, not in the file's.
    return skinAttachments(d != it->end() ? *d : it->begin().value());
  }

  // Reads one timeline into tl, whose kind must already be set. slot matters for attachment keys
  // alone; bone timelines pass -1.
  bool keys(const json& list, Timeline& tl, int slot) {
    if (!list.is_array()) return fail("timeline is not an array");
    for (const json& k : list) {
      if (!k.is_object()) return fail("key is not an object");
      Timeline::Key key;
      if (!number(k, "time", 0, key.time)) return false;
      key.time = std::max(0.f, key.time);
      switch (tl.kind) {
        case Timeline::Kind::Rotate:
          if (!number(k, k.contains("angle") ? "angle" : "value", 0, key.a)) return false;
          break;
        case Timeline::Kind::Translate:
          if (!number(k, "x", 0, key.a) || !number(k, "y", 0, key.b)) return false;
          key.a *= scale;
          key.b *= scale;
          break;
        case Timeline::Kind::Scale:
          // Scale keys multiply the setup scale, so an absent one must mean 1, not 0.
          if (!number(k, "x", 1, key.a) || !number(k, "y", 1, key.b)) return false;
          break;
        case Timeline::Kind::Attachment: {
          std::string name;
          if (!string(k, "name", name)) return false;
          // -1 empties the slot; a name the chosen skin lacks gives -1 as well.
          key.attachment = name.empty() ? -1 : out.findAttachment(slot, name);
          break;
        }
      }
      auto curve = k.find("curve");
      // A curve other than the string "stepped" is played by apply as a straight line.
      key.stepped = curve != k.end() && curve->is_string() && *curve == "stepped";
      tl.keys.push_back(key);
    }
    // apply searches by time, so keys must ascend. Stability keeps file order among equal times,
    // and apply then starts from the last of them.
    std::stable_sort(
        tl.keys.begin(), tl.keys.end(),
        [](const Timeline::Key& a, const Timeline::Key& b) { return a.time < b.time; });
    return true;
  }

  bool animation(const std::string& name, const json& a) {
    if (!a.is_object()) return fail("animation '" + name + "' is not an object");
    AnimationData anim;
    anim.name = name;
    // Timelines without keys are dropped because apply reads the first key unchecked. Keys are
    // sorted by now, so the last one holds the latest time, and the duration becomes the largest
    // of these.
    auto add = [&](Timeline tl) {
      if (tl.keys.empty()) return;
      anim.duration = std::max(anim.duration, tl.keys.back().time);
      anim.timelines.push_back(std::move(tl));
    };
    if (auto b = a.find("bones"); b != a.end()) {
      if (!b->is_object()) return fail("animation '" + name + "': 'bones' is not an object");
      for (auto bone = b->begin(); bone != b->end(); ++bone) {
        auto idx = boneIndex.find(bone.key());
        if (idx == boneIndex.end()) continue;  // timelines of bones this skeleton lacks
        if (!bone->is_object()) return fail("bone timelines are not an object");
        static const std::pair<const char*, Timeline::Kind> kinds[] = {
            {"rotate", Timeline::Kind::Rotate},
            {"translate", Timeline::Kind::Translate},
            {"scale", Timeline::Kind::Scale}};
        for (const auto& [key, kind] : kinds) {
          auto list = bone->find(key);
          if (list == bone->end()) continue;
          Timeline tl;
          tl.kind = kind;
          tl.target = idx->second;
          if (!keys(*list, tl, -1)) return false;
          add(std::move(tl));
        }
      }
    }
    if (auto s = a.find("slots"); s != a.end()) {
      if (!s->is_object()) return fail("animation '" + name + "': 'slots' is not an object");
      for (auto slot = s->begin(); slot != s->end(); ++slot) {
        auto idx = slotIndex.find(slot.key());
        if (idx == slotIndex.end()) continue;
        if (!slot->is_object()) return fail("slot timelines are not an object");
        auto list = slot->find("attachment");
        if (list == slot->end()) continue;
        Timeline tl;
        tl.kind = Timeline::Kind::Attachment;
        tl.target = idx->second;
        if (!keys(*list, tl, idx->second)) return false;
        add(std::move(tl));
      }
    }
    out.animations.push_back(std::move(anim));
    return true;
  }

  bool animations(const json& root) {
    auto it = root.find("animations");
    if (it == root.end()) return true;
    if (!it->is_object()) return fail("'animations' is not an object");
    for (auto a = it->begin(); a != it->end(); ++a)
      if (!animation(a.key(), *a)) return false;
    return true;
  }
};

}  // namespace

const AtlasRegion* Atlas::find(std::string_view name) const {
  for (const AtlasRegion& r : regions)
    if (r.name == name) return &r;
  return nullptr;
}

bool parseAtlas(std::string_view text, Atlas& out, std::string& error) {
  // Works line by line: a blank line closes the page, the next filled line names a new one, a line
  // without a colon opens a region, and a line with one describes the open region, or the page
  // while none is open.
  Atlas atlas;
  bool expectPage = true;
  AtlasRegion* region = nullptr;
  bool regionSized = false;
  auto fail = [&](const std::string& msg) {
    error = msg;
    return false;
  };
  // Closes the open region, if there is one. A missing size is an error; when no original size was
  // given, the region counts as untrimmed and its own size is used. False implies that region is
  // set, so callers may read its name for the message.
  auto finishRegion = [&]() {
    if (!region) return true;
    if (!regionSized) return false;
    if (region->origWidth == 0 && region->origHeight == 0) {
      region->origWidth = region->width;
      region->origHeight = region->height;
    }
    return true;
  };
  if (text.find('\0') != std::string_view::npos) return fail("atlas holds a NUL byte");
  size_t lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    const std::string where = "atlas line " + std::to_string(lineNo) + ": ";
    if (line.empty()) {
      if (!finishRegion()) return fail(where + "region '" + region->name + "' has no size");
      expectPage = true;
      region = nullptr;
      continue;
    }
    if (expectPage) {
      if (!finishRegion()) return fail(where + "region '" + region->name + "' has no size");
      atlas.pages.push_back({std::string(line), 0, 0});
      expectPage = false;
      region = nullptr;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      // Must come before the push_back, which may move the regions and leave the pointer to the
      // previous one dangling.
      if (!finishRegion()) return fail(where + "region '" + region->name + "' has no size");
      atlas.regions.push_back({});
      region = &atlas.regions.back();
      region->name = std::string(line);
      region->page = int(atlas.pages.size()) - 1;
      regionSized = false;
      continue;
    }
    std::string_view key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
    int v[4];
    if (!region) {
      if (key == "size") {
        if (!parseInts(value, v, 2) || v[0] < 0 || v[1] < 0) return fail(where + "bad page size");
        atlas.pages.back().width = v[0];
        atlas.pages.back().height = v[1];
      }
      continue;  // format, filter, repeat, pma: nothing to do with them here
    }
    if (key == "xy") {
      if (!parseInts(value, v, 2) || v[0] < 0 || v[1] < 0) return fail(where + "bad xy");
      region->x = v[0];
      region->y = v[1];
    } else if (key == "size") {
      if (!parseInts(value, v, 2) || v[0] < 0 || v[1] < 0) return fail(where + "bad size");
      region->width = v[0];
      region->height = v[1];
      regionSized = true;
    } else if (key == "bounds") {
      if (!parseInts(value, v, 4) || v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0)
        return fail(where + "bad bounds");
      region->x = v[0];
      region->y = v[1];
      region->width = v[2];
      region->height = v[3];
      regionSized = true;
    } else if (key == "orig") {
      if (!parseInts(value, v, 2) || v[0] < 0 || v[1] < 0) return fail(where + "bad orig");
      region->origWidth = v[0];
      region->origHeight = v[1];
    } else if (key == "offset") {
      // Offsets may be negative, unlike sizes and positions.
      if (!parseInts(value, v, 2)) return fail(where + "bad offset");
      region->offsetX = v[0];
      region->offsetY = v[1];
    } else if (key == "offsets") {
      if (!parseInts(value, v, 4) || v[2] < 0 || v[3] < 0) return fail(where + "bad offsets");
      region->offsetX = v[0];
      region->offsetY = v[1];
      region->origWidth = v[2];
      region->origHeight = v[3];
    } else if (key == "rotate") {
      // placeAttachment handles just the quarter turn, so other angles stop the load.
      if (value == "true" || value == "90")
        region->rotated = true;
      else if (value == "false" || value == "0")
        region->rotated = false;
      else
        return fail(where + "unsupported rotate '" + std::string(value.substr(0, 20)) + "'");
    }
    // index, split, pad: not used by skeletons
  }
  // The last region has no later line to close it.
  if (!finishRegion()) return fail("region '" + region->name + "' has no size");
  if (atlas.pages.empty()) return fail("atlas has no page");
  if (atlas.regions.empty()) return fail("atlas has no region");
  out = std::move(atlas);
  return true;
}

const AnimationData* SkeletonData::findAnimation(std::string_view name) const {
  for (const AnimationData& a : animations)
    if (a.name == name) return &a;
  return nullptr;
}

// A slot of -1 or past the end finds nothing, and the -1 returned is what callers store for an
// empty slot.
int SkeletonData::findAttachment(int slot, std::string_view name) const {
  if (slot < 0 || size_t(slot) >= skin.size()) return -1;
  for (const auto& [n, index] : skin[size_t(slot)])
    if (n == name) return index;
  return -1;
}

std::vector<BonePose> SkeletonData::setupPose() const {
  std::vector<BonePose> pose(bones.size());
  for (size_t i = 0; i < bones.size(); ++i)
    pose[i] = {bones[i].x, bones[i].y, bones[i].rotation, bones[i].scaleX, bones[i].scaleY};
  return pose;
}

// Bone values are computed from the setup, not from the pose passed in. Two tracks that move the
// same bone therefore do not add up: the later call wins.
void SkeletonData::apply(const AnimationData& anim, float time, std::vector<BonePose>& pose,
                         std::vector<int>& slotAttachments) const {
  for (const Timeline& tl : anim.timelines) {
    const auto& k = tl.keys;
    if (time < k.front().time) continue;  // before its first key a timeline leaves the setup
    // The last key at or before `time`.
    size_t i =
        size_t(std::upper_bound(k.begin(), k.end(), time,
                                [](float t, const Timeline::Key& key) { return t < key.time; }) -
               k.begin()) -
        1;
    if (tl.kind == Timeline::Kind::Attachment) {
      if (size_t(tl.target) < slotAttachments.size())
        slotAttachments[size_t(tl.target)] = k[i].attachment;
      continue;
    }
    float a = k[i].a, b = k[i].b;
    // The last key has nothing to move towards and is held, as is a stepped one until the next.
    // Between keys at 0.5 and 1, time 0.75 gives f = 0.5.
    if (i + 1 < k.size() && !k[i].stepped) {
      const float span = k[i + 1].time - k[i].time;
      const float f = span > 0 ? (time - k[i].time) / span : 1;
      float da = k[i + 1].a - a;
      // Example: from 170 to -170, da is -340, which rounds to -1 turn and becomes +20, so halfway
      // is 180 rather than 0.
      if (tl.kind == Timeline::Kind::Rotate) da -= 360 * std::round(da / 360);  // short way
      a += da * f;
      b += (k[i + 1].b - b) * f;
    }
    // A negative target turns into a huge size_t, so one comparison covers both ends.
    if (size_t(tl.target) >= pose.size()) continue;
    BonePose& p = pose[size_t(tl.target)];
    const BoneData& setup = bones[size_t(tl.target)];
    switch (tl.kind) {
      case Timeline::Kind::Rotate:
        p.rotation = setup.rotation + a;
        break;
      case Timeline::Kind::Translate:
        p.x = setup.x + a;
        p.y = setup.y + b;
        break;
      case Timeline::Kind::Scale:
        p.scaleX = setup.scaleX * a;
        p.scaleY = setup.scaleY * b;
        break;
      case Timeline::Kind::Attachment:
        break;
    }
  }
}

std::vector<AffineTransform> SkeletonData::worldTransforms(
    const std::vector<BonePose>& pose) const {
  std::vector<AffineTransform> world(bones.size());
  for (size_t i = 0; i < bones.size() && i < pose.size(); ++i) {
    const BonePose& p = pose[i];
    const float r = p.rotation * kDegToRad, c = std::cos(r), s = std::sin(r);
    // The first two pairs are the bone's scaled x and y axes, the last its position: at 90 degrees
    // with scaleX 2, the x axis becomes (0, 2).
    const AffineTransform local{c * p.scaleX, s * p.scaleX, -s * p.scaleY, c * p.scaleY, p.x, p.y};
    const int parent = bones[i].parent;
    // The parent's matrix is ready because its index is lower. The product applies the bone's own
    // transform first, then the parent's.
    world[i] = parent >= 0 && size_t(parent) < i ? world[size_t(parent)] * local : local;
  }
  return world;
}

bool parseSkeletonJson(std::string_view text, const Atlas& atlas, float scale, SkeletonData& out,
                       std::string& error) {
  if (!std::isfinite(scale)) scale = 1;
  if (!nestingWithin(text, kMaxJsonDepth)) {
    error = "JSON nested too deeply";
    return false;
  }
  try {
    // With exceptions turned off, bad text comes back as a discarded value.
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
      error = "not valid JSON";
      return false;
    }
    if (!root.is_object()) {
      error = "JSON root is not an object";
      return false;
    }
    SkeletonData data;
    data.atlas = atlas;
    // Bound to data's own copy of the atlas, so the region indexes stored in attachments refer to
    // data.atlas.
    SkeletonParser p(data.atlas, scale, data);
    std::vector<std::string> setupNames;
    if (!p.bones(root) || !p.slots(root, setupNames) || !p.skins(root) || !p.animations(root)) {
      error = p.error;
      return false;
    }
    // Names can be resolved only now that the skin is read; one the skin lacks leaves the slot
    // empty.
    for (size_t i = 0; i < data.slots.size(); ++i)
      if (!setupNames[i].empty())
        data.slots[i].setupAttachment = data.findAttachment(int(i), setupNames[i]);

    const std::vector<AffineTransform> world = data.worldTransforms(data.setupPose());
    // The first finite corner sets the box, because growing it from 0 would wrongly take in the
    // origin. Corners spanning (10, 5) to (30, 25) give a box at (10, 5), 20 by 20; with no
    // corners the box is a default Rect.
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const SlotData& slot : data.slots) {
      if (slot.setupAttachment < 0) continue;
      const RegionAttachment& att = data.attachments[size_t(slot.setupAttachment)];
      for (const Vec2& c : att.corners) {
        const Vec2 q = world[size_t(slot.bone)].apply(c);
        if (!q.isFinite()) continue;
        if (!any) {
          x0 = x1 = q.x;
          y0 = y1 = q.y;
          any = true;
        }
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
      }
    }
    data.setupBounds = any ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
    out = std::move(data);
    return true;
  } catch (const std::exception& e) {
    // Type errors cannot reach here through the checked reads; this is out of memory.
    error = std::string("skeleton unreadable: ") + e.what();
    return false;
  }
}

}  // namespace eng
