#include "app/frame/StatusLines.h"

#include "base/Angles.h"
#include "render/RendererChoice.h"

#include <glm/geometric.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace qz::app {
namespace {

/// `s` up to its first NUL: what printf's "%s" writes of it.
std::string_view upToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

/// One formatted piece, cut at 511 bytes as a bounded printf into a
/// 512-byte buffer cuts it. Numbers are written with std::to_chars, which
/// gives printf's digits ("%d", "%zu", "%llu", "%.Nf") without its
/// format parsing.
class Piece {
public:
    static constexpr size_t kLimit = 511;

    /// Appends `s` up to its first NUL, as printf's "%s" and "%.*s" do.
    Piece& text(std::string_view s) { return put(upToNul(s)); }

    /// Appends `s` as it stands: the format's own words, digits.
    Piece& put(std::string_view s) {
        const size_t n = std::min(s.size(), kLimit - size_);
        s.copy(buffer_ + size_, n);
        size_ += n;
        return *this;
    }

    /// The same for a word of the format, copied inline (its length is
    /// known here).
    template <size_t N>
    Piece& put(const char (&word)[N]) {
        constexpr size_t kLength = N - 1;
        if (kLimit - size_ < kLength) return put(std::string_view(word, kLength));
        std::memcpy(buffer_ + size_, word, kLength);
        size_ += kLength;
        return *this;
    }

    template <typename Integer>
    Piece& integer(Integer value) {
        constexpr size_t kDigits = 24; // the longest 64-bit number and its sign
        if (kLimit - size_ >= kDigits) {
            size_ = size_t(std::to_chars(buffer_ + size_, buffer_ + size_ + kDigits, value).ptr - buffer_);
            return *this;
        }
        char digits[kDigits];
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
        return put(std::string_view(digits, size_t(r.ptr - digits)));
    }

    /// "%.{precision}f" of `value`.
    Piece& fixed(double value, int precision) {
        if (precision >= 0 && precision <= 2 && std::fabs(value) < kQuickBound) {
            // value x 10^precision, rounded once: within 2^-13 of the exact
            // product. Away from a half, its nearest whole number is the
            // exact product's, which printf's digits are.
            static constexpr double kScale[] = {1.0, 10.0, 100.0};
            const double scaled = std::fabs(value * kScale[precision]);
            // Rounded to the nearest whole number, ties to even, as
            // nearbyint rounds: below 2^52 adding 2^52 leaves no fraction
            // bits, and the addition rounds in the default mode.
            const double whole = (scaled + 0x1p52) - 0x1p52;
            if (precision == 0 || std::fabs(std::fabs(scaled - whole) - 0.5) > 0x1p-12)
                return decimal(std::signbit(value), uint64_t(whole), precision);
        }
        if (!std::isfinite(value)) {
            // printf's words for these ("inf", "-nan", ...)
            char word[8];
            std::snprintf(word, sizeof word, "%.*f", precision, value);
            return text(word);
        }
        // The longest finite double in fixed notation: 309 digits, a sign,
        // a point and the decimals.
        char digits[320];
        const std::to_chars_result r =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
        return put({digits, size_t(r.ptr - digits)});
    }

    std::string_view view() const { return {buffer_, size_}; }

private:
    /// Values below this (2^40) take the quick way in `fixed`.
    static constexpr double kQuickBound = 0x1p40;

    /// `units` / 10^decimals with its point and `decimals` digits after it;
    /// a minus sign first when `negative` (printf's "-0" included).
    Piece& decimal(bool negative, uint64_t units, int decimals) {
        switch (decimals) {
        case 0: return decimal<0>(negative, units);
        case 1: return decimal<1>(negative, units);
        default: return decimal<2>(negative, units);
        }
    }

