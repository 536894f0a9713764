/*
 * Finds or starts a PulseAudio server and questions it through the pactl command. ensure() settles
 * for a server that already answers; otherwise it starts one in a fresh temporary folder and polls
 * until it responds. The process id and the folder stay in file-level variables, so stop() ends
 * and removes just what ensure() created.
 */
#include "SoundServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velmora::test {

namespace {

pid_t g_server = -1;
std::filesystem::path g_runtimeDir;

// Gives the command's standard output, or nothing when it cannot be run or exits with a status
// other than 0.
std::optional<std::string> Run(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[512];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, n);
    // release() hands the stream over, so that it is closed once, here, where its exit status can
    // be read.
    int status = pclose(pipe.release());
    if (status != 0)
        return std::nullopt;
    return output;
}

bool Reachable()
{
    return Run("pactl info").has_value();
}

}

bool SoundServer::ensure(std::string& whyNot)
{
    if (Reachable())
        return true;
    if (!Run("command -v pulseaudio")) {
        whyNot = "pulseaudio is not installed";
        return false;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-pulse-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so the pattern must be a modifiable string.
    if (!mkdtemp(pattern.data())) {
        whyNot = "no temporary folder";
        return false;
    }
    g_runtimeDir = pattern;
    // Both this process (through ALSA's PulseAudio plugin) and pactl find the
    // server through the runtime folder.
    setenv("XDG_RUNTIME_DIR", g_runtimeDir.c_str(), 1);
    unsetenv("PULSE_SERVER");

    // Staying in the foreground keeps the server a direct child, whose id stop() can signal and
    // wait for. With -n the default script is skipped, so the modules listed here are the ones
    // loaded at start.
    const char* argv[] = { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
        "--log-target=stderr", "--log-level=0",
        "-L", "module-null-sink", "-L", "module-native-protocol-unix", "-L", "module-always-sink", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int error = posix_spawnp(&g_server, "pulseaudio", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        g_server = -1;
        whyNot = "pulseaudio could not be started";
        return false;
    }
    // 100 tries with pauses of 100 ms: about ten seconds, plus the time pactl itself takes.
    for (int i = 0; i < 100; ++i) {
        if (Reachable())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    whyNot = "pulseaudio did not answer";
    stop();
    return false;
}

void SoundServer::stop()
{
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        // Wait for the exit before the folder that the server uses is removed.
        waitpid(g_server, nullptr, 0);
        g_server = -1;
    }
    if (!g_runtimeDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_runtimeDir, ignored);
        g_runtimeDir.clear();
    }
}

std::vector<long> SoundServer::sinkVolumes()
{
    // "Volume: front-left: 43691 /  67% / -10.57 dB,   front-right: 43691 / ..."
    std::vector<long> volumes;
    auto output = Run("pactl get-sink-volume @DEFAULT_SINK@");
    if (!output)
        return volumes;
    std::string firstLine = output->substr(0, output->find('\n'));
    // Matches digits between a colon and a slash: "front-left: 43691 /" gives 43691, while the
    // percentage has no colon before it.
    static const std::regex channel(R"(:\s*(\d+)\s*/)");
    for (std::sregex_iterator it(firstLine.begin(), firstLine.end(), channel), end; it != end; ++it)
        volumes.push_back(std::stol((*it)[1].str()));
    return volumes;
}

}
