// Seeds of the updater's fuzz targets: manifests as qz-sign writes them and
// near-valid ones that stop at each rule, version pairs, journals and
// installed manifests, desktop entries that start the AppImage, key texts;
// install manifests as the scanner writes them for the launcher's summary.
#include "Seeds.h"

#include "support/settings/SettingsFiles.h"

#include <string>

namespace qz::fuzzseeds {
namespace {

using testkit::writeTextFile;

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

std::string file(const std::string& path, const std::string& extra = "") {
    return R"({"path": ")" + path + R"(", "sha256": ")" + kDigest + R"(", "size": 4, "url": "https://r.invalid/)" + path +
           "\"" + extra + "}";
}

std::string manifest(const std::string& files, const std::string& top = "") {
    return R"({"changelog": "", "channel": "stable", "files": [)" + files + R"(], "min_version": "", "version": "0.48.0")" +
           top + "}\n";
}

} // namespace

void writeUpdateManifestSeeds(const std::filesystem::path& dir) {
    writeTextFile(dir / "release", manifest(file("bin/qz-game", R"(, "executable": true)") + "," + file("share/readme.txt")));
    writeTextFile(dir / "appimage", manifest(file("Quillmoor-0.48.0-x86_64.AppImage", R"(, "executable": true)")));
    writeTextFile(dir / "object-files", R"({"version": "1", "channel": "c", "files": {"a": )" + file("a") + "}}");
    writeTextFile(dir / "bad-path", manifest(file("bin/../x")));
    writeTextFile(dir / "reserved", manifest(file(".qz-manifest.json")));
    writeTextFile(dir / "game-data", manifest(file("pc-w/bigfile.001")));
    writeTextFile(dir / "duplicate", manifest(file("a") + "," + file("a")));
    writeTextFile(dir / "bad-size", R"({"version": "1", "channel": "c", "files": [{"path": "a", "size": -1, "sha256": ")" +
                                        kDigest + R"(", "url": "https://r.invalid/a"}]})");
    writeTextFile(dir / "min-version", manifest(file("a"), R"(, "min_version": "0.40.1")"));
    writeTextFile(dir / "empty", "{}");
}

void writeUpdateVersionSeeds(const std::filesystem::path& dir) {
    writeTextFile(dir / "equal", "1.2\n1.2.0.0");
    writeTextFile(dir / "newer", "1.10\n1.9");
    writeTextFile(dir / "leading-zeros", "0001.0\n1");
    writeTextFile(dir / "largest", "999999999.999999999.999999999.999999999\n0");
    writeTextFile(dir / "malformed", "1..2\n1.2.3.4.5");
}

void writeUpdateJournalSeeds(const std::filesystem::path& dir) {
    writeTextFile(dir / "journal", R"({"version":"0.48.0"})");
    writeTextFile(dir / "installed-manifest", manifest(file("bin/qz-game")));
    writeTextFile(dir / "number", R"({"version":48})");
    writeTextFile(dir / "truncated", R"({"vers)");
    writeTextFile(dir / "array", R"(["0.48.0"])");
}

void writeUpdateDesktopEntrySeeds(const std::filesystem::path& dir) {
    writeTextFile(dir / "entry", "[Desktop Entry]\nType=Application\nName=Quillmoor\n"
                                 "Exec=\"/home/u/Apps/Quillmoor-0.47.0-x86_64.AppImage\" %U\n"
                                 "TryExec=/opt/Quillmoor-0.47.0-x86_64.AppImage\nX-AppImage-Version=0.47.0\n");
    writeTextFile(dir / "longer-name", "Exec=/home/u/Apps/Quillmoor-0.47.0-x86_64.AppImage1 %U\n");
    writeTextFile(dir / "no-newline", "Exec=/opt/Quillmoor-0.47.0-x86_64.AppImage");
    writeTextFile(dir / "other", "Name=/opt/Quillmoor-0.47.0-x86_64.AppImage\r\n");
}

void writeUpdateHexKeySeeds(const std::filesystem::path& dir) {
    writeTextFile(dir / "pub-hex", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a\n");
    writeTextFile(dir / "upper", "D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A");
    writeTextFile(dir / "short", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f70751");
}

void writeLauncherScanSummarySeeds(const std::filesystem::path& dir) {
    const std::string exe = R"("exe": {"build": "unknown", "path": "crd.exe", "pe": {"machine": "i386", "timestamp": 1, )"
                            R"("timestamp_utc": "1970-01-01T00:00:01Z"}, "sha256": ")" + kDigest +
                            R"(", "size": 4, "version_resource": {"fixed_file_version": "1.0.0.52"}})";
    const std::string bigfile =
        R"({"first_part": "bigfile.000", "missing_parts": ["bigfile.001"], "name": "bigfile", "name_coverage_pct": 50.0, )"
        R"("parts": [{"file": "bigfile.000", "present": true, "size": 2048}], "record_count": 2, "record_errors": 1})";
    const std::string patch = R"({"error": "patch.000 missing", "first_part": "patch.000", "name": "patch"})";
    const std::string hashdb = R"({"entries": [{"md5": "00", "path": "a.bik", "status": "missing"}], "file": "goggame.hashdb", )"
                               R"("summary": {"mismatch": 1, "missing": 1, "ok": 0}})";
    writeTextFile(dir / "scan", R"({"archives": [)" + bigfile + ", " + patch + "], " + exe +
                                    R"(, "files": [{"path": "crd.exe", "size": 4}], "game_dir": "/g", "gog_hashdb": [)" +
                                    hashdb + R"(], "runtime_seconds": {"total": 1.5}})");
    writeTextFile(dir / "missing-exe", R"({"exe": {"error": "crd.exe missing", "path": "crd.exe"}, "files": []})");
    writeTextFile(dir / "null-resource", R"({"exe": {"build": "b", "version_resource": null}, "archives": [{"missing_parts": null}]})");
    writeTextFile(dir / "wrong-type", R"({"archives": [{"record_count": "2"}], "gog_hashdb": {}})");
}

} // namespace qz::fuzzseeds
