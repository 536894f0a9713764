#pragma once
// The RegExp object, shared by RegExpClass.cpp and the String methods that
// take patterns.

#include "Helpers.h"

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <optional>

namespace velmora::swf::avm2 {

struct RegExpObject final : Object {
    ~RegExpObject() override;
    void trace(Vm&) override;
    pcre2_code_16* code { nullptr };
    String* source { nullptr };
    bool global { false };
    bool ignoreCase { false };
    bool multiline { false };
    bool dotall { false };
    bool extended { false };
    double lastIndex { 0 };
};

struct RegExpMatch {
    std::size_t start { 0 };
    std::size_t end { 0 };
    // Every group (0: the whole match) as UTF-16 offsets; unset groups empty.
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;
};

std::optional<RegExpMatch> regExpMatch(RegExpObject*, const std::u16string& text, std::size_t start);
ArrayObject* regExpResultArray(Vm&, RegExpObject*, const std::u16string& text, const RegExpMatch&, String* input);

}
