#include "ImageCases.h"
#include "MovieCapture.h"
#include "Toml.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora::conformance {

namespace fs = std::filesystem;

Outcome runImageChecks(const std::string& id, const std::string& moviePath, const std::vector<ImageCheck>& checks,
    const CaptureSettings& capture, const RunSettings& settings)
{
    std::vector<int> frames;
    for (const ImageCheck& check : checks)
        frames.push_back(check.frames);
    // The capture gets each frame number once, in ascending order, and its pictures must come back
    // in that order because they are found by position. Checks at frames 10, 5 and 10 give the
    // list 5, 10, so both checks at 10 use the picture at index 1.
    std::vector<int> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    auto captured = captureMovie(moviePath, sorted, capture);
    if (!captured.ok())
        return Outcome::fail(captured.error().message);

    std::string failures;
    std::string summary;
    for (const ImageCheck& check : checks) {
        auto reference = loadPng(check.referencePath);
        if (!reference.ok())
            return Outcome::fail(reference.error().message);
        std::size_t at = std::size_t(std::lower_bound(sorted.begin(), sorted.end(), check.frames) - sorted.begin());
        cairo_surface_t* actual = captured.value()[at].get();
        bool ok = true;
        std::string worst;
        // Every tolerance has to hold, and the text kept is that of the last one that failed. A
        // size mismatch ends the loop at once, since no tolerance can pass it.
        for (const Tolerance& t : check.tolerances) {
            Comparison c = compareImages(actual, reference.value().get(), t.perChannel);
            if (!c.sizeMatches) {
                ok = false;
                worst = "size " + std::to_string(cairo_image_surface_get_width(actual)) + "x"
                    + std::to_string(cairo_image_surface_get_height(actual)) + " differs from reference "
                    + std::to_string(cairo_image_surface_get_width(reference.value().get())) + "x"
                    + std::to_string(cairo_image_surface_get_height(reference.value().get()));
                break;
            }
            if (!c.passes(t)) {
                ok = false;
                char text[160];
                std::snprintf(text, sizeof text, "%.2f%% pixels off by >%d (max diff %d, %lld allowed)",
                    c.outlierPercent(), t.perChannel, c.maxDifference, t.maxOutliers);
                worst = text;
            }
        }
        if (ok)
            continue;
        // Failures are gathered over all checks, and a check's name is added only when there is
        // more than one to tell apart.
        failures += (failures.empty() ? "" : "; ") + (checks.size() > 1 ? check.name + ": " : std::string()) + worst;
        if (!settings.diffDir.empty()) {
            std::error_code ignored;
            fs::create_directories(settings.diffDir, ignored);
            std::string base = settings.diffDir + "/" + flattenId(id) + (checks.size() > 1 ? "." + check.name : "");
            // The picture marks mismatches by the first tolerance, even when it was a later one
            // that failed.
            int tolerance = check.tolerances.empty() ? 0 : check.tolerances.front().perChannel;
            (void)savePng(actual, base + ".actual.png");
            if (auto diff = makeDifferenceImage(actual, reference.value().get(), tolerance))
                (void)savePng(diff.get(), base + ".diff.png");
        }
    }
    if (!failures.empty())
        return Outcome::fail(failures);
    return Outcome::pass(summary);
}

