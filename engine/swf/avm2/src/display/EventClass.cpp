// flash.events.Event: type, bubbles, cancelable, the target and phase of a
// dispatch, and the calls that stop it or prevent its default.

#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

// Every native method and getter below passes its receiver through here. Null, primitives and
// objects of other kinds end in TypeError 1034. The callers use the result without a null test, so
// they count on throwError not returning.
EventObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* e = dynamic_cast<EventObject*>(v.o))
            return e;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to flash.events.Event.");
}

// The type is interned because the dispatcher finds listeners by comparing String pointers, not
// text. A type stored without interning would match no listener.
Value init(Vm& vm, Value v, Args args)
{
    EventObject* e = self(vm, v);
    e->type = vm.intern(vm.toStdString(arg(args, 0)));
    e->bubbles = vm.toBoolean(arg(args, 1));
    e->cancelable = vm.toBoolean(arg(args, 2));
    return Value();
}

// The player's own class of an event: a script's subclass that does not
// override toString or clone is printed and copied as its native base.
ClassObject* nativeClass(Vm& vm, EventObject* e)
{
    for (ClassObject* c = e->klass; c; c = c->base)
        if (c->init && !c->init->unit)
            return c;
    return displayState(vm).eventClass;
}

std::string className(Vm& vm, EventObject* e)
{
    ClassObject* c = nativeClass(vm, e);
    return c && c->name ? c->name->utf8 : std::string("Event");
}

// The phase is printed as its number, and a type not yet set prints as an empty string.
Value toStringMethod(Vm& vm, Value v, Args)
{
    EventObject* e = self(vm, v);
    std::string text = "[" + className(vm, e) + " type=\"" + (e->type ? e->type->utf8 : "") + "\" bubbles="
        + (e->bubbles ? "true" : "false") + " cancelable=" + (e->cancelable ? "true" : "false")
        + " eventPhase=" + std::to_string(int(e->phase)) + "]";
    return Value::string(vm.newString(text));
}

Value clone(Vm& vm, Value v, Args)
{
    EventObject* e = self(vm, v);
    ClassObject* cls = nativeClass(vm, e);
    auto* copy = static_cast<EventObject*>(vm.makeInstance(cls));
    copy->type = e->type;
    copy->bubbles = e->bubbles;
    copy->cancelable = e->cancelable;
    copy->localX = e->localX;
    copy->localY = e->localY;
    copy->stageX = e->stageX;
    copy->stageY = e->stageY;
    copy->buttonDown = e->buttonDown;
    copy->delta = e->delta;
    copy->relatedObject = e->relatedObject;
    copy->charCode = e->charCode;
    copy->keyCode = e->keyCode;
    copy->keyLocation = e->keyLocation;
    copy->ctrlKey = e->ctrlKey;
    copy->altKey = e->altKey;
    copy->shiftKey = e->shiftKey;
    copy->text = e->text;
    copy->errorId = e->errorId;
    copy->bytesLoaded = e->bytesLoaded;
    copy->bytesTotal = e->bytesTotal;
    copy->direction = e->direction;
    copy->fullScreen = e->fullScreen;
    copy->interactive = e->interactive;
    return Value::object(copy);
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<EventObject>(); }

}

EventObject* asEvent(Vm& vm, const Value& v, const char* className)
{
    if (v.isObject())
        if (auto* e = dynamic_cast<EventObject*>(v.o))
            return e;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to "
            + className + ".");
}

std::string describeEvent(const EventObject* e, const std::string& className, const std::string& extra)
{
    return "[" + className + " type=\"" + (e->type ? e->type->utf8 : "") + "\" bubbles=" + (e->bubbles ? "true" : "false")
        + " cancelable=" + (e->cancelable ? "true" : "false") + " eventPhase=" + std::to_string(int(e->phase)) + extra + "]";
}

void initEvent(Vm& vm, EventObject* e, Args args, bool bubblesByDefault)
{
    e->type = vm.intern(vm.toStdString(arg(args, 0)));
    e->bubbles = args.size() > 1 ? vm.toBoolean(args[1]) : bubblesByDefault;
    e->cancelable = vm.toBoolean(arg(args, 2));
}

std::string quotedOrNull(Vm& vm, const Value& v)
{
    return v.isNullish() ? std::string("null") : "\"" + vm.toStdString(v) + "\"";
}

void EventObject::trace(Vm& vm)
{
    Object::trace(vm);
    vm.mark(reinterpret_cast<Cell*>(type));
    vm.mark(target);
    vm.mark(currentTarget);
    vm.mark(relatedObject);
    vm.mark(text);
    vm.mark(reinterpret_cast<Cell*>(direction));
}

