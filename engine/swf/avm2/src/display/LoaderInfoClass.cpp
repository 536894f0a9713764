// flash.display.LoaderInfo: what is known of the loaded movie (its address,
// size, version, stage size and frame rate) and the object it made, for the
// main timeline and the stage.

#include "LoaderInfoObject.h"

#include "../builtins/ByteArray.h"

#include <velmora/swf/Movie.h>

#include <filesystem>

namespace velmora::swf::avm2 {

namespace {

LoaderInfoObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* l = dynamic_cast<LoaderInfoObject*>(v.o))
            return l;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
            + " to flash.display.LoaderInfo.");
}

const Movie* movieOf(Vm& vm) { return displayState(vm).stage.movie; }

std::string urlOf(Vm& vm)
{
    const std::string& path = displayState(vm).stage.path;
    if (path.empty())
        return {};
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return "file://" + absolute.generic_string();
}

Value header(Vm& vm, double (*read)(const Movie&))
{
    const Movie* m = movieOf(vm);
    return Value::number(m ? read(*m) : 0);
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<LoaderInfoObject>(); }

// A Loader's reads what it has loaded; the others the movie being played.
Value headerOf(Vm& vm, const Value& v, double LoadedMovieHeader::*field, double (*read)(const Movie&))
{
    LoaderInfoObject* info = self(vm, v);
    if (!info->loader)
        return header(vm, read);
    if (!info->movie)
        return Value::number(0);
    return Value::number((*info->movie).*field);
}

Value imageOrHeader(Vm& vm, const Value& v, double LoaderInfoObject::*image, double LoadedMovieHeader::*field,
    double (*read)(const Movie&))
{
    LoaderInfoObject* info = self(vm, v);
    if (info->loader && !info->movie)
        return Value::number(info->*image);
    return headerOf(vm, v, field, read);
}

}

LoaderInfoObject* newLoaderInfo(Vm& vm, DisplayNode* loader)
{
    auto* info = static_cast<LoaderInfoObject*>(vm.makeInstance(vm.builtinClass("flash.display::LoaderInfo")));
    info->loader = loader;
    info->parameters = vm.newObject();
    info->sharedEvents = vm.makeInstance(vm.builtinClass("flash.events::EventDispatcher"));
    info->uncaughtErrorEvents = vm.makeInstance(vm.builtinClass("flash.events::EventDispatcher"));
    return info;
}

Value loaderInfoOf(Vm& vm, DisplayNode* node)
{
    DisplayState& ds = displayState(vm);
    bool stage = node->nodeKind == NodeKind::Stage;
    if (node->parent && node->parent->loaderInfo) {
        auto* loaded = static_cast<LoaderInfoObject*>(node->parent->loaderInfo);
        if (loaded->content == node)
            return Value::object(loaded);
    }
    if (!stage && !node->isRoot)
        return Value::null();
    Object*& slot = stage ? ds.stageLoaderInfo : ds.rootLoaderInfo;
    if (!slot) {
        LoaderInfoObject* info = newLoaderInfo(vm, nullptr);
        info->ofStage = stage;
        slot = info;
    }
    static_cast<LoaderInfoObject*>(slot)->content = ds.rootNode;
    return Value::object(slot);
}

