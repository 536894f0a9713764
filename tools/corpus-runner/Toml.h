#pragma once
// Just enough TOML for the corpus's test.toml files: tables, arrays of tables,
// dotted and quoted keys, inline tables, strings, numbers and booleans.
// Values are kept as text and converted on request; arrays stay raw text.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <velmora/base/Result.h>

namespace velmora::conformance {

using TomlPath = std::vector<std::string>;

class TomlDocument {
public:
    static Result<TomlDocument> parse(std::string_view text);

    // Strings come back without quotes.
    std::optional<std::string> get(const TomlPath& path) const;
    std::optional<long long> getInt(const TomlPath& path) const;
    std::optional<double> getNumber(const TomlPath& path) const;
    std::optional<bool> getBool(const TomlPath& path) const;
    // Names one level below `prefix`, in order of their first appearance is not
    // kept: sorted. Elements of an array of tables are named "0", "1", ...
    std::vector<std::string> children(const TomlPath& prefix) const;
    bool hasTable(const TomlPath& prefix) const { return !children(prefix).empty(); }

    void set(TomlPath path, std::string value) { m_values[std::move(path)] = std::move(value); }

private:
    std::map<TomlPath, std::string> m_values;
};

}
