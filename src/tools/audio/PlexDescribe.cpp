#include "tools/audio/PlexDescribe.h"

#include "tools/format/PrintfText.h"


namespace qz::tools::audio {
namespace {

using qz::audio::SoundNode;

} // namespace

void describePlexNode(FeatureCounts& features, const SoundNode& node) {
    ++features["Plex node type " + std::to_string(node.kind)];
    if (node.kind == SoundNode::Assignment) ++features["Plex Assignment category " + std::to_string(node.category)];
    if (node.kind == SoundNode::Effect) {
        const auto type = int(uint8_t(node.dsp.type));
        ++features[featureText("Plex Effect DSP type %d", type)];
        std::string text = "Plex Effect " + std::to_string(type) + ":";
        for (float p : node.dsp.params) text += " " + std::to_string(p);
        ++features[text];
    }
    if (node.kind == SoundNode::Oscillator)
        ++features[featureText("Plex Oscillator wave %u %.1f Hz %.2f s", unsigned(node.mode), double(node.frequency),
                          double(node.seconds))];
    for (const SoundNode& child : node.children) describePlexNode(features, child);
}

const qz::audio::DspParams* findEffectNode(const SoundNode& node) {
    if (node.kind == SoundNode::Effect) return &node.dsp;
    for (const SoundNode& child : node.children)
        if (const qz::audio::DspParams* found = findEffectNode(child)) return found;
    return nullptr;
}

void listEffectDtps(const vrx::Drm& drm, qz::audio::SoundTable& table, std::ostream& out) {
    for (const vrx::Drm::Section& s : drm.sections) {
        if (s.type != vrx::section::kDtpData) continue;
        const SoundNode* tree = table.find(s.id);
        if (!tree) continue;
        if (const qz::audio::DspParams* e = findEffectNode(*tree))
            out << printfText("DTP %u: Effect DSP type %d params %g %g %g\n", s.id, int(uint8_t(e->type)),
                                     double(e->params[0]), double(e->params[1]), double(e->params[2]));
    }
}

} // namespace qz::tools::audio
