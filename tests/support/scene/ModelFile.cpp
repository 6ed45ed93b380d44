#include "support/scene/ModelFile.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {
namespace {

constexpr uint32_t kStageRecordsAt = 116; ///< materialSection writes the stages after its header
constexpr uint32_t kStageBytes = 16;
constexpr uint32_t kShadowWordAt = 68;

} // namespace

DrmSection modelMaterialSection(const ModelMaterial& material) {
    DrmSection section = materialSection(material.section);
    Bytes data(std::move(section.data));
    data.putU32(kShadowWordAt, material.shadowWord);
    section.data = std::move(data).data();
    if (material.stageReferences)
        for (size_t i = 0; i < material.section.stages.size(); ++i)
            if (material.section.stages[i].texture != 0)
                section.thirdList.push_back(
                    {kStageRecordsAt + kStageBytes * uint32_t(i), render_resource::kTextureRef});
    return section;
}

DrmFile composeModelFile(const ModelFile& model) {
    DrmFile file;
    file.dependencies = model.dependencies;
    std::vector<DrmSection>& out = file.sections;
    for (const ModelTexture& t : model.textures) out.push_back(textureSection(t.id, writePcd9(t.texture)));
    for (const ModelShaderLib& lib : model.shaderLibs)
        out.push_back(shaderLibSection(lib.id, writeShaderLib(lib.kind, lib.slots)));
    for (const ModelMaterial& m : model.materials) out.push_back(modelMaterialSection(m));
    for (const ModelDtp& dtp : model.chains) out.push_back(modelDtpSection(dtp));
    for (const ModelResource& r : model.models) out.push_back(writeRenderModel(r.id, r.model).section);
    for (const TerrainResource& t : model.terrains) out.push_back(writeTerrain(t.id, t.terrain).section);
    for (const ModelAnimation& a : model.animations) out.push_back(animationDrmSection(a.id, a.clip));
    out.insert(out.end(), model.others.begin(), model.others.end());
    return file;
}

std::vector<uint8_t> writeModelFile(const ModelFile& model) { return writeDrm(composeModelFile(model)); }

} // namespace qz::testkit
