/*
 * Turns the XML plist text of a particle effect into a ParticleConfig with bounded numbers.
 * parseParticleConfig insists on a dictionary with a finite maxParticles, then reads the fields
 * through Reader, which supplies defaults and clamps what it finds. An embedded picture is
 * base64-decoded if needed, then inflated or taken as it is. Structural errors fail the parse,
 * while a bad picture only yields a warning. The caller's config is replaced in one move at the
 * end, so a failed parse leaves it untouched.
 */
#include "engine/particle_config.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "engine/plist.h"

namespace eng {
namespace {

// Caps both inflated output and pictures stored uncompressed, so a small compressed entry cannot
// expand without bound.
constexpr size_t kMaxImageBytes = 16u << 20;
constexpr float kBig = 1e6f;

struct Reader {
  const PlistValue& dict;
  // A missing key returns the fallback unclamped; the range applies only to values found in the
  // file.
  float get(const char* key, float fallback, float lo = -kBig, float hi = kBig) const {
    const PlistValue* v = dict.find(key);
    if (!v) return fallback;
    double d = v->asNumber(fallback);
    return float(std::clamp(d, double(lo), double(hi)));
  }
  // Builds keys such as "startColor" + "Red"; each channel is held to 0..1.
  Color4F color(const std::string& prefix, float fallback) const {
    auto c = [&](const char* channel) { return get((prefix + channel).c_str(), fallback, 0, 1); };
    return {c("Red"), c("Green"), c("Blue"), c("Alpha")};
  }
  std::string string(const char* key) const {
    const PlistValue* v = dict.find(key);
    return v ? v->asString() : std::string();
  }
};

// gzip magic, or a zlib header (deflate, window <= 32K, check bits): a PNG or JPEG never
// starts like either.
bool looksCompressed(const std::string& raw) {
  if (raw.size() < 2) return false;
  const unsigned b0 = uint8_t(raw[0]), b1 = uint8_t(raw[1]);
  if (b0 == 0x1f && b1 == 0x8b) return true;
  // The two header bytes, read big-endian, must divide by 31: 0x78 0x9c gives 30876 = 31 * 996.
  return (b0 & 0x0f) == 8 && (b0 >> 4) <= 7 && ((b0 << 8) | b1) % 31 == 0;
}

// `raw`: the bytes after base64 decoding.
bool decodeImage(std::string raw, std::string& png, std::string& why) {
  if (looksCompressed(raw)) {
    if (!inflateBytes(raw, png, kMaxImageBytes)) {
      why = "embedded texture does not inflate";
      return false;
    }
    return true;
  }
  // Some tools store the picture uncompressed; the image loader tells by its content.
  if (raw.size() > kMaxImageBytes || raw.empty()) {
    why = "embedded texture is empty or too large";
    return false;
  }
  png = std::move(raw);
  return true;
}

}  // namespace

// Additive needs destination 1 with source 1 or 770; every other pair, including the parser's
// default 770/771, becomes Alpha.
BlendMode ParticleConfig::blendMode() const {
  constexpr int ONE = 1, SRC_ALPHA = 770;
  if (blendDestination == ONE && (blendSource == SRC_ALPHA || blendSource == ONE))
    return BlendMode::Additive;
  return BlendMode::Alpha;
}

// Returns true only when the stream reaches its end; on any failure `out` is left empty, never
// partly filled.
bool inflateBytes(std::string_view in, std::string& out, size_t limit) {
  out.clear();
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;  // +32: zlib or gzip header
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  // zlib counts input in a narrower type than size_t, so the length is capped rather than wrapped.
  zs.avail_in = uInt(std::min<size_t>(in.size(), 0xffffffffu));
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    // Z_STREAM_END can arrive together with the last bytes, so it must fall through to the append
    // below.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    size_t produced = sizeof buf - zs.avail_out;
    // Tested before appending, so `out` never exceeds the limit; a total exactly equal to it
    // passes.
    if (out.size() + produced > limit) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.append(buf, produced);
    if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
      rc = Z_DATA_ERROR;  // truncated stream
      break;
    }
  }
  // Failures inside the loop break instead of returning, so that zlib's state is released here.
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) out.clear();
  return rc == Z_STREAM_END;
}

