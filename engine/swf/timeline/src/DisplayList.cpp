#include <velmora/swf/DisplayList.h>
#include <velmora/swf/Movie.h>

namespace velmora::swf {

namespace {

// A bound on what a movie that keeps placing on one depth can pile up.
constexpr std::size_t maxUnderneath = 64;

void applyProperties(DisplayObject& object, const PlaceObject& place)
{
    if (place.matrix)
        object.matrix = *place.matrix;
    if (place.colorTransform)
        object.colorTransform = *place.colorTransform;
    if (place.ratio)
        object.ratio = *place.ratio;
    if (place.name)
        object.name = *place.name;
    if (place.clipDepth)
        object.clipDepth = *place.clipDepth;
    if (place.filters)
        object.filters = *place.filters;
    if (place.blendMode)
        object.blendMode = *place.blendMode;
    if (place.cacheAsBitmap)
        object.cacheAsBitmap = *place.cacheAsBitmap;
    if (place.visible)
        object.visible = *place.visible;
    if (place.backgroundColor)
        object.backgroundColor = place.backgroundColor;
}

// Sprites and buttons are objects in their own right (with a timeline, a
// name scripts know, button state): a move does not swap them.
bool keepsIdentity(const Movie& dictionary, CharacterId id)
{
    return dictionary.get<Sprite>(id) || dictionary.get<Button>(id);
}

}

DisplayObject* applyPlace(DisplayList& list, const PlaceObject& place, std::uint32_t frame, const Movie* dictionary)
{
    auto it = list.find(place.depth);
    // A script took this object over (or it is on its way out): the
    // timeline's tags no longer reach it.
    if (it != list.end() && (it->second.scripted || it->second.unloading))
        return nullptr;
    if (place.move) {
        // Moving nothing does nothing, even with a character named.
        if (it == list.end()) {
            return nullptr;
        } else {
            DisplayObject& object = it->second;
            bool swappable = !dictionary
                || !(keepsIdentity(*dictionary, object.characterId) || keepsIdentity(*dictionary, *place.characterId));
            if (place.characterId && *place.characterId != object.characterId && swappable) {
                // Replacement keeps position, colour and the rest unless the
                // tag sets them, but the new character starts afresh.
                object.characterId = *place.characterId;
                object.placedAtFrame = frame;
                object.sprite.reset();
                object.instanceId = 0;
                object.announced = false;
                object.ratio = 0;
            }
            applyProperties(object, place);
            return &object;
        }
    }
    if (!place.characterId)
        return nullptr;
    DisplayObject object;
    object.depth = place.depth;
    object.characterId = *place.characterId;
    object.placedAtFrame = frame;
    applyProperties(object, place);
    // Placing on an occupied depth without the move flag keeps the object
    // that is there: the new one shows beneath it.
    if (it != list.end()) {
        if (it->second.underneath.size() >= maxUnderneath)
            return nullptr;
        it->second.underneath.push_back(std::move(object));
        return nullptr;
    }
    auto [slot, inserted] = list.insert_or_assign(place.depth, std::move(object));
    (void)inserted;
    return &slot->second;
}

void applyRemove(DisplayList& list, const RemoveObject& remove)
{
    auto it = list.find(remove.depth);
    if (it == list.end() || it->second.scripted || it->second.unloading)
        return;
    // RemoveObject (version 1) names the character as well; a mismatch
    // still removes what is at the depth, as that is what the tag is for.
    list.erase(it);
}

}
