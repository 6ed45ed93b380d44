#include "launcher/LauncherMain.h"

#include "launcher/Launcher.h"
#include "launcher/QuitOnSignal.h"
#include "launcher/Text.h"
#include "launcher/UpdateOptions.h"
#include "sdl/SdlGamepads.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace qz::launcher {
namespace {

/// The command line's options, in the order they are registered.
struct Options {
    QCommandLineOption config{"config", "Config file (default $XDG_CONFIG_HOME/quillmoor/config.json).", "file"};
    QCommandLineOption gameDir{"game-dir", "Game directory for this session (saved only via Save settings).", "dir"};
    QCommandLineOption tab{"tab", "Open on tab index.", "n", "0"};
    QCommandLineOption scan{"scan", "Run the import scan on start."};
    QCommandLineOption selfTest{"self-test", "Build the UI, process events once and exit (CI smoke)."};
    QCommandLineOption grab{"grab", "Save a PNG of the window (after --scan finishes) and exit.", "file"};
    QCommandLineOption checkUpdate{"check-update", "Check the configured signed manifest, print the result and exit."};
    QCommandLineOption update{
        "update", "Check and install a newer signed release (the AppImage itself when run as one), then exit."};
};

/// Registers the help, the version and the eight options, in this order.
void addOptions(QCommandLineParser& parser, const Options& options) {
    parser.setApplicationDescription("Quillmoor launcher");
    parser.addHelpOption();
    parser.addVersionOption();
    for (const QCommandLineOption* option : {&options.config, &options.gameDir, &options.tab, &options.scan,
                                             &options.selfTest, &options.grab, &options.checkUpdate, &options.update})
        parser.addOption(*option);
}

/// Whether the command line asks for the window. Only the window needs a
/// display: help, version, option errors and the update-only modes run
/// without a GUI application, which would abort where no display can be
/// reached (a terminal over ssh, a script).
bool wantsWindow(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const Options options;
    addOptions(parser, options);
    return parser.parse(arguments) && !parser.isSet("help") && !parser.isSet("version") &&
           !parser.isSet(options.checkUpdate) && !parser.isSet(options.update);
}

/// Saves an image of `window` to `file` (format from its suffix) and ends
/// the event loop: 0 when written, else 1 with a message.
void grabWindow(QWidget& window, const QString& file) {
    if (window.grab().save(file)) {
        QCoreApplication::exit(0);
        return;
    }
    std::fprintf(stderr, "qz-launcher: cannot write the window image %s\n", utf8(file).c_str());
    QCoreApplication::exit(1);
}

int runWindow(const QCommandLineParser& parser, const Options& options, LauncherPaths paths) {
    (void)app::sdl::initGamepads(); // the Controllers tab reports an unavailable subsystem
    int status = 0;
    {
        const QuitOnSignal quitOnSignal; // SIGINT and SIGTERM close the window's loop
        Launcher window(std::move(paths), parser.value(options.gameDir));
        bool isNumber = false;
        const int tab = parser.value(options.tab).toInt(&isNumber);
        auto* tabs = window.findChild<QTabWidget*>();
        if (isNumber && tab >= 0 && tab < tabs->count()) tabs->setCurrentIndex(tab);
        window.show();
        if (parser.isSet(options.grab)) {
            const QString file = parser.value(options.grab);
            const auto grab = [&window, file] { grabWindow(window, file); };
            if (parser.isSet(options.scan))
                window.afterScan = grab;
            else
                QTimer::singleShot(500, &window, grab);
        }
        if (parser.isSet(options.scan)) window.scan();
        if (parser.isSet(options.selfTest)) {
            QCoreApplication::processEvents();
            status = 0;
        } else {
            status = QCoreApplication::exec();
        }
    }
    app::sdl::shutDown();
    return status;
}

/// Parses the command line and answers what the parser answers by itself,
/// as QCommandLineParser::process does (an option error: its message on the
/// error stream and status 1; the version, then the help: on the standard
/// output and status 0), but returns the status instead of ending the
/// process, so that the program's end still checks that the text arrived.
/// --help-all, which also lists Qt's own options, is left to the parser.
std::optional<int> answerParserOptions(QCommandLineParser& parser) {
    const QStringList arguments = QCoreApplication::arguments();
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s: %s\n", utf8(QCoreApplication::applicationName()).c_str(),
                     utf8(parser.errorText()).c_str());
        return 1;
    }
    if (parser.isSet("version")) {
        std::printf("%s %s\n", utf8(QCoreApplication::applicationName()).c_str(),
                    utf8(QCoreApplication::applicationVersion()).c_str());
        return 0;
    }
    if (parser.isSet("help")) {
        std::fputs(utf8(parser.helpText()).c_str(), stdout);
        return 0;
    }
    parser.process(arguments);
    return std::nullopt;
}

} // namespace

int runLauncher(int argc, char** argv, const LauncherBuild& build) {
    const bool window = wantsWindow(argc, argv);
    const std::unique_ptr<QCoreApplication> application =
        window ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName("qz-launcher");
    QCoreApplication::setApplicationVersion(kLauncherVersion);
    if (window) QGuiApplication::setDesktopFileName("quillmoor");

    QCommandLineParser parser;
    const Options options;
    addOptions(parser, options);
    if (const std::optional<int> answered = answerParserOptions(parser)) return *answered;

    LauncherPaths paths(build.releaseKeyText, build.transport);
    if (parser.isSet(options.config)) paths.config = toPath(parser.value(options.config));
    if (parser.isSet(options.update) || parser.isSet(options.checkUpdate))
        return runUpdateOnly(paths, parser.isSet(options.update));
    return runWindow(parser, options, std::move(paths));
}

} // namespace qz::launcher
