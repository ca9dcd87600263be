/*
 * Plays named skeletal animations on a scene node and draws the result as textured quads. load
 * parses the atlas and then the skeleton into one shared, read-only bundle, while a node keeps its
 * own tracks and pose in State. Each step of time, and each change to what a track is playing,
 * ends in applyPose, which rebuilds the pose from the rest pose and lays the tracks over it; draw
 * only reads what applyPose left. When loading fails, data_ stays null and the node still accepts
 * calls but shows nothing.
 */
#include "engine/skeleton_animation.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/asset_manifest.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/texture.h"

namespace eng {

// Nodes share this through a pointer to const, so nothing in it may change after load. pages runs
// parallel to data.atlas.pages, and a page without a texture keeps a null entry so that
// region.page still picks the right one.
struct SkeletonAnimation::Loaded {
  SkeletonData data;
  std::vector<RefPtr<Texture>> pages;  // one per atlas page
};

// What belongs to one node alone. pose and world are indexed like the skeleton's bones,
// slotAttachments like its slots, and applyPose fills all three together. A negative
// slotAttachments entry means the slot shows nothing.
struct SkeletonAnimation::State {
  struct Entry {
    const AnimationData* anim = nullptr;  // null: an unknown name, the rest pose
    bool loop = false;
    double delay = 0;  // queued: track time of the previous entry at which this one starts
    double wait = 0;   // current: seconds left before its time starts to run
    double time = 0;
  };
  struct Track {
    Entry current;
    std::deque<Entry> queue;
  };
  std::map<int, Track> tracks;  // applied in ascending order; a higher track wins
  std::vector<BonePose> pose;
  std::vector<int> slotAttachments;
  std::vector<AffineTransform> world;  // bone to skeleton
};

namespace {

// insert reports whether the key was new, so a key logs once in the life of the process. Callers
// append a newline and a second part when one file can raise different warnings.
void warnOnce(const std::string& key, const std::string& message) {
  static auto* warned = new std::unordered_set<std::string>;
  if (warned->insert(key).second) logWarning(message);
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& json,
                                                         const std::string& atlas, float scale) {
  return createAutoreleased<SkeletonAnimation>(json, atlas, scale);
}

// Succeeds even when load returns null, so a bad file gives an empty node rather than a failed
// creation. state_ must exist before applyPose, which dereferences it at once.
bool SkeletonAnimation::init(const std::string& json, const std::string& atlas, float scale) {
  if (!Node::init()) return false;
  json_ = json;
  atlas_ = atlas;
  state_ = std::make_unique<State>();
  data_ = load(json, atlas, scale);
  applyPose();
  return true;
}

// Defined here because State is complete only in this file, and unique_ptr needs the full type to
// delete it.
SkeletonAnimation::~SkeletonAnimation() = default;

bool SkeletonAnimation::isEmpty() const { return data_ == nullptr; }

const SkeletonData* SkeletonAnimation::getData() const { return data_ ? &data_->data : nullptr; }

bool SkeletonAnimation::hasAnimation(const std::string& name) const {
  return data_ && data_->data.findAnimation(name);
}

const AnimationData* SkeletonAnimation::findOrWarn(const std::string& name) const {
  if (!data_) return nullptr;  // an empty node has warned about its file already
  const AnimationData* anim = data_->data.findAnimation(name);
  if (!anim)
    warnOnce(json_ + '\n' + name,
             "skeleton " + escapeName(json_) + " has no animation \"" + escapeName(name) + "\"");
  return anim;
}

// Starts from time zero even if the same animation is already playing. The queue goes too, since
// its start times were measured on the entry being replaced.
void SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
  State::Entry e;
  e.loop = loop;
  e.anim = findOrWarn(name);
  State::Track& t = state_->tracks[track];
  t.queue.clear();
  t.current = e;
  applyPose();
}

void SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop, float delay) {
  if (!std::isfinite(delay)) delay = 0;
  State::Entry e;
  e.loop = loop;
  e.anim = findOrWarn(name);
  auto it = state_->tracks.find(track);
  if (it == state_->tracks.end()) {
    // A track not yet in the map has no previous entry to measure from, so the delay becomes a
    // plain countdown.
    e.wait = std::max(0.f, delay);
    state_->tracks[track].current = e;
    applyPose();
    return;
  }
  State::Track& t = it->second;
  const State::Entry& last = t.queue.empty() ? t.current : t.queue.back();
  // The time within `last` at which this entry takes over.
  const double sinceStart = t.queue.empty() ? last.time : 0;
  // Example: a looped 2 s animation at time 5 is in its third pass, so delay 0 gives 2 * (1 +
  // floor(2.5)) = 6, the end of that pass. A last entry still in the queue counts from 0, which
  // gives the end of its first pass.
  double start = delay;
  if (delay <= 0) {
    const double d = last.anim ? last.anim->duration : 0;
    if (last.loop && d > 0)
      start = d * (1 + std::floor(sinceStart / d)) + delay;
    else
      start = std::max(d, sinceStart) + delay;
  }
  e.delay = std::max(0.0, start);
  t.queue.push_back(e);
}

