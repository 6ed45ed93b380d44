#include "tools/text/TextTool.h"

#include "cine/CineReader.h"
#include "cine/CineStream.h"
#include "cine/MovieSubtitles.h"
#include "formats/text/Language.h"
#include "formats/text/LocalText.h"
#include "formats/text/TextCues.h"
#include "tools/format/PrintfText.h"
#include "vrx/BigfileSet.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

namespace qz::tools::text {

const char* const kTextUsage =
    "usage: qz-text dump  [--lang en] [--game DIR]   id<TAB>text of every string (\\n escaped)\n"
    "       qz-text get <id> [--lang en] [--game DIR]\n"
    "       qz-text langs [--game DIR]               locals.bin variants: header id, count, invalid\n"
    "       qz-text movie <name> [--lang en]         subtitle cues of Movies/<name>.bik (.sch)\n"
    "       qz-text cine <name> [--lang en|all]      subtitles of pc-w\\cinstream\\<name>.mul\n"
    "Languages: en fr de it es ja pt pl en-gb ru cs nl hu (or 0..12). --game defaults to $QZ_GAME_DIR.\n";

namespace {

constexpr int kUsageExit = 2;

struct TextArgs {
    std::filesystem::path gameDir;
    std::string language = "en";
    std::vector<std::string> positionals;
    bool help = false;
};

TextArgs parse(const std::vector<std::string>& args, const std::optional<std::string>& gameDirEnv) {
    TextArgs out;
    if (gameDirEnv) out.gameDir = *gameDirEnv;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            out.help = true;
            return out;
        }
        if ((a == "--lang" || a == "--game") && i + 1 < args.size()) {
            if (a == "--lang") out.language = args[++i];
            else out.gameDir = args[++i];
            continue;
        }
        out.positionals.push_back(a);
    }
    return out;
}

/// What one command needs.
struct Command {
    const TextArgs& args;
    unsigned language = 0;
    bool all = false;
    std::ostream& out;
    std::ostream& err;
};

formats::LocalText loadTable(const Command& c) {
    std::optional<formats::LocalText> table = formats::loadLocalText(c.args.gameDir, c.language);
    if (!table) throw std::runtime_error("no locals.bin for " + c.args.language);
    return std::move(*table);
}

int dump(const Command& c) {
    const formats::LocalText table = loadTable(c);
    for (size_t i = 0; i < table.offsets.size(); ++i) {
        const std::string_view s = table.get(int(i));
        if (!s.empty()) c.out << printfText("%zu\t%s\n", i, escapeText(s).c_str());
    }
    return 0;
}

int get(const Command& c) {
    const formats::LocalText table = loadTable(c);
    if (c.args.positionals.size() < 2) {
        c.err << kTextUsage;
        return kUsageExit;
    }
    c.out << table.get(std::stoi(c.args.positionals[1])) << "\n";
    return 0;
}

int langs(const Command& c) {
    for (unsigned l = 0; l < formats::kLanguageCount; ++l) {
        const std::string key(formats::languageName(l));
        const std::optional<formats::LocalText> table = formats::loadLocalText(c.args.gameDir, l);
        if (!table) {
            c.out << printfText("%-15s -\n", key.c_str());
            continue;
        }
        size_t empty = 0, invalid = 0;
        for (size_t i = 0; i < table->offsets.size(); ++i) {
            const std::string_view s = table->get(int(i));
            if (s.empty()) ++empty;
            // The table hands out its own constant for a string that fails the check.
            else if (s.data() == formats::LocalText::kInvalidUtf8.data()) ++invalid;
        }
        c.out << printfText("%-15s header %u, %zu strings (%zu empty, %zu invalid), [1] = %s\n", key.c_str(),
                                   table->header, table->offsets.size(), empty, invalid,
                                   std::string(table->get(1)).c_str());
    }
    return 0;
}

int movie(const Command& c) {
    const std::string& name = c.args.positionals[1];
    const vrx::BigfileSet archives(c.args.gameDir, 1);
    const std::optional<std::vector<uint8_t>> sch = archives.read("\\cr8\\local\\localization\\movies\\" + name + ".sch");
    if (!sch) throw std::runtime_error("no subtitle schema for movie " + name);
    for (const app::SubtitleCue& cue : app::parseMovieSubtitles(*sch, int(c.language)))
        c.out << printfText("%8.3f\t%s\n", cue.seconds, escapeText(cue.text).c_str());
    return 0;
}

int cine(const Command& c) {
    const std::string& name = c.args.positionals[1];
    const vrx::BigfileSet archives(c.args.gameDir, c.all ? 1u : formats::languageSpecMask(c.language));
    const std::string entry = "pc-w\\cinstream\\" + name + ".mul";
    const std::optional<std::vector<uint8_t>> mul = archives.read(entry);
    if (!mul) throw std::runtime_error("no " + entry);
    const std::vector<char> stream = formats::mulCinematicData(reinterpret_cast<const char*>(mul->data()), mul->size());
    const formats::Cine header = formats::parseCine(stream.data(), stream.size());
    formats::CineReader reader(stream.data(), stream.size(), header);
    std::vector<formats::TextCue> entries;
    int frames = 0;
    while (reader.next()) {
        ++frames;
        if (reader.text != nullptr)
            formats::parseTextCues(std::string_view(reader.text, reader.textLength), reader.lastIndex, entries);
    }
    c.out << printfText("# unit %s, %d frames (%.2f s at 30 fps), %u channels, %zu subtitle entries\n",
                               header.unit.c_str(), frames, frames / 30.0, header.channelCount, entries.size());
    for (const formats::TextCue& e : entries)
        if (c.all || e.number == int(c.language))
            c.out << printfText("%6d\t%8.3f\t%2d\t%s\n", e.tag, e.tag / 30.0, e.number,
                                       escapeText(e.text).c_str());
    return 0;
}

int dispatch(const Command& c) {
    const std::string& word = c.args.positionals[0];
    const bool hasArgument = c.args.positionals.size() >= 2;
    if (word == "dump") return dump(c);
    if (word == "get") return get(c);
    if (word == "langs") return langs(c);
    if ((word == "movie" || word == "cine") && !hasArgument) {
        c.err << kTextUsage;
        return kUsageExit;
    }
    if (word == "movie") return movie(c);
    if (word == "cine") return cine(c);
    c.err << kTextUsage;
    return kUsageExit;
}

} // namespace

std::string escapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == '\n') out += "\\n";
        else if (ch == '\r') out += "\\r";
        else out += ch;
    }
    return out;
}

int runTextTool(const std::vector<std::string>& args, const std::optional<std::string>& gameDirEnv,
                std::ostream& out, std::ostream& err) {
    const TextArgs parsed = parse(args, gameDirEnv);
    if (parsed.help) {
        err << kTextUsage;
        return 0;
    }
    if (parsed.positionals.empty()) {
        err << kTextUsage;
        return kUsageExit;
    }
    try {
        if (parsed.gameDir.empty()) throw std::runtime_error("no game directory (--game or QZ_GAME_DIR)");
        Command command{parsed, 0, false, out, err};
        if (parsed.language == "all") {
            command.all = true;
        } else {
            const std::optional<int> index = formats::parseLanguage(parsed.language);
            if (!index) throw std::runtime_error("unknown language " + parsed.language);
            command.language = unsigned(*index);
        }
        return dispatch(command);
    } catch (const std::exception& e) {
        err << "qz-text: " << e.what() << "\n";
        return 1;
    }
}

} // namespace qz::tools::text
