#include "support/install/InstallHashDb.h"

#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "support/process/InstallProcess.h"

#include <zlib.h>

#include <stdexcept>

namespace qz::testkit {
namespace {

constexpr const char* kZipScript = R"(
import sys, zipfile
out, comment = sys.argv[1], sys.argv[2]
args = sys.argv[3:]
with zipfile.ZipFile(out, "w") as z:
    z.comment = comment.encode()
    for i in range(0, len(args), 3):
        name, method, source = args[i:i + 3]
        with open(source, "rb") as f:
            data = f.read()
        kind = zipfile.ZIP_DEFLATED if method == "deflate" else zipfile.ZIP_STORED
        z.writestr(zipfile.ZipInfo(name), data, compress_type=kind)
)";

std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& data) {
    z_stream s{};
    if (deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    std::vector<uint8_t> out(deflateBound(&s, uLong(data.size())));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

void run(const std::vector<std::string>& argv) {
    const ProcessResult r = runProcess(argv);
    if (r.exitCode != 0) throw std::runtime_error("testkit: " + argv[0] + " failed: " + r.err);
}

} // namespace

std::vector<uint8_t> hashDbTable(const std::vector<HashDbRow>& rows, std::optional<uint32_t> countOverride) {
    Bytes b;
    b.u32(0x48534442).u32(1).u32(countOverride.value_or(uint32_t(rows.size())));
    for (const HashDbRow& row : rows) {
        const size_t start = b.size();
        b.str(row.path, false).padTo(start + 1024);
        b.str(row.md5, false).padTo(start + 1056);
    }
    return std::move(b).data();
}

void writeZipWithPython(const std::filesystem::path& path, const std::vector<ZipMember>& members,
                        const std::string& comment) {
    const TempDir sources;
    std::vector<std::string> argv = {"python3", "-c", kZipScript, path.string(), comment};
    for (size_t i = 0; i < members.size(); ++i) {
        const std::filesystem::path source = sources / ("member" + std::to_string(i));
        writeFile(source, members[i].data);
        argv.insert(argv.end(), {members[i].name, members[i].deflate ? "deflate" : "store", source.string()});
    }
    run(argv);
}

void writeZipWithInfoZip(const std::filesystem::path& path, const std::vector<ZipMember>& members) {
    const TempDir sources;
    bool deflate = !members.empty();
    std::vector<std::string> names;
    for (const ZipMember& m : members) {
        writeFile(sources / m.name, m.data);
        names.push_back(m.name);
        deflate = deflate && m.deflate;
    }
    std::vector<std::string> argv = {"zip", "-q", deflate ? "-9" : "-0", std::filesystem::absolute(path).string()};
    argv.insert(argv.end(), names.begin(), names.end());
    std::filesystem::remove(path);
    const ProcessResult r = runProcess(argv, {}, sources.path());
    if (r.exitCode != 0) throw std::runtime_error("testkit: zip failed: " + r.err);
}

std::vector<uint8_t> writeZip(const std::vector<ZipMember>& members) {
    Bytes b;
    Bytes central;
    for (const ZipMember& m : members) {
        const std::vector<uint8_t> stored = m.deflate ? rawDeflate(m.data) : m.data;
        const uint32_t crc = uint32_t(crc32(0, m.data.data(), uInt(m.data.size())));
        const uint16_t method = m.deflate ? 8 : 0;
        const uint32_t local = uint32_t(b.size());
        b.u32(0x04034B50).u16(20).u16(0).u16(method).u16(0).u16(0x21).u32(crc);
        b.u32(uint32_t(stored.size())).u32(uint32_t(m.data.size())).u16(uint16_t(m.name.size())).u16(0);
        b.str(m.name, false).raw(stored);
        central.u32(0x02014B50).u16(20).u16(20).u16(0).u16(method).u16(0).u16(0x21).u32(crc);
        central.u32(uint32_t(stored.size())).u32(uint32_t(m.data.size())).u16(uint16_t(m.name.size()));
        central.u16(0).u16(0).u16(0).u16(0).u32(0).u32(local).str(m.name, false);
    }
    const uint32_t centralStart = uint32_t(b.size());
    b.raw(central);
    b.u32(0x06054B50).u16(0).u16(0).u16(uint16_t(members.size())).u16(uint16_t(members.size()));
    b.u32(uint32_t(central.size())).u32(centralStart).u16(0);
    return std::move(b).data();
}

std::string md5Reference(const std::filesystem::path& file) {
    const ProcessResult r = runProcess({"python3", "-c",
                                        "import hashlib,sys; print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())",
                                        file.string()});
    if (r.exitCode != 0 || r.out.size() < 32) throw std::runtime_error("testkit: md5 reference failed: " + r.err);
    return r.out.substr(0, 32);
}

} // namespace qz::testkit
