// The display classes a document class extends. They hold nothing yet:
// the display list reaches ActionScript 3 in the player's own classes.

#include "Helpers.h"

namespace velmora::swf::avm2 {

void installDisplayClasses(Vm& vm)
{
    auto noop = [](Vm&, Value, Args) { return Value(); };
    ClassObject* dispatcher = vm.defineNativeClass("flash.events", "EventDispatcher", vm.objectClass, nullptr, nullptr, true);
    setInit(vm, dispatcher, noop, 0);
    ClassObject* displayObject = vm.defineNativeClass("flash.display", "DisplayObject", dispatcher, nullptr, nullptr, true);
    ClassObject* interactive = vm.defineNativeClass("flash.display", "InteractiveObject", displayObject, nullptr, nullptr, true);
    ClassObject* container = vm.defineNativeClass("flash.display", "DisplayObjectContainer", interactive, nullptr, nullptr, true);
    ClassObject* sprite = vm.defineNativeClass("flash.display", "Sprite", container, nullptr, nullptr, true);
    ClassObject* clip = vm.defineNativeClass("flash.display", "MovieClip", sprite, nullptr, nullptr, false);
    for (ClassObject* c : { displayObject, interactive, container, sprite, clip })
        setInit(vm, c, noop, 0);
}

}
