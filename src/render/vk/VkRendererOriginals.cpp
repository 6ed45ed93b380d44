// Pipelines for the game's translated shaders: per scene the SPIR-V of every
// translated program (compiled on worker threads, kept across scene changes
// for unchanged programs), one material block and descriptor set per
// distinct material binding, a binding per submesh, and graphics pipelines
// per (variant, blend) made on first use or in advance by the warm-up.
#include "render/translated/MaterialBlock.h"
#include "render/translated/ShaderBlocks.h"
#include "render/translated/ShaderTranslate.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/device/VkCheck.h"
#include "render/vk/resources/VkOriginalsPlan.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qz::render::vk {
namespace {

using TranslatedProgram = VkRenderer::TranslatedProgram;

constexpr char kSunTermMessage[] = "[vk] original pixel shader with sun term: %s\n";
constexpr VkImageLayout kReadOnly = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;

/// Threads a worker pool runs on, the caller included: the hardware
/// threads, at least 1, at most 16.
unsigned workerCount() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

/// Runs `body` on workerCount() - 1 threads and the calling thread (no more
/// threads than `jobs`), joins them all, then rethrows the first exception
/// any of them threw.
template <class Body>
void runOnWorkers(size_t jobs, Body const& body) {
    std::mutex failMutex;
    std::exception_ptr failure;
    auto guarded = [&] {
        try {
            body();
        } catch (...) {
            std::lock_guard lock(failMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    unsigned const n = static_cast<unsigned>(std::clamp<size_t>(jobs, 1, workerCount()));
    threads.reserve(n - 1);
    for (unsigned i = 1; i < n; ++i) threads.emplace_back(guarded);
    guarded();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

/// Compiles `glsl` unless it is empty (a failed translation), in which case
/// the translation's error is reported instead.
std::vector<uint32_t> compileTranslated(std::string const& glsl, std::string const& translationError,
                                        bool fragment, std::string& error) {
    if (glsl.empty()) {
        error = translationError.empty() ? std::string("translation failed") : translationError;
        return {};
    }
    return original::compileSpirv(glsl, fragment, error);
}

/// Compile task `part` (0 vertex, 1 plain pixel, 2 sun term, 3 sun term with
/// ray queries, only with `rayQueries`) of one program.
void compileTask(original::Program const& program, TranslatedProgram& out, unsigned part, bool rayQueries,
                 std::string& error) {
    std::string const& pixel = program.pixel.glsl;
    switch (part) {
    case 0: out.vertexSpirv = compileTranslated(program.vertex.glsl, program.vertex.error, false, error); break;
    case 1: out.pixelSpirv[0] = compileTranslated(pixel, program.pixel.error, true, error); break;
    case 2:
        if (!pixel.empty()) out.pixelSpirv[1] = original::compileSpirv(original::withSunTerm(pixel, true), true, error);
        break;
    default:
        if (rayQueries && !pixel.empty())
            out.pixelSpirv[2] = original::compileSpirv(original::withSunTermRt(pixel, true, true), true, error);
        break;
    }
}

/// Destroys every pipeline of `programs` and nulls its slot.
void destroyPipelines(VkDevice device, std::vector<TranslatedProgram>& programs) {
    for (TranslatedProgram& p : programs)
        for (auto& row : p.pipelines)
            for (VkPipeline& pipeline : row) {
                if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device, pipeline, nullptr);
                pipeline = VK_NULL_HANDLE;
            }
}

/// What the pipeline maker needs of the renderer; read-only, so warm-up
/// workers can share it.
struct PipelineTarget {
    PipelineContext context;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
};

/// Makes the pipeline of (variant, blend) of `p` into its slot: compiles the
/// pixel form lazily when it is missing (falling back to the plain form when
/// that fails too) and creates the pipeline on the shared cache.
VkPipeline makePipeline(PipelineTarget const& target, TranslatedProgram& p, unsigned variant, unsigned blend) {
    PipelineSlot const slot = pipelineSlot(variant, blend);
    unsigned const form = pixelForm(variant);
    std::vector<uint32_t>& pixel = p.pixelSpirv[form];
    if (pixel.empty() && form != 0) {
        std::string error;
        pixel = original::compileSpirv(original::withSunTermRt(p.pixelGlsl, true, form == kOrigVariantRt), true, error);
        if (pixel.empty()) {
            std::fprintf(stderr, kSunTermMessage, error.c_str());
            pixel = p.pixelSpirv[0];
        }
    }
    if (p.vertexSpirv.empty() || pixel.empty())
        throw std::invalid_argument("translated program without SPIR-V has no pipeline");

    VkVertexInputBindingDescription const binding{0, kSceneVertexStride, VK_VERTEX_INPUT_RATE_VERTEX};
    std::vector<VkVertexInputAttributeDescription> const attributes = translatedAttributes(p.attributeMask);
    PipelineDesc desc;
    desc.binding = &binding;
    desc.attributes = attributes.empty() ? nullptr : attributes.data();
    desc.attributeCount = static_cast<uint32_t>(attributes.size());
    desc.kind = pipelineKind(variant, blend);
    desc.samples = target.samples;
    desc.colorFormat = target.colorFormat;
    desc.depthFormat = target.depthFormat;
    VkPipeline const pipeline = createGraphicsPipeline(target.context, p.vertexSpirv.data(), p.vertexSpirv.size(),
                                                       pixel.data(), pixel.size(), target.layout, desc);
    p.pipelines[slot.variant][slot.blend] = pipeline;
    return pipeline;
}

/// What a material set is written from: the first submesh that made its key.
struct SetSource {
    scene::Material const* material = nullptr;
    scene::SubMesh subMesh;
    sm3::ProgramInfo info;  ///< the program's pixel-shader record
    bool waterSurface = false;
};

/// The bindings of every submesh of the renderer's meshes, and the sources
/// of the distinct material sets in number order.
struct BindingPlan {
    std::vector<std::vector<int64_t>> numbers;  ///< per mesh and submesh: set number, -1 = none
    std::vector<SetSource> sources;
};

}  // namespace

/// The steps of uploadOriginals that write the renderer's material sets and
/// bindings; a friend of the renderer.
struct TranslatedSets {
    static PipelineTarget translatedTarget(VkRenderer const& r);
    static VkDescriptorImageInfo stageDescriptor(VkRenderer const& r, StageChoice const& c);
    static std::vector<VkDescriptorSet> writeMaterialSets(VkRenderer& r, std::span<const SetSource> sources);
    static BindingPlan planBindings(VkRenderer& r, original::ProgramSet const& set, std::vector<char> const& usable);
    static void assignSets(VkRenderer& r, BindingPlan const& plan, std::vector<VkDescriptorSet> const& sets);
    static void updateWaterMeshes(VkRenderer& r, scene::SceneData const& scene, original::ProgramSet const& set);
};

/// The pipeline target of the renderer's current samples and formats.
PipelineTarget TranslatedSets::translatedTarget(VkRenderer const& r) {
    return {r.pipelineContext(), r.layouts_.origLayout, r.msaaSamples_, r.sceneFormat_, r.dev_.depthFormat};
}

/// The material record of `id` in the program set, or null.
static scene::Material const* findMaterial(original::ProgramSet const& set, uint32_t id) {
    auto it = set.materialById.find(id);
    return it == set.materialById.end() ? nullptr : it->second;
}

/// The program index of material `id`, or -1.
static int32_t programOf(original::ProgramSet const& set, uint32_t id) {
    auto it = set.programByMaterial.find(id);
    return it == set.programByMaterial.end() ? -1 : it->second;
}

/// The image descriptor of one stage choice.
VkDescriptorImageInfo TranslatedSets::stageDescriptor(VkRenderer const& r, StageChoice const& c) {
    StaticResources const& st = r.statics_;
    // The mip-biased scene sampler while FSR upscales, else the scene sampler.
    VkSampler sampler = r.effectiveSceneSampler();
    if (c.sampler == StageSampler::Post) sampler = st.postSampler;
    else if (c.sampler == StageSampler::Shadow) sampler = st.shadowSampler;
    VkImageView view = st.whiteImage.view;
    switch (c.image) {
    case StageImage::White: break;
    case StageImage::DefaultCube: view = st.defaultCube.view; break;
    case StageImage::LightRamp: view = st.lightRampImage.view; break;
    case StageImage::Cookie: view = st.cookieImage.view; break;
    case StageImage::Shadow: view = st.origShadowMap.view; break;
    case StageImage::Texture: view = r.textureById_.at(c.texture).view; break;
    }
    return {sampler, view, kReadOnly};
}

/// Makes the material buffer, the pool and one set per source (in number
/// order), writes their blocks and images and records them in
/// materialSets_. Nothing is made for no sources.
std::vector<VkDescriptorSet> TranslatedSets::writeMaterialSets(VkRenderer& r, std::span<const SetSource> sources) {
    if (sources.empty()) return {};
    if (!r.generation_) throw std::logic_error("uploadOriginals: no scene generation to hold the material blocks");
    VkDevice const device = r.dev_.device;
    uint32_t const count = static_cast<uint32_t>(sources.size());

    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(r.dev_.gpu, &props);
    uint64_t const stride = materialStride(props.limits.minUniformBufferOffsetAlignment);
    r.materialBuffer_ = createBuffer(r.generation_->memory, count * stride, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);

    VkDescriptorPoolSize const sizes[2] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, count},
                                           {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kMaterialStages * count}};
    VkDescriptorPoolCreateInfo pci{};
    pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    pci.maxSets = count;
    pci.poolSizeCount = 2;
    pci.pPoolSizes = sizes;
    vkCheck(vkCreateDescriptorPool(device, &pci, nullptr, &r.origScenePool_),
            "vkCreateDescriptorPool(device_, &pci, nullptr, &origScenePool_)");
    std::vector<VkDescriptorSetLayout> const layouts(count, r.layouts_.origMatLayout);
    std::vector<VkDescriptorSet> sets(count);
    VkDescriptorSetAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    ai.descriptorPool = r.origScenePool_;
    ai.descriptorSetCount = count;
    ai.pSetLayouts = layouts.data();
    vkCheck(vkAllocateDescriptorSets(device, &ai, sets.data()), "vkAllocateDescriptorSets(device_, &ai, sets.data())");

    auto lookup = [&r](uint32_t id) {
        auto it = r.textureById_.find(id);
        return it == r.textureById_.end() ? TextureLookup{} : TextureLookup{true, it->second.cube};
    };
    auto* const blocks = static_cast<std::byte*>(r.materialBuffer_.mapped);
    for (uint32_t b = 0; b < count; ++b) {
        SetSource const& src = sources[b];
        QzMaterial block{};
        original::materialConstants(block, *src.material, src.subMesh);
        if (src.waterSurface)
            block.fixedParams.w = static_cast<float>(static_cast<int>(block.fixedParams.w) | kWaterSurfaceFlag);
        std::memcpy(blocks + b * stride, &block, sizeof block);

        sm3::ProgramInfo const& info = src.info;
        VkRenderer::MaterialSet entry{sets[b], {}};
        for (uint32_t stage = 0; stage < kMaterialStages; ++stage) {
            StageChoice const c = chooseStage(stage, info.samplerTypes[stage], *src.material,
                                              std::span<const uint32_t, 4>(src.subMesh.extraTextures),
                                              r.environment_.sunTextureId, lookup);
            entry.images[stage] = stageDescriptor(r, c);
        }
        VkDescriptorBufferInfo const buffer{r.materialBuffer_.buffer, b * stride, kMaterialBlockBytes};
        VkWriteDescriptorSet w[2]{};
        w[0].sType = w[1].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w[0].dstSet = sets[b];
        w[0].dstBinding = 0;
        w[0].descriptorCount = 1;
        w[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        w[0].pBufferInfo = &buffer;
        w[1].dstSet = sets[b];
        w[1].dstBinding = 1;  // bindings 1 to 16 take one descriptor each
        w[1].descriptorCount = kMaterialStages;
        w[1].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w[1].pImageInfo = entry.images.data();
        vkUpdateDescriptorSets(device, 2, w, 0, nullptr);
        r.materialSets_.push_back(entry);
    }
    return sets;
}

/// Moves the retired entries whose key and texts match a new program into
/// its slot; returns which slots were filled so.
static std::vector<char> reuseRetired(std::vector<TranslatedProgram>& retiredList,
                                      std::vector<TranslatedProgram>& programs, original::ProgramSet const& set) {
    std::vector<ProgramIdentity> retired, fresh;
    for (TranslatedProgram const& r : retiredList)
        retired.push_back({r.key, r.pixelGlsl, r.vertexGlsl, !r.vertexSpirv.empty() && !r.pixelSpirv[0].empty()});
    for (original::Program const& p : set.programs)
        fresh.push_back({{p.vertexKey, p.pixelKey}, p.pixel.glsl, p.vertex.glsl, true});
    std::vector<int64_t> const plan = reusePlan(retired, fresh);
    std::vector<char> reused(programs.size(), 0);
    for (size_t j = 0; j < programs.size(); ++j) {
        if (plan[j] < 0) continue;
        programs[j] = std::exchange(retiredList[static_cast<size_t>(plan[j])], TranslatedProgram{});
        reused[j] = 1;
    }
    return reused;
}

/// Compiles the programs not reused: four tasks per program (vertex, plain
/// pixel, sun term, sun term with ray queries) handed out in order on the
/// worker pool. Returns the error text of each task.
static std::vector<std::string> compilePrograms(original::ProgramSet const& set,
                                                std::vector<TranslatedProgram>& programs,
                                                std::vector<char> const& reused, bool rayQueries) {
    size_t const count = programs.size();
    std::vector<std::string> errors(4 * count);
    std::atomic<uint64_t> next{0};
    runOnWorkers(4 * count, [&] {
        for (;;) {
            uint64_t const job = next.fetch_add(1);
            if (job >= 4 * count) return;
            size_t const p = job / 4;
            if (reused[p]) continue;
            compileTask(set.programs[p], programs[p], static_cast<unsigned>(job % 4), rayQueries, errors[job]);
        }
    });
    return errors;
}

/// Fills the program records, replaces the sun-term forms that failed by
/// the plain form, and returns which programs can draw (appending a warning
/// for each that cannot).
static std::vector<char> finishPrograms(original::ProgramSet const& set, std::vector<TranslatedProgram>& programs,
                                 std::vector<std::string> const& errors, bool rayQueries,
                                 std::vector<std::string>& warnings) {
    std::vector<char> usable(programs.size(), 0);
    for (size_t j = 0; j < programs.size(); ++j) {
        original::Program const& src = set.programs[j];
        TranslatedProgram& p = programs[j];
        p.attributeMask = src.vertex.info.attributeMask;
        p.pixelGlsl = src.pixel.glsl;
        p.vertexGlsl = src.vertex.glsl;
        p.key = {src.vertexKey, src.pixelKey};
        if (p.vertexSpirv.empty())
            for (auto& form : p.pixelSpirv) form.clear();
        if (p.pixelSpirv[1].empty() && !p.pixelSpirv[0].empty()) {
            std::fprintf(stderr, kSunTermMessage, errors[4 * j + 2].c_str());
            p.pixelSpirv[1] = p.pixelSpirv[0];
        }
        if (p.pixelSpirv[2].empty() && rayQueries && !p.pixelSpirv[0].empty()) {
            std::fprintf(stderr, kSunTermMessage, errors[4 * j + 3].c_str());
            p.pixelSpirv[2] = p.pixelSpirv[0];
        }
        usable[j] = p.pixelSpirv[0].empty() ? 0 : 1;
        if (!usable[j])
            warnings.push_back("original program: " + (p.vertexSpirv.empty() ? errors[4 * j] : errors[4 * j + 1]));
    }
    return usable;
}

BindingPlan TranslatedSets::planBindings(VkRenderer& r, original::ProgramSet const& set,
                                         std::vector<char> const& usable) {
    BindingPlan plan;
    r.translatedBindings_.assign(r.meshes_.size(), {});
    plan.numbers.resize(r.meshes_.size());
    std::map<MaterialSetKey, uint32_t> keys;
    for (size_t i = 0; i < r.meshes_.size(); ++i) {
        GpuMesh& mesh = r.meshes_[i];
        mesh.irradiance = 0;
        r.translatedBindings_[i].assign(mesh.subMeshes.size(), {});
        plan.numbers[i].assign(mesh.subMeshes.size(), -1);
        for (size_t k = 0; k < mesh.subMeshes.size(); ++k) {
            scene::SubMesh const& sub = mesh.subMeshes[k];
            scene::Material const* material = findMaterial(set, sub.material);
            int32_t const p = programOf(set, sub.material);
            if (material == nullptr || p < 0 || static_cast<size_t>(p) >= usable.size() ||
                !usable[static_cast<size_t>(p)])
                continue;
            original::Program const& src = set.programs[static_cast<size_t>(p)];
            VkRenderer::TranslatedBinding& b = r.translatedBindings_[i][k];
            b.program = p;
            b.samplerMask = original::samplerStageMask(*material, std::span<const uint32_t, 4>(sub.extraTextures),
                                                       src.pixel.info.readsC77 ? 1 : 0);
            b.waterStageMask = waterStageMask(*material);
            if (src.pixel.info.readsIrradiance) mesh.irradiance |= 1;
            MaterialSetKey const key{p, sub.material, sub.extraTextures, sub.alphaTest,
                                     static_cast<uint8_t>(mesh.waterSurface ? 1 : 0),
                                     static_cast<uint8_t>(sub.blendClass == 0 ? 1 : 0)};
            auto [it, added] = keys.try_emplace(key, static_cast<uint32_t>(plan.sources.size()));
            if (added) plan.sources.push_back({material, sub, src.pixel.info, mesh.waterSurface});
            plan.numbers[i][k] = it->second;
        }
    }
    return plan;
}

/// Gives each bound submesh its set and lists every set that samples frame
/// images once (its masks follow from its key).
void TranslatedSets::assignSets(VkRenderer& r, BindingPlan const& plan, std::vector<VkDescriptorSet> const& sets) {
    std::vector<char> listed(sets.size(), 0);
    for (size_t i = 0; i < plan.numbers.size(); ++i)
        for (size_t k = 0; k < plan.numbers[i].size(); ++k) {
            if (plan.numbers[i][k] < 0) continue;
            size_t const n = static_cast<size_t>(plan.numbers[i][k]);
            VkRenderer::TranslatedBinding& b = r.translatedBindings_[i][k];
            b.set = sets[n];
            if (listed[n]) continue;
            listed[n] = 1;
            if (b.samplerMask != 0) r.screenStageSets_.push_back({b.set, b.samplerMask});
            if (b.waterStageMask != 0) r.waterStageSets_.push_back({b.set, b.waterStageMask});
        }
}

/// Water heights and per-submesh water flags of the uploaded scene meshes.
void TranslatedSets::updateWaterMeshes(VkRenderer& r, scene::SceneData const& scene, original::ProgramSet const& set) {
    for (size_t m = 0; m < scene.meshes.size() && m < r.meshSlots_.size(); ++m) {
        int64_t const slot = r.meshSlots_[m];
        if (slot < 0 || static_cast<size_t>(slot) >= r.meshes_.size()) continue;
        GpuMesh& mesh = r.meshes_[static_cast<size_t>(slot)];
        mesh.waterHeight = original::stageHeight(scene.meshes[m], mesh.model, scene.materials);
        mesh.waterFlags.assign(mesh.subMeshes.size(), 0);
        for (size_t k = 0; k < mesh.subMeshes.size(); ++k) {
            scene::Material const* material = findMaterial(set, mesh.subMeshes[k].material);
            if (material != nullptr && hasReflectionStage(*material)) mesh.waterFlags[k] = 1;
        }
    }
}

void VkRenderer::uploadOriginals(scene::SceneData const& scene, std::vector<std::string>& warnings) {
    translatedReady_ = false;
    environment_ = scene.environment;
    // Every mesh gets a new irradiance slot: a cached entry keys only on the
    // mesh's position and would outlive a change of probes.
    irradiance_.reset(0);
    dropUnretiredBindings();

    original::ProgramSet const set = original::translatePrograms(scene, true);
    warnings.insert(warnings.end(), set.notes.begin(), set.notes.end());

    // Programs of a scene that was never retired are treated as retired, so
    // that their pipelines are reused or buried rather than lost.
    for (TranslatedProgram& p : translatedPrograms_) retiredPrograms_.push_back(std::move(p));
    translatedPrograms_.clear();
    translatedPrograms_.resize(set.programs.size());
    std::vector<char> const reused = reuseRetired(retiredPrograms_, translatedPrograms_, set);

    // What was not reused waits until no frame in flight can draw with it.
    if (!retiredPrograms_.empty()) {
        auto dead = std::make_shared<std::vector<TranslatedProgram>>(std::exchange(retiredPrograms_, {}));
        bury(buried_, presentCount_, [device = dev_.device, dead] { destroyPipelines(device, *dead); });
    }

    bool const rt = dev_.rtAvailable();
    std::vector<std::string> const errors = compilePrograms(set, translatedPrograms_, reused, rt);
    std::vector<char> const usable = finishPrograms(set, translatedPrograms_, errors, rt, warnings);

    BindingPlan const plan = TranslatedSets::planBindings(*this, set, usable);
    TranslatedSets::assignSets(*this, plan, TranslatedSets::writeMaterialSets(*this, plan.sources));
    TranslatedSets::updateWaterMeshes(*this, scene, set);

    if (targets_.sceneCopy.view != VK_NULL_HANDLE && targets_.depthCopy.view != VK_NULL_HANDLE)
        writeOriginalFrameImages();
    translatedReady_ = !plan.sources.empty();
}

void VkRenderer::dropUnretiredBindings() {
    translatedBindings_.clear();
    materialSets_.clear();
    screenStageSets_.clear();
    waterStageSets_.clear();
    warmedFlags_ = -1;
    if (materialBuffer_.buffer == VK_NULL_HANDLE && origScenePool_ == VK_NULL_HANDLE) return;
    bury(buried_, presentCount_,
         [device = dev_.device, buffer = std::exchange(materialBuffer_, {}).buffer,
          pool = std::exchange(origScenePool_, VK_NULL_HANDLE)] {
             vkDestroyBuffer(device, buffer, nullptr);
             vkDestroyDescriptorPool(device, pool, nullptr);
         });
}

void VkRenderer::writeOriginalFrameImages() {
    // Only the stage part of writeTargetDescriptors runs: a record without
    // per-frame sets leaves the frame sets (which frames in flight may be
    // reading) alone.
    StaticResources samplers;
    samplers.postSampler = statics_.postSampler;
    samplers.fontSampler = statics_.fontSampler;
    samplers.whiteImage.view = statics_.whiteImage.view;
    FrameTargets t;
    t.sceneCopy = targets_.sceneCopy.view;
    t.depthCopy = targets_.depthCopy.view;
    t.reflection = targets_.reflection.view;
    t.waterStageSets = waterStageSets_;
    t.screenStageSets = screenStageSets_;
    writeTargetDescriptors(dev_.device, samplers, t);
}

VkPipeline VkRenderer::pipelineFor(int program, unsigned variant, unsigned blend) {
    if (program < 0 || static_cast<size_t>(program) >= translatedPrograms_.size())
        throw std::out_of_range("pipelineFor: no translated program " + std::to_string(program));
    PipelineSlot const slot = pipelineSlot(variant, blend);
    TranslatedProgram& p = translatedPrograms_[static_cast<size_t>(program)];
    if (VkPipeline const made = p.pipelines[slot.variant][slot.blend]; made != VK_NULL_HANDLE) return made;
    return makePipeline(TranslatedSets::translatedTarget(*this), p, variant, blend);
}

void VkRenderer::warmOriginalPipelines(bool rtActive, bool sunShadows, bool rtReflections) {
    int32_t const flags = warmFlags(rtActive, sunShadows, rtReflections);
    if (flags == warmedFlags_) return;
    warmedFlags_ = flags;

    std::vector<WarmDraw> draws;
    for (size_t i = 0; i < meshes_.size() && i < translatedBindings_.size(); ++i) {
        GpuMesh const& mesh = meshes_[i];
        std::vector<TranslatedBinding> const& bindings = translatedBindings_[i];
        for (size_t k = 0; k < mesh.subMeshes.size() && k < bindings.size(); ++k)
            if (bindings[k].program >= 0)
                draws.push_back({bindings[k].program, mesh.subMeshes[k].blendClass, bindings[k].samplerMask,
                                 mesh.waterSurface});
    }
    WarmOptions const options{rtActive, sunShadows, rtReflections, rtPipelines_};
    std::vector<std::vector<PipelineSlot>> const wanted = wantedPipelines(draws, translatedPrograms_.size(), options);

    PipelineTarget const target = TranslatedSets::translatedTarget(*this);
    std::atomic<size_t> next{0};
    runOnWorkers(wanted.size(), [&] {
        for (;;) {
            size_t const i = next.fetch_add(1);
            if (i >= wanted.size()) return;
            TranslatedProgram& p = translatedPrograms_[i];
            for (PipelineSlot const& w : wanted[i]) {
                PipelineSlot const slot = pipelineSlot(w.variant, w.blend);
                if (p.pipelines[slot.variant][slot.blend] == VK_NULL_HANDLE)
                    makePipeline(target, p, w.variant, w.blend);
            }
        }
    });
}

void VkRenderer::destroyTranslatedPipelines() {
    warmedFlags_ = -1;
    if (dev_.device == VK_NULL_HANDLE) return;  // no device: no pipeline was ever made
    waitDeviceIdle();
    destroyPipelines(dev_.device, translatedPrograms_);
    destroyPipelines(dev_.device, retiredPrograms_);
}

}  // namespace qz::render::vk
