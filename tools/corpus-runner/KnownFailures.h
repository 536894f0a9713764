#pragma once
// The list of cases known not to match yet: one case id per line, '#' starts
// a comment. The runner fails only on cases that fail and are not listed.

#include <set>
#include <string>
#include <vector>

#include <velmora/base/Result.h>

namespace velmora::conformance {

struct KnownFailures {
    std::vector<std::string> headerComments; // kept when the list is rewritten
    std::set<std::string> ids;

    static KnownFailures parse(const std::string& text);
    static Result<KnownFailures> load(const std::string& path);
    std::string serialize() const;
    Result<void> save(const std::string& path) const;
};

}
