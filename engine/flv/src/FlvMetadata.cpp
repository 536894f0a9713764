/*
 * Turns the argument of an onMetaData script call into a FlvMetadata. A caller picks the call with
 * isMetadataCall and hands it to metadataFromCall, which looks properties up by name through small
 * checking helpers. A value that is missing, of the wrong type or out of range becomes a neutral
 * one, so it does not spoil the others.
 */
#include <velmora/flv/FlvMetadata.h>

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace velmora::flv {

namespace {

// Anything longer than a year is a broken writer, not a video.
constexpr double kMaxDuration = 366.0 * 24 * 3600;
constexpr double kMaxDimension = 65535;

// The low bound is exclusive and the high one inclusive: a width of 65535 is kept, while 0 and
// 65536 both come back as 0, the same as a missing property.
double number(const AmfValue& object, std::string_view name, double low, double high)
{
    const AmfValue* value = object.find(name);
    if (!value || !value->isNumber() || !std::isfinite(value->number))
        return 0;
    if (value->number <= low || value->number > high)
        return 0;
    return value->number;
}

// Missing is -1 here because 0 is a valid id. The range check comes before the cast, which drops a
// fraction: 7.9 gives 7, 15.5 gives -1.
int codecId(const AmfValue& object, std::string_view name)
{
    const AmfValue* value = object.find(name);
    if (!value || !value->isNumber() || !std::isfinite(value->number) || value->number < 0 || value->number > 15)
        return -1;
    return static_cast<int>(value->number);
}

std::vector<MetadataKeyframe> keyframes(const AmfValue& object)
{
    std::vector<MetadataKeyframe> result;
    const AmfValue* index = object.find("keyframes");
    if (!index || !index->hasProperties())
        return result;
    const AmfValue* times = index->find("times");
    const AmfValue* positions = index->find("filepositions");
    if (!times || !positions || times->type != AmfType::StrictArray || positions->type != AmfType::StrictArray)
        return result;
    // The two arrays are paired by position; five times with three file positions give three
    // pairs.
    std::size_t count = std::min(times->elements.size(), positions->elements.size());
    for (std::size_t i = 0; i < count; ++i) {
        const AmfValue& time = times->elements[i];
        const AmfValue& position = positions->elements[i];
        // A bad pair is skipped alone. The upper bound keeps the cast to 64 bits defined.
        if (!time.isNumber() || !position.isNumber() || !std::isfinite(time.number) || !std::isfinite(position.number)
            || time.number < 0 || position.number < 0 || position.number > 1e15)
            continue;
        result.push_back({ time.number, static_cast<std::uint64_t>(position.number) });
    }
    // Entries with equal times keep the order they had in the arrays.
    std::stable_sort(result.begin(), result.end(),
        [](const MetadataKeyframe& a, const MetadataKeyframe& b) { return a.seconds < b.seconds; });
    return result;
}

}

bool isMetadataCall(const ScriptCall& call) { return strcasecmp(call.name.c_str(), "onMetaData") == 0; }

FlvMetadata metadataFromCall(const ScriptCall& call)
{
    FlvMetadata metadata;
    if (call.arguments.empty() || !call.arguments.front().hasProperties())
        return metadata;
    const AmfValue& object = call.arguments.front();
    metadata.present = true;
    metadata.duration = number(object, "duration", 0, kMaxDuration);
    metadata.width = number(object, "width", 0, kMaxDimension);
    metadata.height = number(object, "height", 0, kMaxDimension);
    metadata.frameRate = number(object, "framerate", 0, 1000);
    metadata.videoCodecId = codecId(object, "videocodecid");
    metadata.audioCodecId = codecId(object, "audiocodecid");
    metadata.keyframes = keyframes(object);
    return metadata;
}

}