void installLoaderInfoClass(Vm& vm)
{
    ClassObject* dispatcher = vm.builtinClass("flash.events::EventDispatcher");
    ClassObject* cls = vm.defineNativeClass("flash.display", "LoaderInfo", dispatcher, factory, nullptr, true);
    setInit(vm, cls, [](Vm& vm, Value, Args) -> Value {
        vm.throwError(ErrorType::ArgumentError, 2012, "LoaderInfo$ class cannot be instantiated.");
    }, 0);
    vm.addGetter(cls, "bytesLoaded", [](Vm& vm, Value v, Args) {
        LoaderInfoObject* info = self(vm, v);
        return Value::number(info->loader ? info->bytesLoaded : double(displayState(vm).stage.fileBytes));
    });
    vm.addGetter(cls, "bytesTotal", [](Vm& vm, Value v, Args) {
        LoaderInfoObject* info = self(vm, v);
        return Value::number(info->loader ? info->bytesTotal : double(displayState(vm).stage.fileBytes));
    });
    vm.addGetter(cls, "content", [](Vm& vm, Value v, Args) { return nodeValue(self(vm, v)->content); });
    // What the reference gives before content exists: nothing until a load
    // starts, then an empty ByteArray (the loaded bytes are not kept).
    vm.addGetter(cls, "bytes", [](Vm& vm, Value v, Args) {
        LoaderInfoObject* info = self(vm, v);
        if (!info->loader || (info->bytesTotal == 0 && !info->content))
            return Value::null();
        return Value::object(newByteArray(vm));
    });
    vm.addGetter(cls, "loader", [](Vm& vm, Value v, Args) { return nodeValue(self(vm, v)->loader); });
    vm.addGetter(cls, "contentType", [](Vm& vm, Value v, Args) {
        LoaderInfoObject* info = self(vm, v);
        if (info->loader)
            return info->contentType ? Value::string(info->contentType) : Value::null();
        return info->ofStage ? Value::null() : vm.str("application/x-shockwave-flash");
    });
    vm.addGetter(cls, "actionScriptVersion", [](Vm& vm, Value v, Args) {
        LoaderInfoObject* info = self(vm, v);
        if (info->loader && !info->movie)
            vm.throwError(ErrorType::Error, 2099, "The loading object is not sufficiently loaded to provide this information.");
        return Value::integer(info->movie && !info->movie->actionScript3 ? 2 : 3);
    });
    vm.addGetter(cls, "swfVersion", [](Vm& vm, Value v, Args) {
        return headerOf(vm, v, &LoadedMovieHeader::version, [](const Movie& m) { return double(m.header.version); });
    });
    vm.addGetter(cls, "frameRate", [](Vm& vm, Value v, Args) {
        return headerOf(vm, v, &LoadedMovieHeader::frameRate, [](const Movie& m) { return m.header.frameRate; });
    });
    vm.addGetter(cls, "width", [](Vm& vm, Value v, Args) {
        return imageOrHeader(vm, v, &LoaderInfoObject::imageWidth, &LoadedMovieHeader::width,
            [](const Movie& m) { return double(m.header.frameSize.width() / 20); });
    });
    vm.addGetter(cls, "height", [](Vm& vm, Value v, Args) {
        return imageOrHeader(vm, v, &LoaderInfoObject::imageHeight, &LoadedMovieHeader::height,
            [](const Movie& m) { return double(m.header.frameSize.height() / 20); });
    });
    vm.addGetter(cls, "url", [](Vm& vm, Value v, Args) {
        LoaderInfoObject* info = self(vm, v);
        if (info->loader)
            return info->url ? Value::string(info->url) : Value::null();
        std::string u = urlOf(vm);
        return u.empty() ? Value::null() : Value::string(vm.newString(u));
    });
    vm.addGetter(cls, "loaderURL", [](Vm& vm, Value, Args) {
        std::string u = urlOf(vm);
        return u.empty() ? Value::null() : Value::string(vm.newString(u));
    });
    vm.addGetter(cls, "isURLInaccessible", [](Vm&, Value, Args) { return Value::boolean(false); });
    vm.addGetter(cls, "sameDomain", [](Vm&, Value, Args) { return Value::boolean(true); });
    vm.addGetter(cls, "childAllowsParent", [](Vm&, Value, Args) { return Value::boolean(true); });
    vm.addGetter(cls, "parentAllowsChild", [](Vm&, Value, Args) { return Value::boolean(true); });
    vm.addGetter(cls, "parameters", [](Vm& vm, Value v, Args) { return Value::object(self(vm, v)->parameters); });
    vm.addGetter(cls, "uncaughtErrorEvents", [](Vm& vm, Value v, Args) { return Value::object(self(vm, v)->uncaughtErrorEvents); });
    vm.addGetter(cls, "sharedEvents", [](Vm& vm, Value v, Args) { return Value::object(self(vm, v)->sharedEvents); });
    vm.addGetter(cls, "applicationDomain", [](Vm& vm, Value v, Args) {
        LoaderInfoObject* info = self(vm, v);
        if (info->loader && !info->content)
            return Value::null();
        return vm.getProperty(Value::object(vm.builtinClass("flash.system::ApplicationDomain")), vm.publicName("currentDomain"));
    });
}

}
