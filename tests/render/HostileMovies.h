#pragma once
// Small movies that ask the renderer for unbounded work or memory, written
// with the test builder. The tests draw them; write-hostile-movies saves them
// as files for the tools and the player.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

struct HostileMovie {
    std::string name;
    std::vector<uint8_t> bytes;
};

// `layers` clip layers, each masking every depth above it, over one shape.
std::vector<uint8_t> nestedClipLayers(int layers);
// A sprite that places the sprite below it twice, `levels` deep, over one
// shape: 2^levels shapes for one placement.
std::vector<uint8_t> spriteTree(int levels);
// The same with buttons whose up state holds the button below twice.
std::vector<uint8_t> buttonTree(int levels);
// `count` JPEG bitmaps that declare width x height (a few hundred bytes each),
// each filling a shape on the stage.
std::vector<uint8_t> largeJpegs(int count, int width, int height);

// A tiny JPEG stream whose frame header declares width x height.
std::vector<uint8_t> jpegDeclaring(int width, int height);

// The movies of the kinds above at the sizes that hurt.
std::vector<HostileMovie> hostileMovies();

}