bool parseParticleConfig(std::string_view xml, ParticleConfig& out, std::string& error,
                         std::string* warning) {
  std::optional<PlistValue> root = parsePlist(xml, &error);
  if (!root) return false;
  if (!root->isDict()) {
    error = "root is not a dictionary";
    return false;
  }
  const PlistValue* max = root->find("maxParticles");
  // The NAN fallback makes a non-numeric entry fail the same test as an infinite one.
  if (!max || !std::isfinite(max->asNumber(NAN))) {
    error = "no numeric maxParticles";
    return false;
  }
  Reader r{*root};
  ParticleConfig c;
  // Clamping precedes the cast because converting an out-of-range float to int is undefined.
  c.maxParticles = int(r.get("maxParticles", 0, 0, ParticleConfig::kMaxParticles));
  c.emitter = r.get("emitterType", 0) == 1 ? ParticleConfig::Emitter::Radius
                                           : ParticleConfig::Emitter::Gravity;
  float pos = r.get("positionType", 0);
  c.positionType = pos == 1   ? ParticleConfig::PositionType::Relative
                   : pos == 2 ? ParticleConfig::PositionType::Grouped
                              : ParticleConfig::PositionType::Free;
  c.duration = r.get("duration", -1, -1, kBig);
  // Folds every negative duration into one value: -0.5 also becomes -1.
  if (c.duration < 0) c.duration = -1;
  c.life = r.get("particleLifespan", 0, 0, 1e4f);
  c.lifeVar = r.get("particleLifespanVariance", 0, -1e4f, 1e4f);
  // Enough to replace particles as they expire: 100 particles living 2 seconds give 50 per second.
  // Zero life would divide by zero, so it gives rate 0.
  float defaultRate = c.life > 0 ? float(c.maxParticles) / c.life : 0;
  c.emissionRate = r.get("emissionRate", defaultRate, 0, kBig);
  c.angle = r.get("angle", 0);
  c.angleVar = r.get("angleVariance", 0);
  c.sourcePosVar = {r.get("sourcePositionVariancex", 0), r.get("sourcePositionVariancey", 0)};
  c.startSize = r.get("startParticleSize", 0, -1e4f, 1e4f);
  c.startSizeVar = r.get("startParticleSizeVariance", 0, -1e4f, 1e4f);
  // Absence yields -1, which stays distinct from an explicit 0.
  c.endSize = r.get("finishParticleSize", -1, -1e4f, 1e4f);
  c.endSizeVar = r.get("finishParticleSizeVariance", 0, -1e4f, 1e4f);
  c.startSpin = r.get("rotationStart", 0);
  c.startSpinVar = r.get("rotationStartVariance", 0);
  c.endSpin = r.get("rotationEnd", 0);
  c.endSpinVar = r.get("rotationEndVariance", 0);
  c.startColor = r.color("startColor", 1);
  c.startColorVar = r.color("startColorVariance", 0);
  c.endColor = r.color("finishColor", 1);
  c.endColorVar = r.color("finishColorVariance", 0);
  c.gravity = {r.get("gravityx", 0), r.get("gravityy", 0)};
  c.speed = r.get("speed", 0);
  c.speedVar = r.get("speedVariance", 0);
  c.radialAccel = r.get("radialAcceleration", 0);
  c.radialAccelVar = r.get("radialAccelVariance", 0);
  c.tangentialAccel = r.get("tangentialAcceleration", 0);
  c.tangentialAccelVar = r.get("tangentialAccelVariance", 0);
  c.maxRadius = r.get("maxRadius", 0);
  c.maxRadiusVar = r.get("maxRadiusVariance", 0);
  c.minRadius = r.get("minRadius", 0);
  c.minRadiusVar = r.get("minRadiusVariance", 0);
  c.rotatePerSecond = r.get("rotatePerSecond", 0);
  c.rotatePerSecondVar = r.get("rotatePerSecondVariance", 0);
  c.blendSource = int(r.get("blendFuncSource", 770, -1, 1e5f));
  c.blendDestination = int(r.get("blendFuncDestination", 771, -1, 1e5f));
  c.textureFileName = r.string("textureFileName");
  if (const PlistValue* data = root->find("textureImageData")) {
    std::string raw, why = "embedded texture is not base64";
    // A Data value is used as stored; any other type is read as base64 text.
    bool ok = data->type() == PlistValue::Type::Data ? (raw = data->asString(), true)
                                                     : decodeBase64(data->asString(), raw);
    // Must come before decodeImage, which rejects empty input.
    if (ok && raw.empty())
      ok = true;  // an empty entry means "no embedded picture"
    else if (ok)
      ok = decodeImage(std::move(raw), c.textureImage, why);
    // The parse still succeeds here, with textureImage left empty.
    if (!ok && warning) *warning = why;
  }
  out = std::move(c);
  return true;
}

}  // namespace eng
