/*
 * Turns the list's text into a sorted set of ids plus its leading comments, and back again.
 * Loading reads the whole file and passes it to the parser; saving writes what the serializer
 * builds. A load followed by a save therefore normalises the list: ids come out sorted and unique,
 * while blank lines and comments below the first id are gone.
 */
#include "KnownFailures.h"

#include <fstream>
#include <sstream>

namespace velmora::conformance {

KnownFailures KnownFailures::parse(const std::string& text)
{
    KnownFailures list;
    std::istringstream in(text);
    std::string line;
    bool inHeader = true;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        // A '#' counts only as the first non-blank character: "a.swf # slow" is taken whole as an
        // id.
        if (line[start] == '#') {
            if (inHeader)
                list.headerComments.push_back(line);
            continue;
        }
        inHeader = false;
        list.ids.insert(line.substr(start));
    }
    return list;
}

Result<KnownFailures> KnownFailures::load(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return Error::make("cannot read known failures from " + path);
    std::stringstream text;
    text << file.rdbuf();
    return parse(text.str());
}

std::string KnownFailures::serialize() const
{
    std::string out;
    for (const std::string& comment : headerComments)
        out += comment + "\n";
    for (const std::string& id : ids)
        out += id + "\n";
    return out;
}

Result<void> KnownFailures::save(const std::string& path) const
{
    std::ofstream file(path, std::ios::trunc);
    file << serialize();
    if (!file)
        return Error::make("cannot write known failures to " + path);
    return {};
}

}
