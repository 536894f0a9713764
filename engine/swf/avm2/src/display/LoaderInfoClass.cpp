// flash.display.LoaderInfo: what is known of the loaded movie (its address,
// size, version, stage size and frame rate) and the object it made, for the
// main timeline and the stage.

#include "Display.h"

#include <velmora/swf/Movie.h>

#include <filesystem>

namespace velmora::swf::avm2 {

namespace {

struct LoaderInfoObject final : DispatcherObject {
    DisplayNode* content { nullptr };
    // The stage's own reads no content type.
    bool ofStage { false };
    Object* parameters { nullptr };
    Object* sharedEvents { nullptr };
    void trace(Vm& vm) override
    {
        DispatcherObject::trace(vm);
        vm.mark(reinterpret_cast<Cell*>(content));
        vm.mark(reinterpret_cast<Cell*>(parameters));
        vm.mark(reinterpret_cast<Cell*>(sharedEvents));
    }
    std::size_t size() const override { return sizeof(LoaderInfoObject); }
};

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

}

Value loaderInfoOf(Vm& vm, DisplayNode* node)
{
    DisplayState& ds = displayState(vm);
    bool stage = node->nodeKind == NodeKind::Stage;
    if (!stage && !node->isRoot)
        return Value::null();
    Object*& slot = stage ? ds.stageLoaderInfo : ds.rootLoaderInfo;
    if (!slot) {
        auto* info = static_cast<LoaderInfoObject*>(vm.makeInstance(vm.builtinClass("flash.display::LoaderInfo")));
        info->ofStage = stage;
        info->parameters = vm.newObject();
        info->sharedEvents = vm.makeInstance(vm.builtinClass("flash.events::EventDispatcher"));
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
    auto bytes = [](Vm& vm, Value, Args) { return Value::number(double(displayState(vm).stage.fileBytes)); };
    vm.addGetter(cls, "bytesLoaded", bytes);
    vm.addGetter(cls, "bytesTotal", bytes);
    vm.addGetter(cls, "content", [](Vm& vm, Value v, Args) { return nodeValue(self(vm, v)->content); });
    vm.addGetter(cls, "contentType", [](Vm& vm, Value v, Args) {
        return self(vm, v)->ofStage ? Value::null() : vm.str("application/x-shockwave-flash");
    });
    vm.addGetter(cls, "actionScriptVersion", [](Vm&, Value, Args) { return Value::integer(3); });
    vm.addGetter(cls, "swfVersion", [](Vm& vm, Value, Args) {
        return header(vm, [](const Movie& m) { return double(m.header.version); });
    });
    vm.addGetter(cls, "frameRate", [](Vm& vm, Value, Args) {
        return header(vm, [](const Movie& m) { return m.header.frameRate; });
    });
    vm.addGetter(cls, "width", [](Vm& vm, Value, Args) {
        return header(vm, [](const Movie& m) { return double(m.header.frameSize.width() / 20); });
    });
    vm.addGetter(cls, "height", [](Vm& vm, Value, Args) {
        return header(vm, [](const Movie& m) { return double(m.header.frameSize.height() / 20); });
    });
    auto url = [](Vm& vm, Value, Args) {
        std::string u = urlOf(vm);
        return u.empty() ? Value::null() : Value::string(vm.newString(u));
    };
    vm.addGetter(cls, "url", url);
    vm.addGetter(cls, "loaderURL", url);
    vm.addGetter(cls, "loader", [](Vm&, Value, Args) { return Value::null(); });
    vm.addGetter(cls, "isURLInaccessible", [](Vm&, Value, Args) { return Value::boolean(false); });
    vm.addGetter(cls, "sameDomain", [](Vm&, Value, Args) { return Value::boolean(true); });
    vm.addGetter(cls, "childAllowsParent", [](Vm&, Value, Args) { return Value::boolean(true); });
    vm.addGetter(cls, "parentAllowsChild", [](Vm&, Value, Args) { return Value::boolean(true); });
    vm.addGetter(cls, "parameters", [](Vm& vm, Value v, Args) { return Value::object(self(vm, v)->parameters); });
    vm.addGetter(cls, "sharedEvents", [](Vm& vm, Value v, Args) { return Value::object(self(vm, v)->sharedEvents); });
    vm.addGetter(cls, "applicationDomain", [](Vm& vm, Value, Args) {
        return vm.getProperty(Value::object(vm.builtinClass("flash.system::ApplicationDomain")), vm.publicName("currentDomain"));
    });
}

}
