#include "script/vm/ScriptSection.h"

#include "vrx/FormatError.h"

#include <bit>
#include <string_view>

namespace qz::script::vm {
namespace {

constexpr size_t kRelocationHeader = 20;
constexpr size_t kMaxNameLength = 256;

/// The id-reference map of a relocation block: the third list, then the fifth;
/// a later entry for a slot replaces an earlier one.
std::unordered_map<uint32_t, uint32_t> idReferenceMap(vrx::ByteView block) {
    std::unordered_map<uint32_t, uint32_t> map;
    if (block.size < kRelocationHeader) return map;
    const uint8_t* b = block.data;
    const uint64_t local = vrx::loadU32(b), cross = vrx::loadU32(b + 4);
    const uint64_t third = vrx::loadU32(b + 8), fourth = vrx::loadU32(b + 12), fifth = vrx::loadU32(b + 16);
    const uint64_t thirdStart = kRelocationHeader + 8 * (local + cross);
    const uint64_t fifthStart = thirdStart + 4 * (third + fourth);
    auto readList = [&](uint64_t start, uint64_t count) {
        // The whole list must lie in the block; this also bounds the map's size.
        if (start > block.size || (block.size - start) / 4 < count)
            throw vrx::FormatError("resource relocation table truncated");
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t entry = vrx::loadU32(b + start + 4 * i);
            map[(entry & 0x1FFFFFF) * 4] = entry >> 25;
        }
    };
    readList(thirdStart, third);
    readList(fifthStart, fifth);
    return map;
}

/// The relocations of a section, with a pointer to a missing section reported
/// in the script loader's own words.
std::unordered_map<uint32_t, vrx::Pointer> scriptRelocations(const vrx::Drm& drm, unsigned section) {
    static constexpr std::string_view kPrefix = "external relocation to section ";
    try {
        return drm.relocations(section);
    } catch (const vrx::FormatError& e) {
        const std::string_view text = e.what();
        if (text.starts_with(kPrefix))
            throw vrx::FormatError("script pointer to section " + std::string(text.substr(kPrefix.size())));
        throw;
    }
}

bool printable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

/// A named reference's text at `at`: printable characters, at most 256.
std::string memberName(const ScriptSection& section, uint32_t at) {
    std::string name;
    for (uint64_t p = at; p < section.size() && name.size() < kMaxNameLength; ++p) {
        const uint8_t c = section.readU8(p);
        if (!printable(c)) break;
        name.push_back(char(c));
    }
    return name;
}

/// The name at the target of the pointer `n` when the target lies in its section.
std::string nameAt(ScriptSectionCache& cache, vrx::Pointer n) {
    const ScriptSection& s = cache.get(n.section);
    return n.offset < s.size() ? memberName(s, n.offset) : std::string();
}

void readTypeIds(ScriptSectionCache& cache, const ScriptSection& section, uint64_t m, Member& member) {
    if (!(member.type & 0x80)) {
        if (section.isIdReference(m + 8)) member.typeId = section.readU32(m + 8);
        return;
    }
    const std::optional<vrx::Pointer> p = section.pointer(m + 8);
    if (!p) return;
    const ScriptSection& ps = cache.get(p->section);
    if (ps.isIdReference(p->offset)) member.typeId = ps.readU32(p->offset);
    if (const std::optional<vrx::Pointer> q = ps.pointer(uint64_t(p->offset) + 4)) {
        const ScriptSection& qs = cache.get(q->section);
        if (qs.isIdReference(uint64_t(q->offset) + 8)) member.elementTypeId = qs.readU32(uint64_t(q->offset) + 8);
    }
}

void readNamedDefault(ScriptSectionCache& cache, vrx::Pointer v, Member& member) {
    const std::optional<vrx::Pointer> r = cache.get(v.section).pointer(v.offset);
    if (!r) return;
    const ScriptSection& rs = cache.get(r->section);
    member.value = rs.readU32(r->offset);
    member.hasValue = true;
    member.target = *r;
    if (const std::optional<vrx::Pointer> n = rs.pointer(r->offset)) member.name = nameAt(cache, *n);
    if (rs.size() < 8 || r->offset > rs.size() - 8) return;
    member.extra = rs.readU32(uint64_t(r->offset) + 4);
    member.hasExtra = true;
    for (size_t k = 0; k < member.words.size(); ++k) {
        const uint64_t at = uint64_t(r->offset) + 4 + 4 * k;
        if (at + 4 > rs.size()) break;
        member.words[k] = rs.readU32(at);
    }
    if (member.name.empty()) {
        if (const std::optional<vrx::Pointer> n = rs.pointer(uint64_t(r->offset) + 4)) member.name = nameAt(cache, *n);
    }
}

} // namespace