void SkeletonAnimation::clearTracks() {
  state_->tracks.clear();
  applyPose();
}

std::string SkeletonAnimation::getCurrentAnimation(int track) const {
  auto it = state_->tracks.find(track);
  if (it == state_->tracks.end() || !it->second.current.anim) return "";
  return it->second.current.anim->name;
}

// The pointer is into the pose vector that applyPose replaces, so read it before the next update
// or track change.
const BonePose* SkeletonAnimation::findBonePose(const std::string& bone) const {
  if (!data_) return nullptr;
  const auto& bones = data_->data.bones;
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == bone) return &state_->pose[i];
  return nullptr;
}

std::string SkeletonAnimation::getSlotAttachment(const std::string& slot) const {
  if (!data_) return "";
  const auto& slots = data_->data.slots;
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == slot) {
      int a = state_->slotAttachments[i];
      return a >= 0 ? data_->data.attachments[size_t(a)].name : "";
    }
  return "";
}

void SkeletonAnimation::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

// A negative or non-finite dt counts as zero, since a NaN would stay in the track times from then
// on.
void SkeletonAnimation::update(float dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  for (auto& [index, t] : state_->tracks) {
    double step = dt;
    State::Entry& cur = t.current;
    if (cur.wait > 0) {
      // What is left of the step after the countdown plays at once: wait 0.1 with dt 0.25 starts
      // the animation 0.15 s in.
      cur.wait -= step;
      if (cur.wait > 0) continue;
      step = -cur.wait;
      cur.wait = 0;
    }
    cur.time += step;
    // Queued entries take over at their start time; the overshoot carries into them.
    while (!t.queue.empty() && t.current.time >= t.queue.front().delay) {
      // One long step may pass several entries, hence the loop. With the current time at 2.3 and
      // the next start at 2.0, the new entry begins at 0.3, which is then tested against the entry
      // after it.
      const double over = t.current.time - t.queue.front().delay;
      t.current = t.queue.front();
      t.queue.pop_front();
      t.current.time = over;
    }
  }
  applyPose();
}

void SkeletonAnimation::applyPose() {
  State& s = *state_;
  if (!data_) return;
  const SkeletonData& d = data_->data;
  // The reset is needed because apply writes only the bones and slots its timelines target;
  // without it, values from a replaced animation would linger.
  s.pose = d.setupPose();
  s.slotAttachments.resize(d.slots.size());
  for (size_t i = 0; i < d.slots.size(); ++i) s.slotAttachments[i] = d.slots[i].setupAttachment;
  for (const auto& [index, t] : s.tracks) {
    const State::Entry& e = t.current;
    if (!e.anim) continue;
    const double dur = e.anim->duration;
    // Looped time wraps here only, so 5 s into a 2 s animation reads the pose at 1 s, while the
    // stored time stays unwrapped for comparison with queued start times. A zero duration is taken
    // first because fmod by zero gives NaN.
    double time = e.time;
    if (dur <= 0)
      time = 0;
    else if (e.loop)
      time = std::fmod(time, dur);
    else
      time = std::min(time, dur);  // a once-only animation holds its last pose
    d.apply(*e.anim, float(time), s.pose, s.slotAttachments);
  }
  s.world = d.worldTransforms(s.pose);
  markDirty();
}

Rect SkeletonAnimation::getBoundingBox() const {
  if (!data_) return Node::getBoundingBox();
  return getNodeToParentTransform().applyToRect(data_->data.setupBounds);
}

