#pragma once
// UTF-8 to code points and back. Invalid bytes decode to U+FFFD.

#include <string>

namespace velmora::swf::text {

std::u32string decodeUtf8(std::string_view);
std::string encodeUtf8(std::u32string_view);
void appendUtf8(std::string& out, char32_t);

}
