#include "ui/UiResources.h"

#include "scene/TextureDecode.h"
#include "ui/AtlasPacking.h"
#include "ui/FontRecord.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <utility>

namespace qz::app {
namespace {

constexpr const char* kGeneralBank = "pc-w\\generalbank.drm";
constexpr const char* kPda = "pc-w\\g_pda.drm";
constexpr const char* kBinoculars = "pc-w\\g_binoculars.drm";
constexpr unsigned kPdaFirst = 680, kPdaLast = 706;
constexpr unsigned kBinocularsId = 649;

std::optional<UiResources> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

/// The first data section with the font record's id, in section order.
const vrx::Drm::Section* findFontRecord(const vrx::Drm& drm) {
    for (const vrx::Drm::Section& section : drm.sections)
        if (section.type == vrx::section::kDtpData && section.id == kFontRecordId) return &section;
    return nullptr;
}

/// Appends the textures firstId..lastId of `name` when the archives hold it.
void decodeOptional(std::vector<scene::DecodedTexture>& out, const vrx::BigfileSet& archives, const char* name,
                    unsigned firstId, unsigned lastId) {
    std::optional<std::vector<uint8_t>> bytes = archives.read(name);
    if (!bytes) return;
    const vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
    scene::decodeTexturesInRange(out, drm, firstId, lastId);
}

} // namespace

const SpriteRect* UiResources::sprite(unsigned id) const {
    const auto found = sprites.find(uint32_t(id));
    return found == sprites.end() ? nullptr : &found->second;
}

std::optional<UiResources> loadUiResources(const vrx::BigfileSet& archives, std::string* error) {
    std::optional<std::vector<uint8_t>> bank = archives.read(kGeneralBank);
    if (!bank) return fail(error, "pc-w\\generalbank.drm not in bigfile");
    const vrx::Drm drm = vrx::parseDrm(std::move(*bank));

    const vrx::Drm::Section* record = findFontRecord(drm);
    if (!record) return fail(error, "font DTP section not found");
    std::string why;
    std::optional<GameFont> font = readFontRecord(*record, &why);
    if (!font) return fail(error, std::move(why));

    std::vector<scene::DecodedTexture> textures;
    scene::decodeTexturesInRange(textures, drm, 0, UINT32_MAX);
    decodeOptional(textures, archives, kPda, kPdaFirst, kPdaLast);
    decodeOptional(textures, archives, kBinoculars, kBinocularsId, kBinocularsId);

    std::optional<PackedAtlas> packed = packUiAtlas(std::move(textures), &why);
    if (!packed) return fail(error, std::move(why));
    if (!packed->sprites.contains(font->page0Texture) || !packed->sprites.contains(font->page1Texture))
        return fail(error, "font textures missing from generalbank.drm");

    UiResources resources;
    resources.atlas = std::move(packed->atlas);
    resources.sprites = std::move(packed->sprites);
    resources.font = std::move(*font);
    return resources;
}

} // namespace qz::app
