// swfdec/sound/NAME.swf against NAME.swf.FRAME.N.raw: the Nth sound started in
// that frame (1 is the first frame shown) over 10 frames, compared as
// velmora::sound::compareWithSwfdecReference documents (layout and tolerance).

#include "SoundCases.h"

#include <velmora/sound/MovieSound.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <tuple>

namespace velmora::conformance {

namespace fs = std::filesystem;

namespace {

// The numbers taken from a reference file's name. `index` counts from 0: "a.swf.1.0.raw" is the
// first sound started in frame 1.
struct Reference {
    uint32_t frame { 0 };
    uint32_t index { 0 };
    std::string path;
};

// One case covers a movie with all its reference files, so the movie is recorded once however many
// sounds are checked.
class SwfdecSoundCase final : public Case {
public:
    SwfdecSoundCase(std::string id, std::string movie, std::vector<Reference> references)
        : m_id(std::move(id))
        , m_movie(std::move(movie))
        , m_references(std::move(references))
    {
    }

    std::string id() const override { return m_id; }

    Outcome run(const RunSettings&) const override
    {
        auto recording = sound::recordMovieSound(m_movie, 10, sound::SoundTail::PlayOut);
        if (!recording.ok())
            return Outcome::fail(recording.error().message);
        std::string failures;
        for (const Reference& ref : m_references) {
            // Pointers into the recording, in its own order, to the sounds of this frame;
            // `ref.index` picks among them. The recording outlives them, so no samples are copied.
            std::vector<const std::vector<float>*> started;
            for (const auto& s : recording.value().sounds)
                if (s.frame == ref.frame)
                    started.push_back(s.samples.get());
            std::string problem;
            // Checked before the index is used: with two sounds in the frame, index 2 is already
            // out of range.
            if (ref.index >= started.size()) {
                problem = "no such sound was started";
            } else {
                std::ifstream in(ref.path, std::ios::binary);
                std::vector<char> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
                // Two bytes make one sample, and an odd last byte is dropped: 7 bytes give 3
                // samples. The copy keeps the byte order of the file, so the samples are read in
                // that of the machine.
                std::vector<int16_t> pcm(bytes.size() / 2);
                std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
                auto result = sound::compareWithSwfdecReference(*started[ref.index], pcm);
                if (!result.matches()) {
                    char text[160];
                    std::snprintf(text, sizeof text, "%zu frames (reference %zu), %.2f%% matching, worst %d",
                        result.ourFrames, result.referenceFrames, result.matchingShare * 100, result.worstDifference);
                    problem = text;
                }
            }
            // A mismatch does not end the loop; the report joins them all, as in "1.0: no such
            // sound was started; 3.1: ...".
            if (!problem.empty())
                failures += (failures.empty() ? "" : "; ") + std::to_string(ref.frame) + "." + std::to_string(ref.index)
                    + ": " + problem;
        }
        return failures.empty() ? Outcome::pass() : Outcome::fail(failures);
    }

private:
    std::string m_id;
    std::string m_movie;
    std::vector<Reference> m_references;
};

}

CaseList collectSwfdecSoundCases(const std::string& corpusDir)
{
    CaseList cases;
    fs::path const dir = fs::path(corpusDir) / "swfdec" / "sound";
    std::error_code error;
    // A corpus without this folder gives no cases rather than an error; the error_code overload
    // keeps the check from throwing.
    if (!fs::is_directory(dir, error))
        return cases;
    std::map<std::string, std::vector<Reference>> byMovie;
    // Up to six digits keep both numbers within uint32_t, so std::stoul cannot overflow. The whole
    // name must match, which leaves out the movies themselves.
    std::regex const pattern(R"((.+\.swf)\.(\d{1,6})\.(\d{1,6})\.raw)");
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        std::smatch match;
        std::string const name = entry.path().filename().string();
        // Grouping by movie name means that a movie without any reference file gets no case.
        if (std::regex_match(name, match, pattern))
            byMovie[match[1]].push_back(Reference { static_cast<uint32_t>(std::stoul(match[2])),
                static_cast<uint32_t>(std::stoul(match[3])), entry.path().string() });
    }
    // The map hands out movies sorted by name, so the case order does not depend on the
    // directory's order.
    for (auto& [movie, references] : byMovie)
        cases.push_back(std::make_unique<SwfdecSoundCase>(
            "swfdec/sound/" + movie, (dir / movie).string(), std::move(references)));
    return cases;
}

}