namespace {

class SwfdecImageCase final : public Case {
public:
    SwfdecImageCase(std::string id, std::string movie)
        : m_id(std::move(id))
        , m_movie(std::move(movie))
    {
    }
    std::string id() const override { return m_id; }
    Outcome run(const RunSettings& settings) const override
    {
        // The reference player's screenshot after ten frames; every channel
        // within 3 of it.
        ImageCheck check { "output", m_movie + ".png", 10, { Tolerance { 3, 0 } } };
        return runImageChecks(m_id, m_movie, { check }, CaptureSettings {}, settings);
    }

private:
    std::string m_id;
    std::string m_movie;
};

// Takes the path by value, so base + "trigger" builds a new path and leaves base unchanged for the
// next lookup.
TomlPath operator+(TomlPath path, const std::string& part)
{
    path.push_back(part);
    return path;
}

class RuffleImageCase final : public Case {
public:
    RuffleImageCase(std::string id, std::string dir)
        : m_id(std::move(id))
        , m_dir(std::move(dir))
    {
        load();
    }
    std::string id() const override { return m_id; }
    bool replaysInput() const override { return fs::exists(m_dir + "/input.json"); }
    std::optional<std::string> skipReason() const override
    {
        if (m_skip.empty())
            return std::nullopt;
        return m_skip;
    }
    Outcome run(const RunSettings& settings) const override
    {
        CaptureSettings capture = m_capture;
        auto input = loadInputScript(m_dir);
        if (!input.ok())
            return Outcome::fail(input.error().message);
        capture.input = input.release_value();
        return runImageChecks(m_id, m_dir + "/test.swf", m_checks, capture, settings);
    }

private:
    // Fills the checks and the capture settings from test.toml. Each early return sets m_skip
    // first, because an empty m_skip is what marks the case as fit to run.
    void load()
    {
        std::ifstream file(m_dir + "/test.toml");
        std::stringstream text;
        text << file.rdbuf();
        auto parsed = TomlDocument::parse(text.str());
        if (!parsed.ok()) {
            m_skip = "unreadable test.toml: " + parsed.error().message;
            return;
        }
        const TomlDocument& toml = parsed.value();
        if (toml.getBool({ "ignore" }).value_or(false)) {
            m_skip = "marked ignore";
            return;
        }
        if (toml.hasTable({ "fonts" }) || toml.hasTable({ "default_fonts" })) {
            m_skip = "needs font files that are not in the corpus";
            return;
        }
        if (!fs::exists(m_dir + "/test.swf")) {
            m_skip = "no test.swf";
            return;
        }
        // num_frames wins over num_ticks; with neither, one frame is run.
        long long runFrames = toml.getInt({ "num_frames" }).value_or(toml.getInt({ "num_ticks" }).value_or(1));
        // player_options is asked first, and the top level fills in only what is still 0, width
        // and height each on its own.
        for (const TomlPath& base : { TomlPath { "player_options" }, TomlPath {} }) {
            if (!m_capture.width)
                m_capture.width = int(toml.getInt(base + "viewport_dimensions" + "width").value_or(0));
            if (!m_capture.height)
                m_capture.height = int(toml.getInt(base + "viewport_dimensions" + "height").value_or(0));
        }
        // The other player's "low" quality draws without anti-aliasing, and
        // its references show it.
        auto quality = toml.get({ "player_options", "with_renderer", "quality" });
        m_capture.quality = quality == "low" ? swf::render::Quality::Low : swf::render::Quality::High;
        for (const std::string& name : toml.children({ "image_comparisons" })) {
            TomlPath base { "image_comparisons", name };
            ImageCheck check;
            check.name = name;
            check.referencePath = m_dir + "/" + name + ".expected.png";
            // One missing reference skips the whole case, along with checks already read.
            if (!fs::exists(check.referencePath)) {
                m_skip = "reference " + name + ".expected.png missing";
                return;
            }
            check.frames = int(runFrames);
            // Without a trigger the capture comes after the last frame run. An integer such as 3
            // captures after that many frames, and any other value skips the case.
            if (auto trigger = toml.get(base + "trigger")) {
                auto frame = toml.getInt(base + "trigger");
                if (!frame) {
                    m_skip = "capture trigger \"" + *trigger + "\" not supported";
                    return;
                }
                check.frames = int(*frame);
            }
            auto tolerance = [&](const TomlPath& at) {
                return Tolerance { int(toml.getInt(at + "tolerance").value_or(0)),
                    toml.getInt(at + "max_outliers").value_or(0) };
            };
            std::vector<std::string> extra = toml.children(base + "checks");
            // Entries under "checks" replace the tolerance written on the comparison itself. A
            // value left out counts as 0, so an entry with neither value asks for an exact match.
            if (extra.empty()) {
                check.tolerances.push_back(tolerance(base));
            } else {
                for (const std::string& index : extra)
                    check.tolerances.push_back(tolerance(base + "checks" + index));
            }
            m_checks.push_back(std::move(check));
        }
        if (m_checks.empty())
            m_skip = "no image comparisons";
    }

    std::string m_id;
    std::string m_dir;
    std::string m_skip;
    std::vector<ImageCheck> m_checks;
    CaptureSettings m_capture;
};

}

CaseList collectSwfdecImageCases(const std::string& corpusDir)
{
    CaseList cases;
    fs::path dir = fs::path(corpusDir) / "swfdec" / "image";
    // With an error code passed in, a missing folder gives an empty iteration instead of an
    // exception, and so no cases.
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.ends_with(".swf") && fs::exists(entry.path().string() + ".png"))
            names.push_back(name);
    }
    // Directory iteration has no defined order; sorting keeps the cases in the same order from run
    // to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        cases.push_back(std::make_unique<SwfdecImageCase>("swfdec/image/" + name, (dir / name).string()));
    return cases;
}

namespace {

CaseList collectTomlImageCases(const std::string& corpusDir, const std::string& folder)
{
    CaseList cases;
    fs::path root = fs::path(corpusDir) / folder;
    std::error_code error;
    std::vector<fs::path> dirs;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            break;
        if (it->path().filename() != "test.toml")
            continue;
        std::ifstream file(it->path());
        std::stringstream text;
        text << file.rdbuf();
        // A plain text search keeps folders without pictures from becoming cases. It is only a
        // filter: a file that mentions the word but has no such table still becomes a case, and
        // load gives it a skip reason.
        if (text.str().find("image_comparisons") != std::string::npos)
            dirs.push_back(it->path().parent_path());
    }
    std::sort(dirs.begin(), dirs.end());
    for (const fs::path& dir : dirs) {
        std::string id = fs::relative(dir, corpusDir).generic_string();
        cases.push_back(std::make_unique<RuffleImageCase>(id, dir.string()));
    }
    return cases;
}

}

CaseList collectRuffleImageCases(const std::string& corpusDir)
{
    return collectTomlImageCases(corpusDir, "ruffle");
}

CaseList collectRuffleAvm2ImageCases(const std::string& corpusDir)
{
    return collectTomlImageCases(corpusDir, "ruffle-avm2");
}

}