    /// The same with the number of decimals fixed, so that the divisions
    /// are by constants.
    template <int Decimals>
    Piece& decimal(bool negative, uint64_t units) {
        constexpr size_t kDigits = 32; // a sign, 20 digits, a point and the decimals
        const bool direct = kLimit - size_ >= kDigits;
        char scratch[kDigits];
        char* const first = direct ? buffer_ + size_ : scratch;
        char* at = first;
        if (negative) *at++ = '-';
        constexpr uint64_t kDivisor = Decimals == 0 ? 1 : Decimals == 1 ? 10 : 100;
        at = std::to_chars(at, first + kDigits, units / kDivisor).ptr;
        if constexpr (Decimals > 0) {
            *at++ = '.';
            uint64_t rest = units % kDivisor;
            for (int i = Decimals - 1; i >= 0; --i) {
                at[i] = char('0' + rest % 10);
                rest /= 10;
            }
            at += Decimals;
        }
        if (!direct) return put(std::string_view(first, size_t(at - first)));
        size_ = size_t(at - buffer_);
        return *this;
    }

    char buffer_[kLimit];
    size_t size_ = 0;
};

void header(std::string& out, const StatusValues& v) {
    Piece rendered;
    if (v.presentedRate > v.renderedRate + 0.5) rendered.put(" (").fixed(v.renderedRate, 1).put(" rendered)");
    Piece p;
    p.put("Quillmoor qz-game | ").text(v.unitName).put(" | ").fixed(v.presentedRate, 1).put(" FPS");
    p.put(rendered.view()).put(" | tick ").integer(v.ticks);
    if (v.replay) p.put(" | REPLAY ");
    if (v.gamepad) p.put(" | gamepad");
    out.assign(p.view());
}

void controls(std::string& out, const StatusValues& v) {
    out.clear();
    for (size_t i = 0; i < kOverlayControls.size(); ++i) {
        if (i != 0) out += " | ";
        out += v.controlLabels[i];
        out += ' ';
        out += kOverlayControls[i].caption;
    }
    out += " | F1 overlay";
}

void combat(std::string& out, const StatusValues& v) {
    Piece vitals;
    vitals.put("health ").fixed(v.health, 0).put("/").fixed(v.maxHealth, 0).put(" | health packs ");
    vitals.integer(v.healthPacks).put(" | adrenaline ").fixed(v.adrenaline * 100.0f, 0).put("%");
    if (v.headShot) vitals.put(" HEAD SHOT");
    out.assign(vitals.view());
    out += Piece().put(" | ").text(v.weaponName).view();
    if (v.clipSize >= 0) {
        out += Piece().put(" ").integer(v.clipCount).view();
        if (v.secondClip) out += Piece().put("+").integer(*v.secondClip).view();
        out += v.unlimitedReserve ? std::string_view(" / inf") : Piece().put(" / ").integer(v.reserve).view();
    }
    if (!v.carried.empty()) {
        out += ' ';
        out += v.carried;
    }
    if (v.secondary)
        out += Piece().put(" (").text(v.secondary->first).put(" ").integer(v.secondary->second).put(")").view();
    if (v.aiming) {
        const char* word = v.aimTarget == 0 ? "free aim" : v.aimTarget == 2 ? "LOCKED" : "target";
        out += Piece().put(v.reloading ? " RELOADING" : "").put(" | ").put(word).view();
    }
    for (float hp : v.dummies) out += Piece().put(" | dummy ").fixed(hp, 0).put(" hp").view();
}

} // namespace

const EnemyStatus* nearestEnemy(const std::vector<EnemyStatus>& enemies, glm::vec3 from) {
    const EnemyStatus* best = nullptr;
    float bestDistance = 0.0f;
    for (const EnemyStatus& e : enemies) {
        if (!(e.health > 0.0f)) continue;
        const float d = glm::distance(e.position, from);
        if (best && !(d < bestDistance)) continue;
        best = &e;
        bestDistance = d;
    }
    return best;
}

