/*
 * Forks a child for each case that is not skipped and collects its outcome through a pipe. The
 * child sends a verdict letter and the detail text, then exits with 0; the parent polls the pipes,
 * enforces the deadlines, reaps the children and decodes what they sent. Children finish in any
 * order, so outcomes wait in a map until those of all earlier cases have been reported.
 */
#include "Sandbox.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

namespace velmora::conformance {

namespace {

using Clock = std::chrono::steady_clock;

// A running case as the parent sees it: `fd` is the read end of its pipe, `index` its place in the
// case list, and `output` what has arrived so far.
struct Child {
    pid_t pid { -1 };
    int fd { -1 };
    std::size_t index { 0 };
    std::string output;
    Clock::time_point deadline;
};

// A case can shorten the limit but not extend it: with a limit of 30, its own 10 gives 10, while
// 60 or 0 gives 30.
int timeoutFor(const Case& c, const SandboxLimits& limits)
{
    int own = c.timeoutSeconds();
    return own > 0 ? std::min(own, limits.timeoutSeconds) : limits.timeoutSeconds;
}

[[noreturn]] void runChild(const Case& c, const RunSettings& settings, const SandboxLimits& limits, int fd)
{
    rlimit memory { limits.memoryBytes, limits.memoryBytes };
    setrlimit(RLIMIT_AS, &memory);
    // The CPU limits lie just above the wall-clock deadline: for 30 s, 31 s raises SIGXCPU, which
    // decode() names, and 32 s is the hard stop.
    rlimit cpu { rlim_t(timeoutFor(c, limits) + 1), rlim_t(timeoutFor(c, limits) + 2) };
    setrlimit(RLIMIT_CPU, &cpu);
    Outcome outcome = c.run(settings);
    std::string message;
    // The verdict letter comes first even when there is no detail, so an empty output can only
    // mean that no result was sent.
    message += outcome.verdict == Verdict::Pass ? 'P' : outcome.verdict == Verdict::Skip ? 'S' : 'F';
    message += outcome.detail;
    std::size_t written = 0;
    // A pipe may take just part of a long message, so the loop goes on from the bytes already
    // accepted.
    while (written < message.size()) {
        ssize_t n = write(fd, message.data() + written, message.size() - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
    close(fd);
    // Leaves without running exit handlers or flushing stdio buffers, which are copies of the
    // parent's.
    _exit(0);
}

Outcome decode(const Child& child, int status)
{
    if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        if (sig == SIGXCPU)
            return Outcome::fail("took too long (CPU limit)");
        return Outcome::fail(std::string("crashed: ") + strsignal(sig));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || child.output.empty())
        return Outcome::fail("child exited without a result (out of memory?)");
    char verdict = child.output[0];
    std::string detail = child.output.substr(1);
    if (verdict == 'P')
        return Outcome::pass(detail);
    if (verdict == 'S')
        return Outcome::skip(detail);
    return Outcome::fail(detail);
}

}

void runSandboxed(const std::vector<const Case*>& cases, const RunSettings& settings, const SandboxLimits& limits,
    const std::function<void(std::size_t, const Outcome&)>& report)
{
    std::map<std::size_t, Outcome> done;
    std::vector<Child> running;
    std::size_t next = 0;
    std::size_t reported = 0;
    // Reports the unbroken run of known outcomes: with 0 and 2 done, it reports 0 and stops until
    // 1 arrives.
    auto flush = [&] {
        for (auto it = done.find(reported); it != done.end(); it = done.find(reported)) {
            report(reported, it->second);
            done.erase(it);
            ++reported;
        }
    };
    const int jobs = std::max(1, limits.jobs);
    while (next < cases.size() || !running.empty()) {
        while (int(running.size()) < jobs && next < cases.size()) {
            std::size_t index = next++;
            const Case& c = *cases[index];
            if (auto reason = c.skipReason()) {
                done.emplace(index, Outcome::skip(*reason));
                continue;
            }
            int fds[2];
            if (pipe(fds) != 0) {
                done.emplace(index, Outcome::fail(std::string("pipe: ") + std::strerror(errno)));
                continue;
            }
            // Text still buffered here would be copied into the child and could be printed twice.
            std::fflush(stdout);
            std::fflush(stderr);
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                for (const Child& other : running)
                    close(other.fd);
                runChild(c, settings, limits, fds[1]);
            }
            // The parent must give up its write end. End of file arrives only once every copy is
            // closed, and that is how the loop below learns that a child is done.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                done.emplace(index, Outcome::fail(std::string("fork: ") + std::strerror(errno)));
                continue;
            }
            running.push_back({ pid, fds[0], index, {}, Clock::now() + std::chrono::seconds(timeoutFor(c, limits)) });
        }
        flush();
        // Nothing runs when every case just taken was skipped or failed to start, so there is
        // nothing to poll.
        if (running.empty())
            continue;

        std::vector<pollfd> polls;
        for (const Child& child : running)
            polls.push_back({ child.fd, POLLIN, 0 });
        // Waiting at most 100 ms lets the deadlines be checked even when no child writes anything.
        poll(polls.data(), polls.size(), 100);
        // Going backwards keeps `running` and `polls` in step: erasing entry i moves only entries
        // already handled.
        for (std::size_t i = running.size(); i-- > 0;) {
            Child& child = running[i];
            bool finished = false;
            if (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                // One read per round; a result longer than the buffer is gathered over several
                // rounds, until read() returns 0.
                ssize_t n = read(child.fd, buffer, sizeof buffer);
                if (n > 0)
                    child.output.append(buffer, std::size_t(n));
                else if (n == 0 || errno != EINTR)
                    finished = true;
            }
            bool late = Clock::now() > child.deadline;
            if (!finished && !late)
                continue;
            if (late && !finished)
                kill(child.pid, SIGKILL);
            int status = 0;
            // The child has closed its pipe or has been killed by now, so this wait collects its
            // exit status and leaves no zombie.
            waitpid(child.pid, &status, 0);
            close(child.fd);
            Outcome outcome = (late && !finished)
                ? Outcome::fail("timed out after " + std::to_string(timeoutFor(*cases[child.index], limits)) + " s")
                : decode(child, status);
            done.emplace(child.index, std::move(outcome));
            running.erase(running.begin() + std::ptrdiff_t(i));
        }
        flush();
    }
    flush();
}

}
