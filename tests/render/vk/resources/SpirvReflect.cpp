#include "render/vk/resources/SpirvReflect.h"

#include <algorithm>
#include <stdexcept>

namespace qz::render::vk::test {
namespace {

using std::uint32_t;

constexpr uint32_t kMagic = 0x07230203u;

constexpr uint32_t kOpName = 5;
constexpr uint32_t kOpEntryPoint = 15;
constexpr uint32_t kOpExecutionMode = 16;
constexpr uint32_t kOpCapability = 17;
constexpr uint32_t kOpExecutionModeId = 331;
constexpr uint32_t kOpTypeBool = 20;
constexpr uint32_t kOpTypeInt = 21;
constexpr uint32_t kOpTypeFloat = 22;
constexpr uint32_t kOpTypeVector = 23;
constexpr uint32_t kOpTypeMatrix = 24;
constexpr uint32_t kOpTypeImage = 25;
constexpr uint32_t kOpTypeSampler = 26;
constexpr uint32_t kOpTypeSampledImage = 27;
constexpr uint32_t kOpTypeArray = 28;
constexpr uint32_t kOpTypeRuntimeArray = 29;
constexpr uint32_t kOpTypeStruct = 30;
constexpr uint32_t kOpTypePointer = 32;
constexpr uint32_t kOpConstant = 43;
constexpr uint32_t kOpVariable = 59;
constexpr uint32_t kOpDecorate = 71;
constexpr uint32_t kOpMemberDecorate = 72;
constexpr uint32_t kOpTypeAccelerationStructure = 5341;

constexpr uint32_t kDecBufferBlock = 3;
constexpr uint32_t kDecArrayStride = 6;
constexpr uint32_t kDecMatrixStride = 7;
constexpr uint32_t kDecBuiltIn = 11;
constexpr uint32_t kDecLocation = 30;
constexpr uint32_t kDecBinding = 33;
constexpr uint32_t kDecDescriptorSet = 34;
constexpr uint32_t kDecOffset = 35;

constexpr uint32_t kStorageUniformConstant = 0;
constexpr uint32_t kStorageInput = 1;
constexpr uint32_t kStorageUniform = 2;
constexpr uint32_t kStorageOutput = 3;
constexpr uint32_t kStoragePushConstant = 9;
constexpr uint32_t kStorageStorageBuffer = 12;

constexpr uint32_t kModeOriginUpperLeft = 7;
constexpr uint32_t kModeLocalSize = 17;
constexpr uint32_t kModeLocalSizeId = 38;
constexpr uint32_t kCapRayQuery = 4472;

struct Type {
    uint32_t op = 0;
    std::vector<uint32_t> w;   // the operands after the result id
};

class Reader {
public:
    explicit Reader(std::span<const uint32_t> code) {
        if (code.size() < 5 || code[0] != kMagic) throw std::runtime_error("not SPIR-V");
        for (size_t i = 5; i < code.size();) {
            const uint32_t count = code[i] >> 16;
            const uint32_t op = code[i] & 0xFFFFu;
            if (count == 0 || i + count > code.size()) throw std::runtime_error("bad instruction length");
            read(op, code.subspan(i + 1, count - 1));
            i += count;
        }
    }