namespace {

// The player line's words before and after its clip time (playerClipTime
// finds the time between them).
constexpr char kPlayerWord[] = "vessra ", kClipWord[] = " | clip ", kTimeWord[] = " t ", kPosWord[] = " | pos ";

/// The length of a word above.
template <size_t N>
constexpr size_t wordLength(const char (&)[N]) {
    return N - 1;
}

void playerLine(std::string& out, const StatusValues& v) {
    Piece p;
    p.put(kPlayerWord).text(v.stateName).put(kClipWord).text(v.clip).put(kTimeWord).fixed(v.clipTime, 2);
    p.put(kPosWord).fixed(v.position.x, 0).put(" ").fixed(v.position.y, 0).put(" ").fixed(v.position.z, 0);
    p.put(" | yaw ").fixed(v.yaw * kRadToDeg, 0);
    out.assign(p.view());
}

void unitLine(std::string& out, const StatusValues& v) {
    Piece p;
    p.put("unit ").text(v.unitName).put(" (").integer(v.loadedUnits).put(" loaded) | checkpoint ");
    p.integer(v.checkpoint).put(" | chapter ").integer(v.chapter).put(" | found ").integer(v.found[0]);
    p.put("/").integer(v.found[1]).put("/").integer(v.found[2]).put(" | music ");
    p.text(v.music.empty() ? std::string_view("-") : std::string_view(v.music));
    out.assign(p.view());
}

/// The nearest living enemy's line; empty when none lives.
void enemyLine(std::string& out, const StatusValues& v) {
    out.clear();
    const EnemyStatus* e = nearestEnemy(v.enemies, v.position);
    if (!e) return;
    Piece p;
    p.put("enemies ").integer(v.enemies.size()).put(" | nearest ").text(e->typeName).put(" ").integer(e->uid);
    p.put(" ").text(e->modeName).put(" | hp ").fixed(e->health, 0).put("/").fixed(e->maxHealth, 0);
    p.put(" | ").fixed(glm::distance(e->position, v.position), 0).put(" units");
    out.assign(p.view());
}

void warningsLine(std::string& out, const StatusValues& v) {
    out.clear();
    if (v.loadWarnings != 0) out.assign(Piece().put("!").integer(v.loadWarnings).put(" load warnings on stderr").view());
}

void waterLine(std::string& out, const StatusValues& v) {
    Piece p;
    p.put("water ").put(v.waterEnhanced ? "enhanced" : "original").put(" | ripples ");
    p.put(v.ripplesActive ? "active" : "-").put(" | splashes ").integer(v.splashes);
    out.assign(p.view());
}

void effectsLine(std::string& out, const StatusValues& v) {
    Piece p;
    p.put("effects: ").integer(v.emitters).put(" emitters | ").integer(v.particles).put(" particles | ");
    p.integer(v.glows).put(" glows | ").integer(v.fixtureLights).put(" fixture lights | ");
    p.integer(v.spriteBatches).put(" sprite batches");
    out.assign(p.view());
}

void rendererLine(std::string& out, const StatusValues& v) { out.assign(v.rendererText); }
void rtLine(std::string& out, const StatusValues& v) { out.assign(v.rtText); }
void fsrLine(std::string& out, const StatusValues& v) { out.assign(v.fsrText); }

/// One status line: how it is made, and whether two value records make
/// the same line and how one takes over those values from the other.
struct LineKind {
    void (*make)(std::string& out, const StatusValues& v);
    bool (*same)(const StatusValues& a, const StatusValues& b);
    void (*keep)(StatusValues& to, const StatusValues& from);
    /// Where not null: brings `out`, the line made from `last`, up to `v`
    /// in place when only some of its values changed; false (`out` left as
    /// it was) when the line must be made again.
    bool (*refresh)(std::string& out, const StatusValues& v, const StatusValues& last) = nullptr;
};

constexpr LineKind withRefresh(LineKind kind, bool (*refresh)(std::string&, const StatusValues&, const StatusValues&)) {
    kind.refresh = refresh;
    return kind;
}

/// The header when only the tick changed (as from one frame to the next):
/// the tick's digits and what follows them written again. A line that may
/// have been cut at the piece's limit, or would be, is made again.
bool headerTick(std::string& out, const StatusValues& v, const StatusValues& last) {
    if (v.unitName != last.unitName || !(v.presentedRate == last.presentedRate) ||
        !(v.renderedRate == last.renderedRate) || v.replay != last.replay || v.gamepad != last.gamepad)
        return false;
    constexpr std::string_view kReplay = " | REPLAY ", kGamepad = " | gamepad";
    const size_t tail = (v.replay ? kReplay.size() : 0) + (v.gamepad ? kGamepad.size() : 0);
    size_t wasDigits = 1;
    for (uint64_t rest = last.ticks; rest >= 10; rest /= 10) ++wasDigits;
    char now[24];
    const size_t nowDigits = size_t(std::to_chars(now, now + sizeof now, v.ticks).ptr - now);
    if (out.size() >= Piece::kLimit || out.size() < wasDigits + tail) return false;
    const size_t at = out.size() - wasDigits - tail;
    if (at + nowDigits + tail >= Piece::kLimit) return false;
    out.resize(at);
    out.append(now, nowDigits);
    if (v.replay) out += kReplay;
    if (v.gamepad) out += kGamepad;
    return true;
}

/// The player line when only the clip time changed (as while an
/// animation plays and the player stands): its digits written again, the
/// rest kept. A line that may have been cut at the piece's limit, or would
/// be, is made again.
bool playerClipTime(std::string& out, const StatusValues& v, const StatusValues& last) {
    if (v.stateName != last.stateName || v.clip != last.clip || v.position != last.position || !(v.yaw == last.yaw))
        return false;
    if (out.size() >= Piece::kLimit) return false;
    const size_t at = wordLength(kPlayerWord) + upToNul(v.stateName).size() + wordLength(kClipWord) +
                      upToNul(v.clip).size() + wordLength(kTimeWord);
    const size_t end = out.find(kPosWord, at);
    if (end == std::string::npos) return false;
    Piece time;
    time.fixed(v.clipTime, 2);
    const std::string_view digits = time.view();
    if (out.size() - (end - at) + digits.size() >= Piece::kLimit) return false;
    out.replace(at, end - at, digits);
    return true;
}

/// The line `make` makes from the values `Values` ties together.
template <auto Values>
constexpr LineKind lineKind(void (*make)(std::string&, const StatusValues&)) {
    return {make, [](const StatusValues& a, const StatusValues& b) { return Values(a) == Values(b); },
            [](StatusValues& to, const StatusValues& from) { Values(to) = Values(from); }};
}

/// The lines in statusLines' order with the values each is made from (the
/// player's position belongs to two lines, the unit's name to two). A
/// value that changes from one frame to the next comes first, so that a
/// changed line is told apart without comparing its names.
constexpr std::array<LineKind, 12> kLines = {
    withRefresh(lineKind<[](auto& v) {
                    return std::tie(v.ticks, v.presentedRate, v.renderedRate, v.replay, v.gamepad, v.unitName);
                }>(header),
                headerTick),
    lineKind<[](auto& v) { return std::tie(v.rendererText); }>(rendererLine),
    lineKind<[](auto& v) { return std::tie(v.rtText); }>(rtLine),
    lineKind<[](auto& v) { return std::tie(v.fsrText); }>(fsrLine),
    withRefresh(lineKind<[](auto& v) { return std::tie(v.clipTime, v.position, v.yaw, v.stateName, v.clip); }>(
                    playerLine),
                playerClipTime),
    lineKind<[](auto& v) {
        return std::tie(v.unitName, v.loadedUnits, v.checkpoint, v.chapter, v.found, v.music);
    }>(unitLine),
    lineKind<[](auto& v) { return std::tie(v.enemies, v.position); }>(enemyLine),
    lineKind<[](auto& v) { return std::tie(v.loadWarnings); }>(warningsLine),
    lineKind<[](auto& v) { return std::tie(v.waterEnhanced, v.ripplesActive, v.splashes); }>(waterLine),
    lineKind<[](auto& v) {
        return std::tie(v.emitters, v.particles, v.glows, v.fixtureLights, v.spriteBatches);
    }>(effectsLine),
    {controls,
     [](const StatusValues& a, const StatusValues& b) {
         if (a.labelsRevision && b.labelsRevision) return *a.labelsRevision == *b.labelsRevision;
         return a.controlLabels == b.controlLabels;
     },
     [](StatusValues& to, const StatusValues& from) {
         to.controlLabels = from.controlLabels;
         to.labelsRevision = from.labelsRevision;
     }},
    lineKind<[](auto& v) {
        return std::tie(v.health, v.maxHealth, v.healthPacks, v.adrenaline, v.headShot, v.weaponName, v.clipSize,
                        v.clipCount, v.secondClip, v.unlimitedReserve, v.reserve, v.carried, v.secondary, v.aiming,
                        v.reloading, v.aimTarget, v.dummies);
    }>(combat),
};

constexpr size_t kEnemyLine = 6;
constexpr size_t kWarningsLine = 7;

/// The enemy line shows only with a living enemy, the warnings line only
/// with warnings; every other line always.
bool shows(size_t line, const std::string& text) {
    return (line != kEnemyLine && line != kWarningsLine) || !text.empty();
}

} // namespace

