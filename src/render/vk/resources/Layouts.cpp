#include "render/vk/resources/Layouts.h"

#include "render/vk/device/VkCheck.h"
#include "render/vk/resources/PipelineCache.h"
#include "render/vk/resources/Pipelines.h"

#include <stdexcept>
#include <string>

namespace qz::render::vk {

namespace {

constexpr VkShaderStageFlags kF = VK_SHADER_STAGE_FRAGMENT_BIT;
constexpr VkShaderStageFlags kV = VK_SHADER_STAGE_VERTEX_BIT;
constexpr VkShaderStageFlags kC = VK_SHADER_STAGE_COMPUTE_BIT;
constexpr VkDescriptorType kCis = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
constexpr VkDescriptorType kUbo = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
constexpr VkDescriptorType kStorageImage = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;

VkDescriptorSetLayout createSetLayout(VkDevice device, SetLayoutId id, char const* callText) {
    std::vector<SetBinding> const entries = setLayoutBindings(id);
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<VkDescriptorBindingFlags> flags;
    bool anyFlags = false;
    for (SetBinding const& b : entries) {
        bindings.push_back({b.binding, b.type, b.count, b.stages, nullptr});
        flags.push_back(b.flags);
        anyFlags = anyFlags || b.flags != 0;
    }
    VkDescriptorSetLayoutBindingFlagsCreateInfo fi{};
    fi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO;
    fi.bindingCount = static_cast<std::uint32_t>(flags.size());
    fi.pBindingFlags = flags.data();
    VkDescriptorSetLayoutCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    ci.pNext = anyFlags ? &fi : nullptr;
    ci.bindingCount = static_cast<std::uint32_t>(bindings.size());
    ci.pBindings = bindings.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    vkCheck(vkCreateDescriptorSetLayout(device, &ci, nullptr, &layout), callText);
    return layout;
}

VkPipelineLayout createPipelineLayout(VkDevice device, Layouts const& l, PipelineLayoutId id,
                                      bool rt, char const* callText) {
    std::vector<VkDescriptorSetLayout> sets;
    for (SetLayoutId s : pipelineLayoutSets(id, rt)) sets.push_back(l.setLayoutHandle(s));
    PushRange const push = pipelineLayoutPush(id);
    VkPushConstantRange range{push.stages, 0, push.size};
    VkPipelineLayoutCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    ci.setLayoutCount = static_cast<std::uint32_t>(sets.size());
    ci.pSetLayouts = sets.data();
    ci.pushConstantRangeCount = push.size != 0 ? 1u : 0u;
    ci.pPushConstantRanges = &range;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    vkCheck(vkCreatePipelineLayout(device, &ci, nullptr, &layout), callText);
    return layout;
}

VkPipeline createComputePipeline(VkDevice device, VkPipelineCache cache,
                                 VkPipelineLayout layout, ShaderLookup const& shaders,
                                 char const* role) {
    std::vector<std::uint32_t> words;
    if (shaders) words = shaders(role);
    if (words.empty()) throw std::runtime_error(std::string("no shader module ") + role);
    VkShaderModuleCreateInfo mi{};
    mi.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    mi.codeSize = words.size() * sizeof(std::uint32_t);
    mi.pCode = words.data();
    VkShaderModule m = VK_NULL_HANDLE;
    vkCheck(vkCreateShaderModule(device, &mi, nullptr, &m),
            "vkCreateShaderModule(device_, &ci, nullptr, &m)");
    VkComputePipelineCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    ci.stage = {};
    ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ci.stage.module = m;
    ci.stage.pName = "main";
    ci.layout = layout;
    VkPipeline p = VK_NULL_HANDLE;
    VkResult const r = vkCreateComputePipelines(device, cache, 1, &ci, nullptr, &p);
    vkDestroyShaderModule(device, m, nullptr);
    vkCheck(r, "vkCreateComputePipelines(device_, pipelineCache_, 1, &ci, nullptr, &p)");
    return p;
}

VkDescriptorPool createPool(VkDevice device, std::uint32_t maxSets,
                            std::vector<VkDescriptorPoolSize> const& sizes, char const* callText) {
    VkDescriptorPoolCreateInfo pci{};
    pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    pci.maxSets = maxSets;
    pci.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    pci.pPoolSizes = sizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    vkCheck(vkCreateDescriptorPool(device, &pci, nullptr, &pool), callText);
    return pool;
}

} // namespace

std::vector<SetBinding> setLayoutBindings(SetLayoutId id) {
    switch (id) {
    case SetLayoutId::Set:
        return {{0, kCis, 1, kF}};
    case SetLayoutId::Shadow:
        return {{0, kCis, 1, kF | kC}, {1, kUbo, 1, kF | kC}, {2, kCis, 1, kF | kC},
                {3, kCis, 1, kF | kC}};
    case SetLayoutId::Rt:
        return {{0, VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR, 1, kF | kC},
                {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, kF | kC},
                {2, kCis, kRtTextureArraySize, kF | kC,
                 VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT}};
    case SetLayoutId::Water:
        return {{0, kUbo, 1, kV | kF}, {1, kCis, 1, kF}, {2, kCis, 1, kF},
                {3, kCis, 1, kV | kF}, {4, kCis, 1, kV | kF}};
    case SetLayoutId::PostWater: {
        std::vector<SetBinding> b{{0, kUbo, 1, kF}};
        for (std::uint32_t i = 1; i <= 5; ++i) b.push_back({i, kCis, 1, kF});
        return b;
    }
    case SetLayoutId::Splash:
        return {{0, kUbo, 1, kV | kF}, {1, kCis, 1, kF}};
    case SetLayoutId::OrigFrame:
        return {{0, kUbo, 1, kV | kF}};
    case SetLayoutId::OrigMat: {
        std::vector<SetBinding> b{{0, kUbo, 1, kV | kF}};
        for (std::uint32_t i = 1; i <= 16; ++i) b.push_back({i, kCis, 1, kF});
        return b;
    }
    case SetLayoutId::Ind: {
        std::vector<SetBinding> b{{0, kCis, 1, kC}};
        for (std::uint32_t i = 1; i <= 11; ++i) b.push_back({i, kStorageImage, 1, kC});
        return b;
    }
    }
    throw std::out_of_range("unknown descriptor-set layout");
}

std::vector<SetLayoutId> pipelineLayoutSets(PipelineLayoutId id, bool rt) {
    using S = SetLayoutId;
    std::vector<SetLayoutId> sets;
    switch (id) {
    case PipelineLayoutId::Scene: sets = {S::Set, S::Shadow}; break;
    case PipelineLayoutId::Text: sets = {S::Set, S::Set, S::Set, S::Set}; break;
    case PipelineLayoutId::Water: sets = {S::Water, S::Shadow}; break;
    case PipelineLayoutId::Splash: sets = {S::Splash}; break;
    case PipelineLayoutId::Post: sets = {S::Set, S::PostWater, S::Shadow}; break;
    case PipelineLayoutId::Line: break;
    case PipelineLayoutId::Fx: sets = {S::Set, S::Water, S::Set}; break;
    case PipelineLayoutId::Orig: sets = {S::OrigFrame, S::OrigMat, S::Shadow}; break;
    case PipelineLayoutId::Ind: return {S::Ind, S::Rt, S::Shadow};
    case PipelineLayoutId::FsrMask:
    case PipelineLayoutId::FsrCamera:
    case PipelineLayoutId::FsrFx: sets = {S::Set}; break;
    }
    bool const optionalRt = id == PipelineLayoutId::Scene || id == PipelineLayoutId::Water ||
                            id == PipelineLayoutId::Orig;
    if (optionalRt && rt) sets.push_back(S::Rt);
    return sets;
}

PushRange pipelineLayoutPush(PipelineLayoutId id) {
    switch (id) {
    case PipelineLayoutId::Scene: return {kV | kF, 144};
    case PipelineLayoutId::Text: return {kV, 8};
    case PipelineLayoutId::Water: return {kV, 128};
    case PipelineLayoutId::Splash: return {kF, 8};
    case PipelineLayoutId::Post: return {kF, 20};
    case PipelineLayoutId::Line: return {kV, 64};
    case PipelineLayoutId::Fx: return {kV | kF, 96};
    case PipelineLayoutId::Orig: return {kV | kF, 256};
    case PipelineLayoutId::Ind: return {kC, 128};
    case PipelineLayoutId::FsrMask: return {kV | kF, 208};
    case PipelineLayoutId::FsrCamera: return {kF, 72};
    case PipelineLayoutId::FsrFx: return {kV | kF, 80};
    }
    throw std::out_of_range("unknown pipeline layout");
}

VkPipelineLayout Layouts::pipelineLayout(PipelineLayoutId id) const {
    switch (id) {
    case PipelineLayoutId::Scene: return sceneLayout;
    case PipelineLayoutId::Text: return textLayout;
    case PipelineLayoutId::Water: return waterLayout;
    case PipelineLayoutId::Splash: return splashLayout;
    case PipelineLayoutId::Post: return postLayout;
    case PipelineLayoutId::Line: return lineLayout;
    case PipelineLayoutId::Fx: return fxLayout;
    case PipelineLayoutId::Orig: return origLayout;
    case PipelineLayoutId::Ind: return indLayout;
    case PipelineLayoutId::FsrMask: return fsrMaskLayout;
    case PipelineLayoutId::FsrCamera: return fsrCameraLayout;
    case PipelineLayoutId::FsrFx: return fsrFxLayout;
    }
    return VK_NULL_HANDLE;
}

VkDescriptorSetLayout Layouts::setLayoutHandle(SetLayoutId id) const {
    switch (id) {
    case SetLayoutId::Set: return setLayout;
    case SetLayoutId::Shadow: return shadowSetLayout;
    case SetLayoutId::Rt: return rtSetLayout;
    case SetLayoutId::Water: return waterSetLayout;
    case SetLayoutId::PostWater: return postWaterSetLayout;
    case SetLayoutId::Splash: return splashSetLayout;
    case SetLayoutId::OrigFrame: return origFrameLayout;
    case SetLayoutId::OrigMat: return origMatLayout;
    case SetLayoutId::Ind: return indSetLayout;
    }
    return VK_NULL_HANDLE;
}

void createLayouts(LayoutContext const& context, Layouts& out) {
    VkDevice const d = context.device;
    bool const rt = context.rtAvailable;
    using S = SetLayoutId;
    using P = PipelineLayoutId;

    {
        // The cache bytes are only needed until the cache exists.
        std::vector<std::uint8_t> const bytes = readPipelineCacheFile(context.cachePath);
        out.pipelineCache = createPipelineCache(d, bytes);
    }

    out.setLayout = createSetLayout(d, S::Set, "vkCreateDescriptorSetLayout(device_, &dl, nullptr, &setLayout_)");
    out.shadowSetLayout = createSetLayout(d, S::Shadow, "vkCreateDescriptorSetLayout(device_, &sl, nullptr, &shadowSetLayout_)");
    if (rt)
        out.rtSetLayout = createSetLayout(d, S::Rt, "vkCreateDescriptorSetLayout(device_, &rl, nullptr, &rtSetLayout_)");

    out.sceneLayout = createPipelineLayout(d, out, P::Scene, rt, "vkCreatePipelineLayout(device_, &pl, nullptr, &sceneLayout_)");
    out.textLayout = createPipelineLayout(d, out, P::Text, rt, "vkCreatePipelineLayout(device_, &pl, nullptr, &textLayout_)");
    out.waterSetLayout = createSetLayout(d, S::Water, "vkCreateDescriptorSetLayout(device_, &wl, nullptr, &waterSetLayout_)");
    out.postWaterSetLayout = createSetLayout(d, S::PostWater, "vkCreateDescriptorSetLayout(device_, &pwl, nullptr, &postWaterSetLayout_)");
    out.waterLayout = createPipelineLayout(d, out, P::Water, rt, "vkCreatePipelineLayout(device_, &wpl, nullptr, &waterLayout_)");
    out.splashSetLayout = createSetLayout(d, S::Splash, "vkCreateDescriptorSetLayout(device_, &ssl, nullptr, &splashSetLayout_)");
    out.splashLayout = createPipelineLayout(d, out, P::Splash, rt, "vkCreatePipelineLayout(device_, &spl, nullptr, &splashLayout_)");
    out.postLayout = createPipelineLayout(d, out, P::Post, rt, "vkCreatePipelineLayout(device_, &pl, nullptr, &postLayout_)");
    out.lineLayout = createPipelineLayout(d, out, P::Line, rt, "vkCreatePipelineLayout(device_, &ll, nullptr, &lineLayout_)");
    out.fxLayout = createPipelineLayout(d, out, P::Fx, rt, "vkCreatePipelineLayout(device_, &fxl, nullptr, &fxLayout_)");

    // The pipelines whose formats never change.
    PipelineContext const pc{d, out.pipelineCache, false};
    TargetSet targets;
    targets.swapchainFormat = context.swapchainFormat;
    targets.shadowFormat = context.shadowFormat;
    targets.depthFormat = context.depthFormat;
    for (PipelineRecipe const& recipe : pipelineRecipes()) {
        if (!recipe.fixedFormat) continue;
        VkPipeline p = createRecipePipeline(pc, out, context.shaders, targets, recipe);
        switch (recipe.id) {
        case PipelineId::Text: out.textPipeline = p; break;
        case PipelineId::Post: out.postPipeline = p; break;
        case PipelineId::Shadow: out.shadowPipeline = p; break;
        case PipelineId::ShadowDynamicBias: out.shadowDynamicBiasPipeline = p; break;
        default: vkDestroyPipeline(d, p, nullptr); break;
        }
    }

    out.origFrameLayout = createSetLayout(d, S::OrigFrame, "vkCreateDescriptorSetLayout(device_, &fl, nullptr, &origFrameLayout_)");
    out.origMatLayout = createSetLayout(d, S::OrigMat, "vkCreateDescriptorSetLayout(device_, &ml, nullptr, &origMatLayout_)");
    out.origLayout = createPipelineLayout(d, out, P::Orig, rt, "vkCreatePipelineLayout(device_, &ol, nullptr, &origLayout_)");

    if (rt) {
        out.indSetLayout = createSetLayout(d, S::Ind, "vkCreateDescriptorSetLayout(device_, &dl, nullptr, &indSetLayout_)");
        out.indLayout = createPipelineLayout(d, out, P::Ind, rt, "vkCreatePipelineLayout(device_, &pl, nullptr, &indLayout_)");
        out.indTracePipeline = createComputePipeline(d, out.pipelineCache, out.indLayout, context.shaders, kIndTraceShader);
        out.indTraceMsPipeline = createComputePipeline(d, out.pipelineCache, out.indLayout, context.shaders, kIndTraceMsShader);
        out.indDenoisePipeline = createComputePipeline(d, out.pipelineCache, out.indLayout, context.shaders, kIndDenoiseShader);
        out.indPool = createPool(d, kIndPoolSets,
                                 {{kCis, kIndPoolSamplers}, {kStorageImage, kIndPoolStorageImages}},
                                 "vkCreateDescriptorPool(device_, &pci, nullptr, &indPool_)");
        VkDescriptorSetLayout const setLayouts[2] = {out.indSetLayout, out.indSetLayout};
        VkDescriptorSetAllocateInfo ai{};
        ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        ai.descriptorPool = out.indPool;
        ai.descriptorSetCount = 2;
        ai.pSetLayouts = setLayouts;
        VkDescriptorSet s[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
        vkCheck(vkAllocateDescriptorSets(d, &ai, s), "vkAllocateDescriptorSets(device_, &ai, &s)");
        out.indSets = {s[0], s[1]};
    }

    if (context.fsrAvailable) {
        out.fsrMaskLayout = createPipelineLayout(d, out, P::FsrMask, rt, "vkCreatePipelineLayout(device_, &pl, nullptr, &fsrMaskLayout_)");
        out.fsrCameraLayout = createPipelineLayout(d, out, P::FsrCamera, rt, "vkCreatePipelineLayout(device_, &pl, nullptr, &fsrCameraLayout_)");
        out.fsrFxLayout = createPipelineLayout(d, out, P::FsrFx, rt, "vkCreatePipelineLayout(device_, &pl, nullptr, &fsrFxLayout_)");
        for (int type = 0; type < kFsrPipelineTypes; ++type)
            out.fsrMaskPipelines[type] =
                createFsrPipeline(pc, out, context.depthFormat, context.shaders, type);
        out.fsrPool = createPool(d, kFsrPoolSets, {{kCis, kFsrPoolSamplers}},
                                 "vkCreateDescriptorPool(device_, &pci, nullptr, &fsrPool_)");
        VkDescriptorSetAllocateInfo ai{};
        ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        ai.descriptorPool = out.fsrPool;
        ai.descriptorSetCount = 1;
        ai.pSetLayouts = &out.setLayout;
        vkCheck(vkAllocateDescriptorSets(d, &ai, &out.fsrDepthSet),
                "vkAllocateDescriptorSets(device_, &ai, &fsrDepthSet_)");
    }
}

void destroyLayouts(VkDevice device, Layouts& l) {
    auto pipeline = [device](VkPipeline& p) {
        if (p != VK_NULL_HANDLE) vkDestroyPipeline(device, p, nullptr);
        p = VK_NULL_HANDLE;
    };
    auto pipelineLayout = [device](VkPipelineLayout& p) {
        if (p != VK_NULL_HANDLE) vkDestroyPipelineLayout(device, p, nullptr);
        p = VK_NULL_HANDLE;
    };
    auto setLayout = [device](VkDescriptorSetLayout& s) {
        if (s != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device, s, nullptr);
        s = VK_NULL_HANDLE;
    };
    auto pool = [device](VkDescriptorPool& p) {
        if (p != VK_NULL_HANDLE) vkDestroyDescriptorPool(device, p, nullptr);  // frees its sets
        p = VK_NULL_HANDLE;
    };

    pipeline(l.textPipeline);
    pipeline(l.postPipeline);
    pipeline(l.shadowPipeline);
    pipeline(l.shadowDynamicBiasPipeline);
    pipeline(l.indTracePipeline);
    pipeline(l.indTraceMsPipeline);
    pipeline(l.indDenoisePipeline);
    for (VkPipeline& p : l.fsrMaskPipelines) pipeline(p);

    for (VkPipelineLayout* p : {&l.sceneLayout, &l.textLayout, &l.waterLayout, &l.splashLayout,
                                &l.postLayout, &l.lineLayout, &l.fxLayout, &l.origLayout,
                                &l.indLayout, &l.fsrMaskLayout, &l.fsrCameraLayout,
                                &l.fsrFxLayout})
        pipelineLayout(*p);
    pool(l.indPool);
    l.indSets = {};
    pool(l.fsrPool);
    l.fsrDepthSet = VK_NULL_HANDLE;

    for (VkDescriptorSetLayout* s : {&l.setLayout, &l.shadowSetLayout, &l.rtSetLayout,
                                     &l.waterSetLayout, &l.postWaterSetLayout, &l.splashSetLayout,
                                     &l.origFrameLayout, &l.origMatLayout, &l.indSetLayout})
        setLayout(*s);

    if (l.pipelineCache != VK_NULL_HANDLE) vkDestroyPipelineCache(device, l.pipelineCache, nullptr);
    l.pipelineCache = VK_NULL_HANDLE;
}

} // namespace qz::render::vk
