#pragma once

// The first chapter's start unit, "l3_main_bedroom": the unit the front end
// runs its world in and a new game starts in. A floor with the player's
// place, a treasure 300 ahead, the unit's PDA map, Vessra's hint and answer
// for its puzzle hint_07, and the front end's texts.

#include "support/archive/Drm.h"
#include "support/sample/SampleInstall.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

namespace sample {
inline constexpr const char* kBedroomUnit = "l3_main_bedroom";
inline constexpr const char* kBedroomMap = "pc-w\\l3_main_bedroom_map.drm";
/// The treasure ahead of the player ("sample_rw_treasure").
inline constexpr int32_t kBedroomTreasureUid = 1260;
inline constexpr float kBedroomTreasureAt[3] = {300.0f, 0.0f, 0.0f};
/// The hint object: its class body names the unit's puzzle (the help
/// condition) and raises a training popup.
inline constexpr unsigned kHintObjectId = 1261; ///< "sample_hint_object" in the object list
inline constexpr int32_t kBedroomHintUid = 1262;
inline constexpr const char* kBedroomHint = "hint_07";
inline constexpr int32_t kBedroomPopupText = 1300;
inline constexpr float kBedroomPopupSeconds = 4.0f;
/// The voice lines of the unit's puzzle hint_07, as game sound's voice ids.
inline constexpr const char* kBedroomHintLine = "vo\\vessra\\sc_03_07_hint";
inline constexpr const char* kBedroomAnswerLine = "vo\\vessra\\sc_03_07_answer";
inline constexpr uint32_t kBedroomHintVoice = 210;
inline constexpr uint32_t kBedroomAnswerVoice = 211;
/// The preview model of the PDA's gear list ("g_grapple", the runner's model).
inline constexpr const char* kGrapplePreview = "pc-w\\g_grapple.drm";
} // namespace sample

/// Adds the unit (its floor drawn as the tour's grounds are), its map, the
/// voice lines' streams, the preview model and the hint object's file.
void addSampleBedroom(SampleInstall& install);

/// The voice line definitions, for the general bank.
std::vector<DrmSection> bedroomVoiceSections();

/// Sets the front end's texts in a string table: the pickup names (1251
/// treasures, 1252 relics, 1274 health packs), the outfit notice 1083, the
/// PDA pages' titles (1077, 1100, 1101, 1235), the chapter subtitle 1307 and
/// the hint object's popup text.
void addFrontEndText(std::vector<std::optional<std::string>>& strings);

} // namespace qz::testkit
