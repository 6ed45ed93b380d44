#pragma once

#include "formats/anim/Clip.h"
#include "scene/model/Skeleton.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::script {

/// The animation graph of a model with its skeleton and clips: one per model
/// name, shared as a pointer to const by every object of that model.
/// (Also reachable as Object::GraphSet.)
struct GraphSet {
    struct State {
        int16_t id = 0;      ///< the state's id as the scripts know it
        uint16_t flags = 0;  ///< bit 1: the clip loops; bit 6: read by the natives
        int8_t clip = -1;    ///< index into `clips`, -1 none
        uint32_t word = 0;   ///< carried from the file record
        std::vector<uint32_t> transitions; ///< indices into `transitions`, in list order
    };
    struct Transition {
        int16_t id = 0;
        /// Bit 0: taken by using the object; bit 5: makes the set a flagged
        /// set; bit 11: chosen by accumulated amounts; bit 15: by time in state.
        uint32_t flags = 0;
        int8_t clip = -1;           ///< index into `clips`, -1 none
        float timeThreshold = 0.0f; ///< frames
        int target = -1;            ///< index into `states`, -1 none
        std::vector<uint32_t> events;
        float amountThreshold = 0.0f; ///< used only when above 0
    };
    struct Graph {
        std::vector<State> states;           ///< record order
        std::vector<Transition> transitions; ///< record order
        int initialState = 0;                ///< index into `states`
    };

    std::optional<Graph> graph;                     ///< present when the model carries a valid graph
    std::shared_ptr<const scene::Skeleton> skeleton; ///< may be empty
    std::vector<anim::Clip> clips;                  ///< one per listed animation; empty clip when missing
    std::vector<std::string> clipNames;             ///< parallel to `clips`

    /// Index of the first state with that id, -1 when none.
    int stateIndex(int id) const;
    /// Index of the first transition with that id, -1 when none.
    int transitionIndex(int id) const;
    /// The state's transition taken when the object is used (bit 0 set, no
    /// events, the smallest distance of its time threshold, 0.1 for 0; ties
    /// drawn from `seed`), or -1 when none is within 0.1.
    int immediateTransition(int state, uint32_t& seed) const;
};

/// Bounded little-endian reads of graph records in a section's data; throw
/// vrx::FormatError "anim graph: read past object base".
uint16_t readGraphU16(const vrx::Drm::Section& section, size_t offset);
uint32_t readGraphU32(const vrx::Drm::Section& section, size_t offset);

/// The graph of an ObjectBase section (its data block at slot 200); empty when
/// the section carries none. Throws vrx::FormatError "anim graph: ..." for a
/// malformed graph.
std::optional<GraphSet::Graph> readGraphRecord(const vrx::Drm::Section& section);

/// The runtime's random generator: advances `seed` and returns a value in [0, 1].
double nextRandom(uint32_t& seed);

} // namespace qz::script