// Draws one quad per visible slot in slot order, so later slots cover earlier ones.
void SkeletonAnimation::draw(Renderer& renderer, const VisitState& self) {
  if (!data_) return;
  const AffineTransform& world = self.worldTransform;
  if (!transformIsDrawable(world)) return;
  const SkeletonData& d = data_->data;
  const State& s = *state_;
  const Color3B tint = getDisplayedColor();
  const float alpha = getDisplayedOpacity() / 255.f;
  static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
  for (size_t i = 0; i < d.slots.size(); ++i) {
    const int a = s.slotAttachments[i];
    if (a < 0) continue;
    const RegionAttachment& att = d.attachments[size_t(a)];
    if (att.region < 0) continue;
    const AtlasRegion& region = d.atlas.regions[size_t(att.region)];
    const AtlasPage& page = d.atlas.pages[size_t(region.page)];
    Texture* tex = data_->pages[size_t(region.page)].get();
    if (!tex) continue;
    // UVs are stored in page pixels and divided here. The page size from the atlas is preferred,
    // so a texture of another pixel size still maps correctly; the texture's own size serves when
    // the atlas gave none.
    const float pw = float(page.width > 0 ? page.width : tex->width());
    const float ph = float(page.height > 0 ? page.height : tex->height());
    if (!(pw > 0 && ph > 0)) continue;
    const SlotData& slot = d.slots[i];
    const AffineTransform bone = world * s.world[size_t(slot.bone)];
    // Slot and attachment colours are multiplied and clamped before the node's tint: 0.5 * 1 on a
    // tint of 255 gives 127.5, rounded to 128.
    auto channel = [](float slotC, float attC, uint8_t nodeC) {
      return uint8_t(std::lround(std::clamp(slotC * attC, 0.f, 1.f) * nodeC));
    };
    const Color4B color(channel(slot.color.r, att.color.r, tint.r),
                        channel(slot.color.g, att.color.g, tint.g),
                        channel(slot.color.b, att.color.b, tint.b),
                        channel(slot.color.a, att.color.a, uint8_t(std::lround(alpha * 255))));
    Vertex v[4];
    for (int k = 0; k < 4; ++k)
      v[k] = {bone.apply(att.corners[k]), color, {att.uvs[k].x / pw, att.uvs[k].y / ph}};
    renderer.drawTriangles(tex, v, 4, kQuad, 6, slot.blend);
  }
}

// Several nodes of one skeleton (a caller shown again and again) share one parse and its
// pages while any of them lives.
std::shared_ptr<const SkeletonAnimation::Loaded> SkeletonAnimation::load(const std::string& json,
                                                                         const std::string& atlas,
                                                                         float scale) {
  FileUtils& fu = FileUtils::instance();
  const std::string jsonPath = fu.fullPathForFilename(json);
  const std::string atlasPath = fu.fullPathForFilename(atlas);
  if (jsonPath.empty()) {
    warnOnce(json, "skeleton not found: " + escapeName(json));
    return nullptr;
  }
  if (atlasPath.empty()) {
    warnOnce(atlas, "skeleton atlas not found: " + escapeName(atlas));
    return nullptr;
  }
  // Weak pointers let the bundle die with its last node; a later load then finds the expired
  // entry, parses again and overwrites it. Scale is part of the key because it is multiplied into
  // the parsed lengths.
  static auto* cache = new std::unordered_map<std::string, std::weak_ptr<const Loaded>>;
  const std::string key = jsonPath + '\n' + atlasPath + '\n' + std::to_string(scale);
  if (auto it = cache->find(key); it != cache->end())
    if (auto alive = it->second.lock()) return alive;

  // The atlas comes first because parsing the skeleton looks up its regions. Failures are not
  // cached, so a later node tries the files again, though the same warning is not repeated.
  std::optional<std::string> atlasText = FileUtils::readFile(atlasPath);
  Atlas parsedAtlas;
  std::string error;
  if (!atlasText) {
    warnOnce(atlas, "skeleton atlas unreadable: " + escapeName(atlas));
    return nullptr;
  }
  if (!parseAtlas(*atlasText, parsedAtlas, error)) {
    warnOnce(atlas, "skeleton atlas " + escapeName(atlas) + " is corrupt: " + error);
    return nullptr;
  }
  std::optional<std::string> jsonText = FileUtils::readFile(jsonPath);
  if (!jsonText) {
    warnOnce(json, "skeleton unreadable: " + escapeName(json));
    return nullptr;
  }
  auto loaded = std::make_shared<Loaded>();
  if (!parseSkeletonJson(*jsonText, parsedAtlas, scale, loaded->data, error)) {
    warnOnce(json, "skeleton " + escapeName(json) + " is corrupt: " + error);
    return nullptr;
  }
  if (!loaded->data.missingRegions.empty()) {
    std::string names;
    for (const std::string& n : loaded->data.missingRegions)
      names += (names.empty() ? "" : ", ") + escapeName(n);
    warnOnce(json + "\nregions", "skeleton " + escapeName(json) + ": atlas " + escapeName(atlas) +
                                     " has no picture for " + names);
  }
  // A page is looked for beside its atlas first, then by its bare name.
  for (const AtlasPage& page : loaded->data.atlas.pages) {
    const std::string beside = folderOf(atlasPath) + page.name;
    Texture* t = !page.name.empty() && page.name.front() != '/' && fu.isFileExist(beside)
                     ? TextureCache::instance().get(beside)
                     : TextureCache::instance().get(page.name);
    loaded->pages.emplace_back(t);
  }
  (*cache)[key] = loaded;
  return loaded;
}

}  // namespace eng