    SpirvInterface describe() const {
        SpirvInterface f;
        f.model = model_;
        f.upperLeft = upperLeft_;
        f.rayQuery = rayQuery_;
        f.localSize = localSize_;
        for (uint32_t id : localSizeIds_) f.localSize.push_back(constants_.at(id));
        for (const auto& [id, var] : vars_) {
            const auto [storage, pointee] = var;
            if (storage == kStorageInput || storage == kStorageOutput) {
                if (decorated(id, kDecBuiltIn) || isBuiltInBlock(pointee)) continue;
                if (!decorated(id, kDecLocation)) throw std::runtime_error("interface variable without location");
                (storage == kStorageInput ? f.in : f.out)[decoration(id, kDecLocation)] = glslName(pointee);
            } else if (storage == kStoragePushConstant) {
                const Type& s = types_.at(pointee);
                uint32_t begin = ~0u;
                for (uint32_t m = 0; m < s.w.size(); ++m) begin = std::min(begin, memberOffset(pointee, m));
                f.pushBegin = begin;
                f.pushEnd = structSize(pointee);
            } else if (storage == kStorageUniformConstant || storage == kStorageUniform ||
                       storage == kStorageStorageBuffer) {
                if (!decorated(id, kDecDescriptorSet) || !decorated(id, kDecBinding))
                    throw std::runtime_error("resource without set and binding");
                f.descriptors.push_back(descriptor(id, storage, pointee));
                if (f.descriptors.back().type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER &&
                    types_.at(pointee).op == kOpTypeStruct) {
                    const std::string name = nameOf(pointee);
                    f.blockSizes[name] = structSize(pointee);
                    for (uint32_t m = 0; m < types_.at(pointee).w.size(); ++m)
                        f.blockOffsets[name].push_back(memberOffset(pointee, m));
                }
            }
        }
        return f;
    }

private:
    void read(uint32_t op, std::span<const uint32_t> w) {
        switch (op) {
        case kOpName: names_[w[0]] = text(w.subspan(1)); break;
        case kOpEntryPoint: model_ = w[0]; break;
        case kOpExecutionMode:
            if (w[1] == kModeOriginUpperLeft) upperLeft_ = true;
            if (w[1] == kModeLocalSize) localSize_ = {w[2], w[3], w[4]};
            break;
        case kOpExecutionModeId:   // SPIR-V 1.6 gives the local size by constant ids
            if (w[1] == kModeLocalSizeId) localSizeIds_ = {w[2], w[3], w[4]};
            break;
        case kOpCapability:
            if (w[0] == kCapRayQuery) rayQuery_ = true;
            break;
        case kOpTypeBool: case kOpTypeInt: case kOpTypeFloat: case kOpTypeVector: case kOpTypeMatrix:
        case kOpTypeImage: case kOpTypeSampler: case kOpTypeSampledImage: case kOpTypeArray:
        case kOpTypeRuntimeArray: case kOpTypeStruct: case kOpTypeAccelerationStructure:
            types_[w[0]] = Type{op, {w.begin() + 1, w.end()}};
            break;
        case kOpTypePointer: pointers_[w[0]] = {w[1], w[2]}; break;
        case kOpConstant: constants_[w[1]] = w[2]; break;
        case kOpVariable: vars_[w[1]] = {w[2], pointers_.at(w[0]).second}; break;
        case kOpDecorate: decorations_[w[0]][w[1]] = w.size() > 2 ? w[2] : 1; break;
        case kOpMemberDecorate: memberDecorations_[w[0]][w[1]][w[2]] = w.size() > 3 ? w[3] : 1; break;
        default: break;
        }
    }

    static std::string text(std::span<const uint32_t> w) {
        std::string s;
        for (uint32_t word : w)
            for (int b = 0; b < 4; ++b) {
                const char c = static_cast<char>((word >> (8 * b)) & 0xFF);
                if (c == 0) return s;
                s += c;
            }
        return s;
    }

    bool decorated(uint32_t id, uint32_t d) const {
        const auto it = decorations_.find(id);
        return it != decorations_.end() && it->second.contains(d);
    }
    uint32_t decoration(uint32_t id, uint32_t d) const { return decorations_.at(id).at(d); }
    std::string nameOf(uint32_t id) const { return names_.contains(id) ? names_.at(id) : "?"; }

    bool isBuiltInBlock(uint32_t type) const {
        const auto it = memberDecorations_.find(type);
        if (it == memberDecorations_.end()) return false;
        for (const auto& [m, decs] : it->second)
            if (decs.contains(kDecBuiltIn)) return true;
        return false;
    }

    uint32_t memberOffset(uint32_t s, uint32_t m) const { return memberDecorations_.at(s).at(m).at(kDecOffset); }

    /// Bytes a value of `type` occupies with its decorated layout.
    uint32_t sizeOf(uint32_t type, uint32_t matrixStride = 0) const {
        const Type& t = types_.at(type);
        switch (t.op) {
        case kOpTypeInt: case kOpTypeFloat: return t.w[0] / 8;
        case kOpTypeVector: return t.w[1] * sizeOf(t.w[0]);
        case kOpTypeMatrix: return t.w[1] * matrixStride;
        case kOpTypeArray: return constants_.at(t.w[1]) * decoration(type, kDecArrayStride);
        case kOpTypeStruct: return structSize(type);
        default: throw std::runtime_error("no size for type op " + std::to_string(t.op));
        }
    }

    uint32_t structSize(uint32_t s) const {
        const Type& t = types_.at(s);
        uint32_t end = 0;
        for (uint32_t m = 0; m < t.w.size(); ++m) {
            const auto& decs = memberDecorations_.at(s).at(m);
            const uint32_t stride = decs.contains(kDecMatrixStride) ? decs.at(kDecMatrixStride) : 0;
            end = std::max(end, decs.at(kDecOffset) + sizeOf(t.w[m], stride));
        }
        return end;
    }

