#pragma once
// What a player uses of an FLV file's onMetaData call. Writers fill it in as
// they please: every field may be missing, zero or wrong (a truncated file
// keeps the full duration), so each one is optional in spirit and sanitised.

#include <cstdint>
#include <span>
#include <vector>

#include <velmora/flv/Amf0.h>

namespace velmora::flv {

struct MetadataKeyframe {
    double seconds { 0 };
    std::uint64_t filePosition { 0 };
};

struct FlvMetadata {
    bool present { false };
    double duration { 0 }; // seconds; 0 when missing, zero, negative or absurd
    double width { 0 };
    double height { 0 };
    double frameRate { 0 };
    int videoCodecId { -1 };
    int audioCodecId { -1 };
    // The "keyframes" object some writers add (times[] and filepositions[]),
    // pairs kept in order of time. Positions are only hints: the demuxer checks
    // each one before it trusts it.
    std::vector<MetadataKeyframe> keyframes;
};

// True when the script call is onMetaData (writers differ in the case).
bool isMetadataCall(const ScriptCall&);
// Fills what the call's first argument says.
FlvMetadata metadataFromCall(const ScriptCall&);

}