std::vector<std::string> statusLines(const StatusValues& v) {
    std::vector<std::string> lines;
    lines.reserve(kLines.size());
    std::string text;
    for (size_t i = 0; i < kLines.size(); ++i) {
        kLines[i].make(text, v);
        if (shows(i, text)) lines.push_back(text);
    }
    return lines;
}

const std::vector<std::string>& StatusText::update(const StatusValues& v) {
    static_assert(kSlots == kLines.size());
    const bool all = !made_;
    // Every comparison reads the values of the previous update, so none is
    // kept before all are made.
    std::array<bool, kSlots> remade{};
    for (size_t i = 0; i < kSlots; ++i) remade[i] = all || !kLines[i].same(v, last_);
    // `at`: the line's place in lines_, after the shown lines before it.
    for (size_t i = 0, at = 0; i < kSlots; ++i) {
        if (!remade[i]) {
            if (shown_[i]) ++at;
            continue;
        }
        const auto place = lines_.begin() + std::ptrdiff_t(at);
        if (i != kEnemyLine && i != kWarningsLine) {
            // Always shown: made where it stands.
            const bool refreshed = shown_[i] && kLines[i].refresh && kLines[i].refresh(lines_[at], v, last_);
            if (!shown_[i]) lines_.emplace(place);
            shown_[i] = true;
            if (!refreshed) kLines[i].make(lines_[at], v);
            ++at;
            continue;
        }
        kLines[i].make(scratch_, v);
        const bool show = shows(i, scratch_);
        if (show && shown_[i]) lines_[at].swap(scratch_);
        else if (show) lines_.insert(place, scratch_);
        else if (shown_[i]) lines_.erase(place);
        shown_[i] = show;
        if (show) ++at;
    }
    for (size_t i = 0; i < kSlots; ++i)
        if (remade[i]) kLines[i].keep(last_, v);
    made_ = true;
    return lines_;
}

