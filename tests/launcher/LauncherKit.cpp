#include "LauncherKit.h"

#include "sdl/SdlGamepads.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdlib>

namespace qz::launcher::test {
namespace {

/// The Qt application and the gamepad subsystem for the whole test program.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "qz_launcher_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        (void)app::sdl::initGamepads();
    }
    void TearDown() override {
        app::sdl::shutDown();
        application_.reset();
    }

private:
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::optional<std::string> currentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void applyValue(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

} // namespace

Sandbox::Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "qz-launcher-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    home = root / "home";
    fs::create_directories(home);
    setEnv("HOME", home.string());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "APPIMAGE", "QZ_DISABLE_UPDATES"})
        setEnv(name, std::nullopt);
}

Sandbox::~Sandbox() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) applyValue(it->first, it->second);
    std::error_code error;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root, error);
}

void Sandbox::setEnv(const std::string& name, std::optional<std::string> value) {
    saved_.emplace_back(name, currentValue(name));
    applyValue(name, value);
}

// Not the launcher's to free: Qt's X11 platform opens a D-Bus connection that
// libdbus keeps for the life of the process; and the workers that Qt's
// raster painting starts in its own thread pool are joined as the
// application ends, but each frees its thread data only as its thread
// exits, which can come after the check at the process's exit on a busy
// machine (the check then finds that data held by nothing). That data is
// told apart by its whole allocation stack, which the quick unwinder cuts
// short in Qt's libraries; the report of a suppression would change the
// error stream that the tests read.
testkit::EnvChange launcherLeakCheckEnv(const Sandbox& sandbox) {
    return testkit::childLeakCheckEnv(sandbox.root, "leak:libdbus-1.so\nleak:QThreadPoolPrivate::startThread\n",
                                      "fast_unwind_on_malloc=0:print_suppressions=0");
}

LauncherPaths pathsWith(std::string_view key, update::Transport transport) {
    return LauncherPaths(key, std::move(transport));
}

std::unique_ptr<Launcher> makeLauncher(LauncherPaths paths, FakeDesktop& fake, const QString& gameDir) {
    auto window = std::make_unique<Launcher>(std::move(paths), gameDir);
    window->desktop.askYesNo = [&fake](QWidget*, const QString& title, const QString& text) {
        fake.questions.push_back(title + ": " + text);
        return fake.answerYes;
    };
    window->desktop.chooseDirectory = [&fake](QWidget*, const QString&, const QString&) { return fake.directory; };
    window->desktop.chooseSaveFile = [&fake](QWidget*, const QString&, const QString&) { return fake.saveFile; };
    window->desktop.openUrl = [&fake](const QUrl& url) { fake.opened.push_back(url); };
    window->scanner = [](const fs::path&, const importer::ScanOptions&) -> nlohmann::json {
        ADD_FAILURE() << "the scan ran without a scanner of the test";
        return nlohmann::json::object();
    };
    return window;
}

QString statusOf(const Launcher& window) {
    const QLabel* status = child<QLabel>(window, "status");
    return status ? status->text() : QString();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(5);
    }
    return true;
}

void pump(int ms) { QTest::qWait(ms); }

void writeScript(const fs::path& path, const std::string& body) {
    writeText(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms(0755));
}

} // namespace qz::launcher::test
