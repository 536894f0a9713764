#pragma once
// Test media made on demand with the ffmpeg command-line tool: tiny clips in
// a per-process temporary folder, each made once per run.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

// Runs `ffmpeg -y -v error <arguments> <folder>/<name>` unless that file was
// made already; returns its path, or an empty string when ffmpeg failed.
std::string makeMedia(const std::string& name, const std::string& arguments);

// The lavfi inputs most clips use: a test picture and a sine tone.
std::string testPicture(int width, int height, int rate, double seconds);
std::string testTone(int sampleRate, double seconds);

std::vector<std::uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string temporaryPath(const std::string& name);

// The shared corpus folder (read-only).
std::string corpusPath(const std::string& relative);

}