namespace {

/// Whether two ray-tracing statuses print the same: every field equal.
bool sameRtStatus(const render::RtStatus& a, const render::RtStatus& b) {
    // A field added to the status must be compared here too.
    static_assert(sizeof(render::RtStatus) == 56 + sizeof(std::string));
    return std::tie(a.supported, a.active, a.localLightShadows, a.ao, a.sunGi, a.blasCount, a.instanceCount,
                    a.geometryCount, a.waterInstances, a.lodMaskedInstances, a.reflections, a.tlasBuilds,
                    a.tlasUpdates, a.blasRefits, a.blasRebuilds, a.blasBuilds, a.reason) ==
           std::tie(b.supported, b.active, b.localLightShadows, b.ao, b.sunGi, b.blasCount, b.instanceCount,
                    b.geometryCount, b.waterInstances, b.lodMaskedInstances, b.reflections, b.tlasBuilds,
                    b.tlasUpdates, b.blasRefits, b.blasRebuilds, b.blasBuilds, b.reason);
}

} // namespace

const std::string& RtStatusText::update(const render::RtStatus& status, uint8_t rtMode, int32_t raysPerPixel) {
    if (status_ && rtMode == rtMode_ && raysPerPixel == raysPerPixel_ && sameRtStatus(status, *status_)) return text_;
    text_ = render::formatRtStatus(status, rtMode, raysPerPixel);
    status_ = status;
    rtMode_ = rtMode;
    raysPerPixel_ = raysPerPixel;
    return text_;
}

} // namespace qz::app
