// Header facts of every corpus movie against the golden values of
// inventory.tsv, and every movie loads in the player without failing.

#include <velmora/swf/Header.h>
#include <velmora/swf/Player.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace velmora::swf;

namespace {

const std::filesystem::path corpus = VELMORA_CORPUS_DIR;

// One inventory line of kind "swf". An empty compression marks a file that is not a movie; its
// numbers stay 0 and are not compared.
struct Row {
    std::string path;
    std::string compression;
    int version;
    int frames;
    double fps;
    double width;
    double height;
    // Any text here means that tag errors are expected; when it is empty, EveryMoviePlays fails on
    // the first one.
    std::string error;
};

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    // getline yields nothing after a final tab: "a\tb\t" would give two fields, and the empty
    // third one is added here.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

std::vector<Row> swfRows()
{
    std::ifstream in(corpus / "inventory.tsv");
    std::string line;
    std::getline(in, line);
    auto header = split(line);
    // Finds a column by its exact title, so the columns may stand in any order.
    auto column = [&](const char* name) {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name)
                return i;
        return header.size();
    };
    std::size_t path = column("path"), kind = column("kind"), compression = column("compression"),
                version = column("version"), frames = column("frames"), fps = column("fps"), width = column("width"),
                height = column("height"), errors = column("errors");
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        auto f = split(line);
        // Pads a short line with empty fields, so that an index found in the header also fits the
        // row.
        f.resize(header.size());
        if (f[kind] != "swf")
            continue;
        Row row { f[path], f[compression], 0, 0, 0, 0, 0, f[errors] };
        // stoi and stod throw on empty text, so the numbers are converted only where a compression
        // is given.
        if (!row.compression.empty()) {
            row.version = std::stoi(f[version]);
            row.frames = std::stoi(f[frames]);
            row.fps = std::stod(f[fps]);
            row.width = std::stod(f[width]);
            row.height = std::stod(f[height]);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& path)
{
    // A file that cannot be opened comes back as an empty vector, which decodeMovie rejects.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

const char* signature(Compression c)
{
    return c == Compression::None ? "FWS" : c == Compression::Zlib ? "CWS" : "ZWS";
}

}

TEST(CorpusHeader, MatchesInventory)
{
    if (!std::filesystem::exists(corpus / "inventory.tsv"))
        GTEST_SKIP() << "no corpus at " << corpus;
    auto rows = swfRows();
    // Without this, an inventory that was read wrongly or is nearly empty would let the loop pass
    // with next to nothing tested.
    ASSERT_GT(rows.size(), 1000u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto bytes = readAll(corpus / row.path);
        auto movie = decodeMovie(bytes);
        if (row.compression.empty()) {
            // Listed as not a movie at all.
            EXPECT_FALSE(movie.ok());
            continue;
        }
        ASSERT_TRUE(movie.ok()) << movie.error().message;
        const Header& h = movie.value().header;
        EXPECT_EQ(signature(h.compression), row.compression);
        EXPECT_EQ(h.version, row.version);
        EXPECT_EQ(h.frameCount, row.frames);
        EXPECT_NEAR(h.frameRate, row.fps, 0.001);
        // The header holds twips, 20 to a pixel, and the inventory pixels: 11000 twips are 550.
        // The tolerance of 0.05 is one twip.
        EXPECT_NEAR(h.frameSize.width() / 20.0, row.width, 0.05);
        EXPECT_NEAR(h.frameSize.height() / 20.0, row.height, 0.05);
    }
}

// Every movie loads, shows its frames one after the other and loops, and a
// jump back to the start works; none fails as a whole.
TEST(CorpusHeader, EveryMoviePlays)
{
    if (!std::filesystem::exists(corpus / "inventory.tsv"))
        GTEST_SKIP() << "no corpus at " << corpus;
    std::size_t tagErrors = 0;
    for (const auto& row : swfRows()) {
        if (row.compression.empty())
            continue;
        SCOPED_TRACE(row.path);
        auto player = Player::load(readAll(corpus / row.path));
        ASSERT_TRUE(player.ok()) << player.error().message;
        auto& p = *player.value();
        EXPECT_GE(p.frameCount(), 1u);
        // One step more than there are frames takes a short movie past its end, so it has to loop;
        // the cap bounds the time spent on long ones. A 3-frame movie gets 4 steps, a 500-frame
        // one 50.
        for (std::size_t i = 0; i < std::min<std::size_t>(p.frameCount() + 1, 50); ++i)
            p.advance();
        p.gotoFrame(0);
        EXPECT_EQ(p.currentFrame(), 0u);
        tagErrors += p.movie().errors.size();
        // Bad tags do not make load() fail, they collect in errors. Only those the inventory does
        // not announce count as a failure.
        if (row.error.empty() && !p.movie().errors.empty())
            ADD_FAILURE() << "tag error: " << p.movie().errors.front().message << " (tag "
                          << p.movie().errors.front().code << ")";
    }
    // The total only goes into the test report and is compared with nothing.
    RecordProperty("tag_errors", static_cast<int>(tagErrors));
}