    std::string glslName(uint32_t type) const {
        const Type& t = types_.at(type);
        if (t.op == kOpTypeFloat) return "float";
        if (t.op == kOpTypeInt) return t.w[1] ? "int" : "uint";
        if (t.op == kOpTypeVector) {
            const Type& c = types_.at(t.w[0]);
            const std::string prefix = c.op == kOpTypeFloat ? "" : (c.w[1] ? "i" : "u");
            return prefix + "vec" + std::to_string(t.w[1]);
        }
        if (t.op == kOpTypeMatrix) return "mat" + std::to_string(t.w[1]);
        return "op" + std::to_string(t.op);
    }

    std::string imageKind(uint32_t image) const {
        const Type& t = types_.at(image);
        // operands: sampled type, dim, depth, arrayed, ms, sampled, format
        const uint32_t dim = t.w[1], depth = t.w[2], arrayed = t.w[3], ms = t.w[4];
        std::string s = dim == 1 ? "2D" : "dim" + std::to_string(dim);
        if (ms) s += "MS";
        if (arrayed) s += "Array";
        if (depth == 1) s += "Shadow";
        return s;
    }

    /// The descriptor variable `id` of `storage` pointing at `type`.
    SpirvDescriptor descriptor(uint32_t id, uint32_t storage, uint32_t type) const {
        SpirvDescriptor d;
        d.set = decoration(id, kDecDescriptorSet);
        d.binding = decoration(id, kDecBinding);
        std::string suffix;
        if (types_.at(type).op == kOpTypeArray) {
            d.count = constants_.at(types_.at(type).w[1]);
            suffix = "[" + std::to_string(d.count) + "]";
            type = types_.at(type).w[0];
        } else if (types_.at(type).op == kOpTypeRuntimeArray) {
            d.count = 0;
            suffix = "[]";
            type = types_.at(type).w[0];
        }
        const Type& t = types_.at(type);
        if (t.op == kOpTypeAccelerationStructure) {
            d.type = VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
            d.kind = "accel";
        } else if (t.op == kOpTypeSampledImage) {
            d.type = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            d.kind = "sampler" + imageKind(t.w[0]);
        } else if (t.op == kOpTypeImage) {
            // Sampled operand: 1 sampled image, 2 storage image.
            d.type = t.w[5] == 2 ? VK_DESCRIPTOR_TYPE_STORAGE_IMAGE : VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
            d.kind = "image" + imageKind(type);
        } else if (t.op == kOpTypeSampler) {
            d.type = VK_DESCRIPTOR_TYPE_SAMPLER;
            d.kind = "sampler";
        } else if (t.op == kOpTypeStruct) {
            // Before SPIR-V 1.3 storage buffers were Uniform blocks decorated BufferBlock.
            const bool storageBuffer = storage == kStorageStorageBuffer || decorated(type, kDecBufferBlock);
            d.type = storageBuffer ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
            d.kind = (storageBuffer ? "ssbo " : "ubo ") + nameOf(type);
        } else {
            d.kind = "op" + std::to_string(t.op);
        }
        d.kind += suffix;
        return d;
    }

    uint32_t model_ = ~0u;
    bool upperLeft_ = false;
    bool rayQuery_ = false;
    std::vector<uint32_t> localSize_;
    std::vector<uint32_t> localSizeIds_;
    std::map<uint32_t, std::string> names_;
    std::map<uint32_t, Type> types_;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> pointers_;   // id -> (storage, pointee)
    std::map<uint32_t, uint32_t> constants_;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> vars_;       // id -> (storage, pointee)
    std::map<uint32_t, std::map<uint32_t, uint32_t>> decorations_;
    std::map<uint32_t, std::map<uint32_t, std::map<uint32_t, uint32_t>>> memberDecorations_;
};

} // namespace

std::map<std::string, std::string> SpirvInterface::descriptorKinds() const {
    std::map<std::string, std::string> kinds;
    for (const SpirvDescriptor& d : descriptors)
        kinds[std::to_string(d.set) + "." + std::to_string(d.binding)] = d.kind;
    return kinds;
}

SpirvInterface reflectSpirv(std::span<const uint32_t> code) { return Reader(code).describe(); }

} // namespace qz::render::vk::test
