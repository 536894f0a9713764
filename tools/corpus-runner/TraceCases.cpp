#include "TraceCases.h"
#include "Toml.h"

#include <velmora/swf/Player.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora::conformance {

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are in the file, which the exact comparison depends on.
// An empty file gives an empty string, not nullopt.
std::optional<std::string> readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TraceHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override
    {
        // A movie that traces without end is cut off; the comparison fails.
        if (!quit && output.size() < (16u << 20))
            output += line + "\n";
    }
    void scriptError(const std::string& message) override
    {
        if (uncaught == UncaughtErrors::Traced)
            trace(message);
    }
    UncaughtErrors uncaught { UncaughtErrors::Ignored };
    // The standalone reference player closes on fscommand("quit"): nothing
    // after it is heard.
    void fsCommand(const std::string& command, const std::string&) override
    {
        std::string lower = command;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "quit")
            quit = true;
    }
    std::string output;
    bool quit { false };
};

// The first differing line, for the report.
std::string firstDifference(const std::string& got, const std::string& expected)
{
    std::istringstream a(got);
    std::istringstream b(expected);
    std::string la;
    std::string lb;
    for (int line = 1;; ++line) {
        bool ha = static_cast<bool>(std::getline(a, la));
        bool hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb)
            return "outputs differ in line endings";
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(line) + ": got \"" + (ha ? la : "<end>") + "\", expected \""
                + (hb ? lb : "<end>") + "\"";
    }
}

class TraceCase final : public Case {
public:
    TraceCase(std::string id, std::string movie, std::string reference, int frames, std::optional<std::string> skip,
        int timeoutSeconds = 0, double scale = 1.0, UncaughtErrors uncaught = UncaughtErrors::Ignored)
        : m_id(std::move(id))
        , m_movie(std::move(movie))
        , m_reference(std::move(reference))
        , m_frames(frames)
        , m_skip(std::move(skip))
        , m_timeoutSeconds(timeoutSeconds)
        , m_scale(scale)
        , m_uncaught(uncaught)
    {
    }

    std::string id() const override { return m_id; }
    bool replaysInput() const override { return fs::exists(fs::path(m_movie).parent_path() / "input.json"); }
    int timeoutSeconds() const override { return m_timeoutSeconds; }
    std::optional<std::string> skipReason() const override { return m_skip; }

    Outcome run(const RunSettings& settings) const override
    {
        auto expected = readText(m_reference);
        if (!expected)
            return Outcome::fail("cannot read " + m_reference);
        std::string error;
        auto input = loadInputScript(fs::path(m_movie).parent_path().string());
        if (!input.ok())
            return Outcome::fail(input.error().message);
        std::string got = traceMovie(m_movie, m_frames, error, input.value(), m_scale, m_uncaught);
        if (!error.empty())
            return Outcome::fail(error);
        if (got == *expected)
            return Outcome::pass();
        // What came out, beside the other differences, to compare whole.
        if (!settings.diffDir.empty()) {
            std::error_code ignored;
            fs::create_directories(settings.diffDir, ignored);
            std::ofstream(settings.diffDir + "/" + flattenId(m_id) + ".got", std::ios::binary) << got;
        }
        return Outcome::fail(firstDifference(got, *expected));
    }

private:
    std::string m_id;
    std::string m_movie;
    std::string m_reference;
    int m_frames;
    std::optional<std::string> m_skip;
    int m_timeoutSeconds { 0 };
    double m_scale { 1.0 };
    UncaughtErrors m_uncaught { UncaughtErrors::Ignored };
};

// Takes the movies lying directly in the folder that have a NAME.swf.trace beside them, each
// played for 10 frames. A missing folder adds nothing.
void collectFlat(const fs::path& corpus, const std::string& folder, CaseList& cases)
{
    fs::path dir = corpus / folder;
    if (!fs::is_directory(dir))
        return;
    std::vector<fs::path> movies;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".swf" && fs::exists(entry.path().string() + ".trace"))
            movies.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the case order the same from run to run.
    std::sort(movies.begin(), movies.end());
    for (const auto& movie : movies)
        cases.push_back(std::make_unique<TraceCase>(folder + "/" + movie.filename().string(), movie.string(),
            movie.string() + ".trace", 10, std::nullopt));
}

}

std::string traceMovie(const std::string& moviePath, int frames, std::string& error, const std::vector<InputEvent>& input,
    double scale, UncaughtErrors uncaught)
{
    TraceHost host;
    host.uncaught = uncaught;
    auto player = swf::Player::loadFile(moviePath, &host, swf::Player::defaultMaxFileSize, swf::FirstFrame::OnFirstShow);
    if (!player) {
        error = player.error().message;
        return {};
    }
    InputReplay replay(input, scale);
    playWithInput(*player.value(), replay, frames, [](int) { });
    return host.output;
}

