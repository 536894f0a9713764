#pragma once
// One conformance case and the kinds of case the runner knows. A kind walks
// the corpus and returns its cases; each case runs in a child process (see
// Sandbox.h), so it may crash or hang without taking the runner with it.
// To add a kind, write a collect function in its own file and list it in
// CaseKinds.cpp.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::conformance {

enum class Verdict { Pass, Fail, Skip };

struct Outcome {
    Verdict verdict { Verdict::Fail };
    std::string detail;

    static Outcome pass(std::string detail = {}) { return { Verdict::Pass, std::move(detail) }; }
    static Outcome fail(std::string detail) { return { Verdict::Fail, std::move(detail) }; }
    static Outcome skip(std::string reason) { return { Verdict::Skip, std::move(reason) }; }
};

struct RunSettings {
    std::string corpusDir;
    std::string diffDir; // empty: write no difference images
};

class Case {
public:
    virtual ~Case() = default;
    // The case's name in reports and in the known-failures list: a path
    // relative to the corpus folder.
    virtual std::string id() const = 0;
    // A reason not to run the case at all, decided without running it.
    virtual std::optional<std::string> skipReason() const { return std::nullopt; }
    // Whether the case replays recorded user input (an input.json).
    virtual bool replaysInput() const { return false; }
    // Runs in a child process.
    virtual Outcome run(const RunSettings&) const = 0;
    // Seconds the case may take, when shorter than the runner's limit; 0:
    // the runner's limit.
    virtual int timeoutSeconds() const { return 0; }
};

using CaseList = std::vector<std::unique_ptr<Case>>;

struct CaseKind {
    const char* name;
    CaseList (*collect)(const std::string& corpusDir);
};

const std::vector<CaseKind>& caseKinds();

// Turns a case id into a file name for its difference images.
std::string flattenId(const std::string& id);

}