std::string readPastEnd(unsigned section, uint64_t offset) {
    return "script section " + std::to_string(section) + ": read past end at " + std::to_string(offset);
}

ScriptSection::ScriptSection(const vrx::Drm& drm, unsigned section)
    : drm_(&drm), section_(section), data_(drm.sections.at(section).data),
      relocations_(scriptRelocations(drm, section)),
      idReferences_(idReferenceMap(drm.sections[section].relocationBytes)) {}

const uint8_t* ScriptSection::at(uint64_t offset, size_t width) const {
    if (offset > data_.size || data_.size - offset < width) throw vrx::FormatError(readPastEnd(section_, offset));
    return data_.data + offset;
}

uint32_t ScriptSection::readU32(uint64_t offset) const { return vrx::loadU32(at(offset, 4)); }
uint16_t ScriptSection::readU16(uint64_t offset) const { return vrx::loadU16(at(offset, 2)); }
uint8_t ScriptSection::readU8(uint64_t offset) const { return *at(offset, 1); }
float ScriptSection::readF32(uint64_t offset) const { return std::bit_cast<float>(readU32(offset)); }

std::optional<vrx::Pointer> ScriptSection::pointer(uint64_t offset) const {
    if (offset > UINT32_MAX) return std::nullopt;
    const auto it = relocations_.find(uint32_t(offset));
    if (it == relocations_.end()) return std::nullopt;
    return it->second;
}

bool ScriptSection::isIdReference(uint64_t offset) const { return idReferenceType(offset) >= 0; }

int ScriptSection::idReferenceType(uint64_t offset) const {
    if (offset > UINT32_MAX) return -1;
    const auto it = idReferences_.find(uint32_t(offset));
    return it == idReferences_.end() ? -1 : int(it->second);
}

std::string ScriptSection::textAt(uint32_t offset) const {
    const uint8_t* begin = at(offset, 0);
    const uint8_t* end = data_.data + data_.size;
    const uint8_t* p = begin;
    while (p != end && *p != 0) ++p;
    return std::string(reinterpret_cast<const char*>(begin), size_t(p - begin));
}

const ScriptSection& ScriptSectionCache::get(unsigned section) {
    if (section >= drm_->sections.size())
        throw vrx::FormatError("script pointer to section " + std::to_string(section));
    auto it = readers_.find(section);
    if (it == readers_.end()) it = readers_.emplace(section, ScriptSection(*drm_, section)).first;
    return it->second;
}

ScriptArray readArray(ScriptSectionCache& cache, const ScriptSection& section, uint32_t slotOffset) {
    const std::optional<vrx::Pointer> t = section.pointer(slotOffset);
    if (!t) return {};
    if (t->offset < 4) throw vrx::FormatError("script array without a count");
    const ScriptSection& target = cache.get(t->section);
    return {*t, target.readU32(t->offset - 4)};
}

Member readMember(ScriptSectionCache& cache, const ScriptSection& section, uint64_t m) {
    Member member;
    member.type = section.readU8(m);
    readTypeIds(cache, section, m, member);
    member.slot = section.readU16(m + 12);
    const std::optional<vrx::Pointer> v = section.pointer(m + 16);
    const uint8_t valueClass = member.valueClass();
    if (!v) {
        if (!(member.type & 0x80) && valueClass >= 1 && valueClass <= 3) {
            member.value = section.readU32(m + 16);
            member.hasValue = member.inPlace = true;
        }
    } else if (valueClass != 10 && valueClass != 11) {
        member.value = cache.get(v->section).readU32(v->offset);
        member.hasValue = true;
    } else {
        readNamedDefault(cache, *v, member);
    }
    return member;
}

} // namespace qz::script::vm