CaseList collectSwfdecTraceCases(const std::string& corpusDir)
{
    CaseList cases;
    fs::path corpus(corpusDir);
    // Cases come in the order of these folders and are sorted by path within each.
    for (const char* folder : { "swfdec/trace", "swfdec/gnash", "swfdec/custom" })
        collectFlat(corpus, folder, cases);
    return cases;
}

namespace {

enum class Folders : std::uint8_t { All, WithInput };

// A folder's references: output.txt, or where the folder has none, the
// output_path of each [subtests.NAME].
std::vector<fs::path> referencesOf(const fs::path& folder, const std::optional<TomlDocument>& toml)
{
    if (fs::exists(folder / "output.txt"))
        return { folder / "output.txt" };
    std::vector<fs::path> references;
    if (!toml)
        return references;
    for (const std::string& name : toml->children({ "subtests" }))
        if (auto path = toml->get({ "subtests", name, "output_path" }); path && fs::exists(folder / *path))
            references.push_back(folder / *path);
    return references;
}

// Every folder under `root` with a test.toml and a reference output (all of
// them, or only those that replay user input): a movie traced for the
// test.toml's frames (or ticks).
CaseList collectTomlTraceCases(const std::string& corpusDir, const fs::path& root, int timeoutSeconds,
    UncaughtErrors uncaught, Folders which = Folders::All)
{
    CaseList cases;
    if (!fs::is_directory(root))
        return cases;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() == "test.toml"
            && (which == Folders::All || fs::exists(entry.path().parent_path() / "input.json")))
            folders.push_back(entry.path().parent_path());
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        fs::path movie = folder / "test.swf";
        std::optional<std::string> skip;
        int frames = 1;
        double scale = 1.0;
        std::optional<TomlDocument> toml;
        auto text = readText(folder / "test.toml");
        if (!text) {
            skip = "no test.toml";
        } else if (auto parsed = TomlDocument::parse(*text); !parsed) {
            skip = "test.toml does not parse: " + parsed.error().message;
        } else {
            toml = parsed.release_value();
            const TomlDocument& doc = *toml;
            if (auto n = doc.getInt({ "num_frames" }))
                frames = static_cast<int>(*n);
            else if (auto t = doc.getInt({ "num_ticks" }))
                frames = static_cast<int>(*t);
            scale = doc.getNumber({ "player_options", "viewport_dimensions", "scale_factor" }).value_or(1.0);
            if (doc.getBool({ "ignore" }).value_or(false))
                skip = "marked ignore";
            else if (doc.hasTable({ "approximations" }))
                skip = "compares numbers approximately";
        }
        if (!skip && !fs::exists(movie))
            skip = "no test.swf";
        frames = std::clamp(frames, 1, 10000);
        // The folder's own id belongs to its image case, if it has one.
        for (const fs::path& reference : referencesOf(folder, toml)) {
            std::string id = fs::relative(reference, corpusDir).generic_string();
            cases.push_back(std::make_unique<TraceCase>(id, movie.string(), reference.string(), frames, skip,
                timeoutSeconds, scale, uncaught));
        }
    }
    return cases;
}

}

CaseList collectRuffleTraceCases(const std::string& corpusDir)
{
    // Every ActionScript 1/2 test, and elsewhere in the folder (tests taken
    // from other suites, text, visual) those that replay user input.
    fs::path ruffle = fs::path(corpusDir) / "ruffle";
    CaseList cases = collectTomlTraceCases(corpusDir, ruffle / "avm1", 0, UncaughtErrors::Ignored);
    std::vector<fs::path> others;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ruffle, error))
        if (entry.is_directory() && entry.path().filename() != "avm1")
            others.push_back(entry.path());
    std::sort(others.begin(), others.end());
    for (const fs::path& folder : others)
        for (auto& c : collectTomlTraceCases(corpusDir, folder, 0, UncaughtErrors::Ignored, Folders::WithInput))
            cases.push_back(std::move(c));
    return cases;
}

CaseList collectRuffleAvm2TraceCases(const std::string& corpusDir)
{
    // A language test runs in well under a second; one that loops is cut
    // off early so that the whole folder stays quick.
    return collectTomlTraceCases(corpusDir, fs::path(corpusDir) / "ruffle-avm2", 10, UncaughtErrors::Traced);
}

}
