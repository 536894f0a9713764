/*
 * Builds test clips by running ffmpeg through the shell and keeps them in a folder named after the
 * process id. The text helpers produce the input arguments that makeMedia pastes into its command,
 * and a clip already in the folder is returned without another run.
 */
#include "MediaFixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace velmora::testing {

namespace {

// Held over both the existence check and the ffmpeg run, so that two threads asking for one name
// do not write the same file together.
std::mutex g_mutex;

// Made on first use; removed when the test program ends (the path is
// defined before the cleanup, so it outlives it).
const std::filesystem::path g_folder
    = std::filesystem::temp_directory_path() / ("velmora-media-" + std::to_string(::getpid()));

struct Cleanup {
    ~Cleanup()
    {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    }
} g_cleanup;

const std::filesystem::path& folder()
{
    std::filesystem::create_directories(g_folder);
    return g_folder;
}

}

std::string temporaryPath(const std::string& name) { return (folder() / name).string(); }

std::string makeMedia(const std::string& name, const std::string& arguments)
{
    std::lock_guard lock(g_mutex);
    std::string path = temporaryPath(name);
    if (std::filesystem::exists(path))
        return path;
    // The arguments stay unquoted so that the shell splits them into options; the path is in
    // single quotes, so a name must not contain one.
    std::string command = "ffmpeg -nostdin -y -v error " + arguments + " '" + path + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(path))
        return {};
    return path;
}

// For example, (64, 48, 10, 1.5) gives "-f lavfi -i testsrc=size=64x48:rate=10:duration=1.5".
std::string testPicture(int width, int height, int rate, double seconds)
{
    std::ostringstream text;
    text << "-f lavfi -i testsrc=size=" << width << 'x' << height << ":rate=" << rate << ":duration=" << seconds;
    return text.str();
}

std::string testTone(int sampleRate, double seconds)
{
    std::ostringstream text;
    text << "-f lavfi -i sine=frequency=440:sample_rate=" << sampleRate << ":duration=" << seconds;
    return text.str();
}

// A file that cannot be opened gives an empty vector, the same result as an empty file.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string corpusPath(const std::string& relative) { return std::string(VELMORA_CORPUS_DIR) + "/" + relative; }

}
