#include "support/archive/ObjectData.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {

namespace {

constexpr uint8_t kDtpData = 7;
constexpr uint8_t kObjectType = 11;
constexpr uint8_t kRenderResource = 12;
constexpr uint32_t kBaseHeader = 168;

/// Appends the model list words to `out` and records their id references in
/// `owner`, the section whose data `out` becomes.
void modelList(Bytes& out, DrmSection& owner, const std::vector<ObjectModel>& models) {
    const uint32_t at = uint32_t(out.size());
    for (size_t j = 0; j < models.size(); ++j) {
        out.u32(models[j].dtpId);
        if (models[j].listReference) owner.fifthList.push_back({at + uint32_t(4 * j), kDtpData});
    }
}

DrmSection modelDtp(const ObjectModel& model) {
    DrmSection s;
    s.type = kDtpData;
    s.id = model.dtpId;
    Bytes b;
    b.padTo(model.dtpSize);
    if (model.dtpSize >= 104) b.putU32(100, model.renderResourceId);
    s.data = std::move(b).data();
    if (model.resourceReference) s.fifthList.push_back({100, kRenderResource});
    return s;
}

} // namespace

std::string writeObjectList(const std::vector<std::pair<unsigned, std::string>>& entries, std::string_view lineEnd) {
    std::string text = std::to_string(entries.size());
    text += lineEnd;
    for (const auto& [id, name] : entries) {
        text += std::to_string(id) + "," + name;
        text += lineEnd;
    }
    return text;
}

DrmFile objectDrm(const ObjectData& object) {
    DrmFile file;

    DrmSection objectSection;
    objectSection.type = kObjectType;
    objectSection.id = object.objectId;
    objectSection.data = Bytes().u32(object.baseId).u32(0).u32(0).data();
    objectSection.fifthList.push_back({0, kDtpData});
    file.sections.push_back(std::move(objectSection));

    DrmSection base;
    base.type = kDtpData;
    base.id = object.baseId;
    Bytes b;
    b.padTo(kBaseHeader);
    b.putU32(0, object.flags);
    b.putU32(84, object.animationCount.value_or(uint32_t(object.animations.size())));
    b.putU16(160, object.modelCount.value_or(uint16_t(object.models.size())));
    if (object.animationPointer) base.localPointers.push_back({88, kBaseHeader});

    std::vector<size_t> nameSlots;
    for (const ObjectAnimation& anim : object.animations) {
        nameSlots.push_back(b.size() + 8);
        b.i16(anim.id).zeros(10);
    }
    for (size_t k = 0; k < object.animations.size(); ++k) {
        if (!object.animations[k].name) continue;
        base.localPointers.push_back({uint32_t(nameSlots[k]), uint32_t(b.size())});
        b.str(*object.animations[k].name);
    }
    b.align(4);

    DrmSection list;
    list.type = kDtpData;
    list.id = object.modelListId;
    if (object.modelListElsewhere) {
        Bytes l;
        l.u32(0xDEADBEEF); // the list starts 4 bytes in, so the target offset is not 0
        modelList(l, list, object.models);
        list.data = std::move(l).data();
        if (object.modelListPointer) base.crossPointers.push_back({164, kObjectBaseIndex + 1, 4});
    } else {
        if (object.modelListPointer) base.localPointers.push_back({164, uint32_t(b.size())});
        modelList(b, base, object.models);
    }
    base.data = std::move(b).data();
    file.sections.push_back(std::move(base));
    if (object.modelListElsewhere) file.sections.push_back(std::move(list));

    for (const ObjectModel& model : object.models)
        if (model.withDtp) file.sections.push_back(modelDtp(model));
    return file;
}

} // namespace qz::testkit
