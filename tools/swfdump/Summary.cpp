#include "Summary.h"

#include <velmora/swf/TagParsers.h>

#include <cstdio>
#include <sstream>
#include <variant>

namespace velmora::swfdump {

using namespace swf;

namespace {

std::string describeColor(const Rgba& c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

// One filter's settings, as the tag stores them (angles in degrees).
std::string describeFilter(const Filter& filter)
{
    std::ostringstream out;
    auto blur = [&](double x, double y, int passes) { out << " blur " << x << "x" << y << " passes " << passes; };
    auto flags = [&](bool inner, bool knockout, bool composite) {
        out << (inner ? " inner" : "") << (knockout ? " knockout" : "") << (composite ? "" : " hide-object");
    };
    auto offset = [&](double angle, double distance, double strength) {
        out << " angle " << angle * 180 / 3.14159265358979 << " distance " << distance << " strength " << strength;
    };
    if (const auto* f = std::get_if<BlurFilter>(&filter)) {
        out << "blur";
        blur(f->blurX, f->blurY, f->passes);
    } else if (const auto* f = std::get_if<DropShadowFilter>(&filter)) {
        out << "dropshadow " << describeColor(f->color);
        blur(f->blurX, f->blurY, f->passes);
        offset(f->angle, f->distance, f->strength);
        flags(f->inner, f->knockout, f->compositeSource);
    } else if (const auto* f = std::get_if<GlowFilter>(&filter)) {
        out << "glow " << describeColor(f->color);
        blur(f->blurX, f->blurY, f->passes);
        out << " strength " << f->strength;
        flags(f->inner, f->knockout, f->compositeSource);
    } else if (const auto* f = std::get_if<BevelFilter>(&filter)) {
        out << "bevel shadow " << describeColor(f->shadowColor) << " highlight " << describeColor(f->highlightColor);
        blur(f->blurX, f->blurY, f->passes);
        offset(f->angle, f->distance, f->strength);
        flags(f->inner, f->knockout, f->compositeSource);
        out << (f->onTop ? " on-top" : "");
    } else if (const auto* f = std::get_if<GradientFilter>(&filter)) {
        out << (f->kind == GradientFilter::Kind::Glow ? "gradientglow" : "gradientbevel");
        for (const GradientStop& stop : f->stops)
            out << " " << int(stop.ratio) << ":" << describeColor(stop.color);
        blur(f->blurX, f->blurY, f->passes);
        offset(f->angle, f->distance, f->strength);
        flags(f->inner, f->knockout, f->compositeSource);
        out << (f->onTop ? " on-top" : "");
    } else if (const auto* f = std::get_if<ConvolutionFilter>(&filter)) {
        out << "convolution " << int(f->matrixX) << "x" << int(f->matrixY) << " divisor " << f->divisor << " bias "
            << f->bias << " default " << describeColor(f->defaultColor) << (f->clamp ? " clamp" : "")
            << (f->preserveAlpha ? " preserve-alpha" : "");
        for (float v : f->matrix)
            out << " " << v;
    } else if (const auto* f = std::get_if<ColorMatrixFilter>(&filter)) {
        out << "colormatrix";
        for (float v : f->matrix)
            out << " " << v;
    }
    return out.str();
}

std::string describePlace(const PlaceObject& p)
{
    std::ostringstream out;
    out << "depth " << p.depth;
    if (p.move)
        out << " move";
    if (p.characterId)
        out << " char " << *p.characterId;
    if (p.matrix)
        out << " at (" << p.matrix->translateX / 20.0 << ", " << p.matrix->translateY / 20.0 << ")";
    if (p.ratio)
        out << " ratio " << *p.ratio;
    if (p.name)
        out << " name \"" << *p.name << "\"";
    if (p.clipDepth)
        out << " clip " << *p.clipDepth;
    if (p.filters)
        out << " filters " << p.filters->size();
    if (p.filters) {
        for (const Filter& filter : *p.filters)
            out << "\n        filter " << describeFilter(filter);
    }
    if (p.blendMode)
        out << " blend " << static_cast<int>(*p.blendMode);
    return out.str();
}

}

std::string summarize(const Tag& tag, std::uint8_t swfVersion)
{
    BitReader r(tag.body);
    std::ostringstream out;
    switch (tag.code) {
    case 4:
    case 26:
    case 70: {
        auto place = readPlaceObject(r, tag.code == 4 ? 1 : tag.code == 26 ? 2 : 3, swfVersion);
        return place ? describePlace(place.value()) : "error: " + place.error().message;
    }
    case 5:
    case 28: {
        // RemoveObject (5) stores a character id before the depth and RemoveObject2 (28) does not,
        // so the id has to be skipped for the depth to be read correctly.
        if (tag.code == 5)
            (void)r.u16();
        auto depth = r.u16();
        return depth ? "depth " + std::to_string(depth.value()) : "";
    }
    case 9: {
        auto c = readRgb(r);
        if (!c)
            return "";
        char text[16];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c.value().r, c.value().g, c.value().b);
        return text;
    }
    case 2:
    case 22:
    case 32:
    case 83: {
        auto id = r.u16();
        // The id must be consumed first, as the shape data follows it. Codes 2, 22, 32 and 83 map
        // to shape versions 1 to 4.
        auto shape = readShape(r, tag.code == 2 ? 1 : tag.code == 22 ? 2 : tag.code == 32 ? 3 : 4);
        if (!id || !shape)
            return shape ? "" : "error: " + shape.error().message;
        out << "id " << id.value() << ", " << shape.value().styles.fills.size() << " fills, "
            << shape.value().styles.lines.size() << " lines, " << shape.value().records.size() << " records";
        return out.str();
    }
    case 43: {
        auto label = r.string();
        return label ? "\"" + label.value() + "\"" : "";
    }
    case 39: {
        auto id = r.u16();
        auto frames = r.u16();
        if (!id || !frames)
            return "";
        out << "id " << id.value() << ", " << frames.value() << " frames";
        return out.str();
    }
    default:
        break;
    }
    // Most definitions start with their character id.
    switch (tag.code) {
    case 6: case 7: case 10: case 11: case 13: case 14: case 20: case 21: case 33: case 34: case 35:
    case 36: case 37: case 46: case 48: case 60: case 62: case 75: case 84: case 90: {
        auto id = r.u16();
        return id ? "id " + std::to_string(id.value()) : "";
    }
    default:
        return "";
    }
}

}
