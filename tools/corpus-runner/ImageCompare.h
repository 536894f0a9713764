#pragma once
// Pixel comparison of a rendered frame with a reference image, in straight
// (unpremultiplied) RGBA so that the tolerance means what the references'
// authors meant by it: a per-channel difference of 8-bit values.

#include <cstdint>
#include <string>

#include <velmora/base/Result.h>
#include <velmora/swf/render/Cairo.h>

namespace velmora::conformance {

struct Tolerance {
    int perChannel { 0 };    // a channel differing by more than this is a mismatch
    long long maxOutliers { 0 }; // pixels allowed to mismatch
};

struct Comparison {
    bool sizeMatches { true };
    long long outliers { 0 };
    long long pixels { 0 };
    int maxDifference { 0 };

    double outlierPercent() const { return pixels ? 100.0 * double(outliers) / double(pixels) : 100.0; }
    bool passes(const Tolerance& t) const { return sizeMatches && outliers <= t.maxOutliers; }
};

// Counts the pixels of `actual` whose channels differ from `expected` by more
// than `perChannel`. Different sizes compare as a total mismatch.
Comparison compareImages(cairo_surface_t* actual, cairo_surface_t* expected, int perChannel);

// An image that shows mismatching pixels in red over a faded copy of the
// reference, for looking at a failure.
swf::render::CairoSurface makeDifferenceImage(cairo_surface_t* actual, cairo_surface_t* expected, int perChannel);

Result<swf::render::CairoSurface> loadPng(const std::string& path);
Result<void> savePng(cairo_surface_t* surface, const std::string& path);

}
