#include "importer/NameRecovery.h"

#include "importer/Text.h"
#include "vrx/NameHash.h"

#include <array>
#include <utility>

namespace qz::importer {

bool extensionFitsKind(std::string_view extension, std::string_view kind) {
    struct Rule {
        std::string_view extension;
        std::string_view kinds[2];
    };
    static constexpr std::array<Rule, 6> kRules = {{
        {".drm", {"DRM", "CDRM"}},
        {".raw", {"!WAR", {}}},
        {".mus", {"Mus!", {}}},
        {".sam", {"FSB4", {}}},
        {".mul", {"MUL?", {}}},
        {".png", {"PNG", {}}},
    }};
    for (const Rule& rule : kRules)
        if (rule.extension == extension) return kind == rule.kinds[0] || (!rule.kinds[1].empty() && kind == rule.kinds[1]);
    return true;
}

bool tryName(NameRecovery& recovery, std::string_view candidate, std::string_view source) {
    ++recovery.tried;
    const uint32_t hash = vrx::nameHash(candidate);
    const auto wanted = recovery.wanted.find(hash);
    if (wanted == recovery.wanted.end() || recovery.resolved.contains(hash)) return false;

    const size_t dot = candidate.rfind('.');
    const std::string extension = dot == std::string_view::npos ? std::string() : toLower(std::string(candidate.substr(dot)));
    if (wanted->second != "error" && !extensionFitsKind(extension, wanted->second)) {
        ++recovery.rejectedForKind;
        return false;
    }
    recovery.resolved.emplace(hash, NameRecovery::Resolved{std::string(candidate), std::string(source)});
    ++recovery.bySource[std::string(source)];
    return true;
}

void tryNameForms(NameRecovery& recovery, std::span<const std::string> bareNames, std::string_view source) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kForms = {{
        {"pc-w\\", ".drm"},
        {"pc-w\\streamgroups\\", ".drm"},
        {"pc-w\\image\\", ".raw"},
        {"pc-w\\cinstream\\", ".mul"},
    }};
    std::string candidate;
    for (const std::string& name : bareNames)
        for (const auto& [folder, extension] : kForms) {
            candidate.assign(folder).append(name).append(extension);
            tryName(recovery, candidate, source);
        }
}

} // namespace qz::importer
