#include "render/vk/resources/RtGroup.h"

#include <cstring>

namespace qz::render::vk {
namespace {

template <typename T>
bool sameBytes(std::vector<T> const& a, std::vector<T> const& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

bool groupMatches(RtGroup const& group, GroupIdentity const& wanted) {
    return !group.changed && group.sourceKey == wanted.sourceKey && group.range == wanted.range &&
           group.centre == wanted.centre && group.blas.mask == wanted.mask &&
           sameBytes(group.memberVersions, wanted.memberVersions) &&
           sameBytes(group.memberTransforms, wanted.memberTransforms);
}

bool groupRetires(RtGroup const& group, std::function<bool(uint64_t)> const& retained) {
    return group.changed || (group.sourceKey != 0 && !(retained && retained(group.sourceKey)));
}

}  // namespace qz::render::vk
