// Fuzzes the PDA's preview models: the input is a model file, the only
// record besides a placeholder of a bigfile.000 private to the process,
// loaded with MapModels::get and drawn with renderMapImage into a small
// canvas, partly outside it. qz::vrx::FormatError is the only error
// allowed; the draws lie inside the indices and the canvas keeps its size.
#include "Check.h"
#include "app/front/MapModels.h"
#include "support/archive/Archive.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using qz::fuzz::check;

const qz::testkit::TempDir& directory() {
    static const qz::testkit::TempDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qz::testkit::TempDir& dir = directory();
    qz::testkit::writeArchive(dir / "bigfile.000", {{"pc-w\\fuzz_model.drm", std::vector<uint8_t>(data, data + size)},
                                                    {"pc-w\\placeholder.txt", {1}}});
    const qz::vrx::BigfileSet archives(dir.path(), 1);
    qz::app::MapModels models(archives);
    try {
        const qz::app::MapModel* model = models.get("fuzz_model");
        check(model->uvs.size() == model->positions.size());
        for (const qz::app::MapModel::Draw& d : model->draws) {
            check(uint64_t(d.firstIndex) + d.indexCount <= model->indices.size());
            check(d.texture >= -1 && d.texture < int32_t(model->textures.size()));
        }
        qz::formats::RawImage canvas;
        canvas.width = 48;
        canvas.height = 40;
        canvas.pixels.assign(size_t(48) * 40 * 4, 0);
        qz::app::renderMapImage(canvas, -8, 4, 50, 30, *model);
        check(canvas.pixels.size() == size_t(48) * 40 * 4);
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