// Makes an event from native code, setting the three fields directly instead of through init's
// script arguments. The cast is unchecked, so cls must be Event or a class derived from it.
EventObject* newEvent(Vm& vm, ClassObject* cls, const std::string& type, bool bubbles, bool cancelable)
{
    auto* e = static_cast<EventObject*>(vm.makeInstance(cls));
    e->type = vm.intern(type);
    e->bubbles = bubbles;
    e->cancelable = cancelable;
    return e;
}

void installEventClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.events", "Event", vm.objectClass, factory, nullptr, true);
    displayState(vm).eventClass = cls;
    setInit(vm, cls, init, 3);
    vm.addGetter(cls, "type", [](Vm& vm, Value v, Args) { EventObject* e = self(vm, v); return e->type ? Value::string(e->type) : Value::null(); });
    vm.addGetter(cls, "bubbles", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->bubbles); });
    vm.addGetter(cls, "cancelable", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->cancelable); });
    vm.addGetter(cls, "target", [](Vm& vm, Value v, Args) { EventObject* e = self(vm, v); return e->target.isUndefined() ? Value::null() : e->target; });
    vm.addGetter(cls, "currentTarget", [](Vm& vm, Value v, Args) { EventObject* e = self(vm, v); return e->currentTarget.isUndefined() ? Value::null() : e->currentTarget; });
    vm.addGetter(cls, "eventPhase", [](Vm& vm, Value v, Args) { return Value::integer(int(self(vm, v)->phase)); });
    vm.addInstanceMethod(cls, "stopPropagation", [](Vm& vm, Value v, Args) { self(vm, v)->stopped = true; return Value(); }, 0);
    vm.addInstanceMethod(cls, "stopImmediatePropagation", [](Vm& vm, Value v, Args) {
        EventObject* e = self(vm, v);
        e->stopped = e->stoppedNow = true;
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "preventDefault", [](Vm& vm, Value v, Args) {
        EventObject* e = self(vm, v);
        if (e->cancelable)
            e->defaultPrevented = true;
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "isDefaultPrevented", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->defaultPrevented); }, 0);
    vm.addInstanceMethod(cls, "clone", clone, 0);
    vm.addInstanceMethod(cls, "toString", toStringMethod, 0);
    vm.addInstanceMethod(cls, "formatToString", [](Vm& vm, Value v, Args args) {
        EventObject* e = self(vm, v);
        std::string text = "[" + vm.toStdString(arg(args, 0));
        for (std::size_t i = 1; i < args.size(); ++i) {
            // The names are Strings: undefined arrives as null.
            std::string name = args[i].isNullish() ? "null" : vm.toStdString(args[i]);
            Value value = vm.getProperty(Value::object(e), vm.publicName(name));
            text += " " + name + "=" + (value.isString() ? "\"" + vm.toStdString(value) + "\"" : vm.toStdString(value));
        }
        return Value::string(vm.newString(text + "]"));
    }, 1);
    static const char* const types[][2] = {
        { "ACTIVATE", "activate" }, { "ADDED", "added" }, { "ADDED_TO_STAGE", "addedToStage" },
        { "CANCEL", "cancel" }, { "CHANGE", "change" }, { "CLOSE", "close" }, { "COMPLETE", "complete" },
        { "DEACTIVATE", "deactivate" }, { "ENTER_FRAME", "enterFrame" }, { "EXIT_FRAME", "exitFrame" },
        { "FRAME_CONSTRUCTED", "frameConstructed" }, { "FULLSCREEN", "fullScreen" }, { "ID3", "id3" },
        { "INIT", "init" }, { "MOUSE_LEAVE", "mouseLeave" }, { "OPEN", "open" }, { "REMOVED", "removed" },
        { "REMOVED_FROM_STAGE", "removedFromStage" }, { "RENDER", "render" }, { "RESIZE", "resize" },
        { "SCROLL", "scroll" }, { "SELECT", "select" }, { "SOUND_COMPLETE", "soundComplete" },
        { "TAB_CHILDREN_CHANGE", "tabChildrenChange" }, { "TAB_ENABLED_CHANGE", "tabEnabledChange" },
        { "TAB_INDEX_CHANGE", "tabIndexChange" }, { "UNLOAD", "unload" }, { "CONNECT", "connect" },
    };
    for (const auto& t : types)
        vm.addConstant(cls, t[0], vm.str(t[1]));
}

}
