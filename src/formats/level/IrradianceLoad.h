#pragma once

#include "formats/level/SectionReaderCache.h"
#include "scene/model/Irradiance.h"
#include "vrx/Drm.h"

#include <vector>

namespace qz::formats {

/// The irradiance probes and regions of a level unit.
struct IrradianceLists {
    std::vector<IrradianceProbe> probes;   ///< in order of first listing
    std::vector<IrradianceRegion> regions; ///< one per region record, in order
};

/// Reads the unit's irradiance data: the dtpdata section whose id the cell
/// group data (section 0's pointer at 144) holds at 28. Both lists are empty
/// when that pointer, the id reference or the section is missing.
///
/// Throws FormatError "irradiance region outside its DTP" / "irradiance probe
/// outside its DTP" for a region or probe pointer into another section, "no
/// relocated pointer for irradiance region" (or "irradiance probe",
/// "irradiance neighbour") for a slot without a pointer, "irradiance: lists
/// exceed their DTP" when the pointer slots walked (regions that name the
/// same lists over and over) pass four times the section's bytes, and the
/// read-past-end message.
IrradianceLists loadIrradiance(SectionReaderCache& readers);

/// The same with a cache of its own.
IrradianceLists loadIrradiance(const vrx::Drm& drm);

} // namespace qz::formats
