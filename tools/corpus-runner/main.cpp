// corpus-runner: plays every conformance case of the corpus and compares the
// results with the references, against the list of known failures.
//
//   corpus-runner CORPUS_DIR [--known-failures FILE] [--diff-dir DIR]
//                 [--filter SUBSTR] [--update-known-failures] [--jobs N]
//                 [--timeout SECONDS] [--with-input]
//
// --with-input: only the cases that replay recorded user input (input.json).
//
// Exit status: 0 when no case fails that is not listed as a known failure.
//
// The ActionScript 3 cases (ruffle-avm2/) keep their own list,
// known_failures_avm2.txt beside the given one.

#include "Case.h"
#include "KnownFailures.h"
#include "Sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace velmora::conformance;

namespace {

struct Options {
    std::string corpusDir;
    std::string knownFailuresPath;
    std::string diffDir;
    std::string filter;
    bool updateKnownFailures { false };
    bool withInput { false };
    SandboxLimits limits;
};

const std::string avm2Prefix = "ruffle-avm2/";

// compare() clamps the count to the id's length, so an id shorter than the prefix simply differs
// instead of throwing. "ruffle-avm2/x/output.txt" matches, "ruffle/avm1/x/output.txt" does not.
bool isAvm2Case(const std::string& id)
{
    return id.compare(0, avm2Prefix.size(), avm2Prefix) == 0;
}

// Swaps the file name and keeps the folder: "lists/known.txt" gives
// "lists/known_failures_avm2.txt". A bare "known.txt" has an empty parent path, so the result then
// lies in the working directory.
std::string avm2ListPath(const std::string& mainList)
{
    return (std::filesystem::path(mainList).parent_path() / "known_failures_avm2.txt").string();
}

void usage()
{
    std::fprintf(stderr,
        "usage: corpus-runner CORPUS_DIR [--known-failures FILE] [--diff-dir DIR] [--filter SUBSTR]\n"
        "                     [--update-known-failures] [--jobs N] [--timeout SECONDS] [--with-input]\n");
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string number;
        if (arg == "--known-failures") {
            if (!value(options.knownFailuresPath))
                return false;
        } else if (arg == "--diff-dir") {
            if (!value(options.diffDir))
                return false;
        } else if (arg == "--filter") {
            if (!value(options.filter))
                return false;
        } else if (arg == "--with-input") {
            options.withInput = true;
        } else if (arg == "--update-known-failures") {
            options.updateKnownFailures = true;
        } else if (arg == "--jobs") {
            if (!value(number))
                return false;
            options.limits.jobs = std::max(1, std::atoi(number.c_str()));
        } else if (arg == "--timeout") {
            if (!value(number))
                return false;
            options.limits.timeoutSeconds = std::max(1, std::atoi(number.c_str()));
        } else if (!arg.empty() && arg[0] != '-' && options.corpusDir.empty()) {
            options.corpusDir = arg;
        } else {
            return false;
        }
    }
    return !options.corpusDir.empty();
}

}

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    KnownFailures known;
    if (!options.knownFailuresPath.empty()) {
        auto loaded = KnownFailures::load(options.knownFailuresPath);
        if (loaded.ok())
            known = loaded.release_value();
        else if (!options.updateKnownFailures) {
            std::fprintf(stderr, "corpus-runner: %s\n", loaded.error().message.c_str());
            return 2;
        }
    }

    KnownFailures knownAvm2;
    if (!options.knownFailuresPath.empty()) {
        auto loaded = KnownFailures::load(avm2ListPath(options.knownFailuresPath));
        if (loaded.ok())
            knownAvm2 = loaded.release_value();
    }

    CaseList all;
    for (const CaseKind& kind : caseKinds()) {
        CaseList found = kind.collect(options.corpusDir);
        for (auto& c : found)
            all.push_back(std::move(c));
    }
    std::vector<const Case*> selected;
    for (const auto& c : all) {
        if (options.withInput && !c->replaysInput())
            continue;
        if (options.filter.empty() || c->id().find(options.filter) != std::string::npos)
            selected.push_back(c.get());
    }
    if (selected.empty()) {
        std::fprintf(stderr, "corpus-runner: no cases found under %s\n", options.corpusDir.c_str());
        return 2;
    }

    RunSettings settings { options.corpusDir, options.diffDir };
    int passed = 0, regressions = 0, knownFailing = 0, skipped = 0;
    std::vector<std::string> newlyPassing;
    std::vector<std::string> failingNow;
    runSandboxed(selected, settings, options.limits, [&](std::size_t index, const Outcome& outcome) {
        const std::string id = selected[index]->id();
        const bool listed = (isAvm2Case(id) ? knownAvm2 : known).ids.count(id) > 0;
        const std::string detail = outcome.detail.empty() ? "" : ": " + outcome.detail;
        switch (outcome.verdict) {
        case Verdict::Pass:
            ++passed;
            if (listed)
                newlyPassing.push_back(id);
            std::printf("PASS %s%s\n", id.c_str(), listed ? " (listed as a known failure)" : "");
            break;
        case Verdict::Skip:
            ++skipped;
            std::printf("SKIP %s%s\n", id.c_str(), detail.c_str());
            break;
        case Verdict::Fail:
            failingNow.push_back(id);
            if (listed) {
                ++knownFailing;
                std::printf("KNOWN-FAIL %s%s\n", id.c_str(), detail.c_str());
            } else {
                ++regressions;
                std::printf("FAIL %s%s\n", id.c_str(), detail.c_str());
            }
            break;
        }
        std::fflush(stdout);
    });

    if (!newlyPassing.empty()) {
        std::printf("\nNewly passing, remove from the known failures:\n");
        for (const std::string& id : newlyPassing)
            std::printf("  %s\n", id.c_str());
    }
    if (options.updateKnownFailures && !options.knownFailuresPath.empty()) {
        // Cases outside this run (another filter) keep their entries.
        for (const Case* c : selected)
            (isAvm2Case(c->id()) ? knownAvm2 : known).ids.erase(c->id());
        for (const std::string& id : failingNow)
            (isAvm2Case(id) ? knownAvm2 : known).ids.insert(id);
        if (known.headerComments.empty())
            known.headerComments.push_back("# One corpus case per line (its path relative to the corpus folder) that is known not to match yet.");
        if (knownAvm2.headerComments.empty())
            knownAvm2.headerComments.push_back("# The ActionScript 3 cases (ruffle-avm2/) known not to match yet, one per line.");
        const std::pair<KnownFailures*, std::string> lists[] = {
            { &known, options.knownFailuresPath },
            { &knownAvm2, avm2ListPath(options.knownFailuresPath) },
        };
        for (const auto& [list, path] : lists) {
            auto saved = list->save(path);
            if (!saved.ok())
                std::fprintf(stderr, "corpus-runner: %s\n", saved.error().message.c_str());
            else
                std::printf("Updated %s (%zu entries)\n", path.c_str(), list->ids.size());
        }
    }
    std::printf("%d known failures, %d skipped\n", knownFailing, skipped);
    std::printf("%d passed, %d failed\n", passed, regressions);
    return regressions == 0 ? 0 : 1;
}
