#pragma once
// A parsed movie: header facts, the dictionary of characters and the root
// timeline. Immutable once loaded; everything that plays refers into it.

#include <velmora/swf/Bitmap.h>
#include <velmora/swf/Button.h>
#include <velmora/swf/Font.h>
#include <velmora/swf/Header.h>
#include <velmora/swf/MorphShape.h>
#include <velmora/swf/Shape.h>
#include <velmora/swf/Sound.h>
#include <velmora/swf/Text.h>
#include <velmora/swf/Timeline.h>
#include <velmora/swf/Video.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace velmora::swf {

struct Sprite {
    Timeline timeline;
};

using Character = std::variant<Shape, MorphShape, JpegBitmap, LosslessBitmap, Font, StaticText, EditText, Sprite,
    Button, VideoStream, Sound>;

struct FileAttributes {
    bool useDirectBlit { false };
    bool useGpu { false };
    bool hasMetadata { false };
    bool actionScript3 { false };
    bool useNetwork { false };
};

// A tag the parser keeps without understanding it.
struct OpaqueTag {
    std::uint16_t code { 0 };
    std::vector<std::uint8_t> body;
};

// A tag that could not be parsed; the movie keeps everything else.
struct TagError {
    std::uint16_t code { 0 };
    std::size_t offset { 0 }; // of the tag header in the uncompressed file
    std::string message;
};

struct Movie {
    Header header;
    Rgba backgroundColor { 255, 255, 255, 255 };
    FileAttributes fileAttributes;
    std::string metadata;
    std::vector<std::uint8_t> jpegTables;
    std::unordered_map<CharacterId, Character> characters;
    // Linkage names that ExportAssets gives characters, in file order (a
    // later tag may name a character again), with the root frame that holds
    // the tag: a name is known once the movie has played that far.
    struct Export {
        std::string name;
        CharacterId id { 0 };
        std::size_t frame { 0 };
    };
    std::vector<Export> exports;
    Timeline root;
    std::vector<OpaqueTag> unknownTags;
    std::vector<TagError> errors;
    // The file ended before its declared length or its End tag.
    bool truncated { false };

    const Character* character(CharacterId id) const
    {
        auto it = characters.find(id);
        return it == characters.end() ? nullptr : &it->second;
    }
    template<typename T>
    const T* get(CharacterId id) const
    {
        const Character* c = character(id);
        return c ? std::get_if<T>(c) : nullptr;
    }
};

}
