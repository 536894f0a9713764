/*
 * Builds the exact text that a player request leaves in the test log, so tests can compare whole
 * lines: fixed strings for requests without arguments and one shared builder for those that carry
 * a number.
 */
#pragma once
// The log lines of the FLV player movie's requests, as the recording control
// writes them.

#include <string>

namespace velmora::test {

inline const std::string kPauseVideo
    = "CallFunction(<invoke name=\"pauseVideo\" returntype=\"xml\"><arguments></arguments></invoke>)";
inline const std::string kStopVideo
    = "CallFunction(<invoke name=\"stopVideo\" returntype=\"xml\"><arguments></arguments></invoke>)";

inline std::string NumberRequest(const char* name, int number)
{
    // Seek(5) puts seekVideo in the name and 5 in the number element; the name is not escaped.
    return std::string("CallFunction(<invoke name=\"") + name + "\" returntype=\"xml\"><arguments><number>"
        + std::to_string(number) + "</number></arguments></invoke>)";
}
inline std::string FastBack(int n) { return NumberRequest("fastBackVideo", n); }
inline std::string FastPlay(int n) { return NumberRequest("fastPlayVideo", n); }
inline std::string Seek(int n) { return NumberRequest("seekVideo", n); }

}
