// flash.display.Loader: loads a SWF or an image (JPEG, PNG, GIF) from the
// movie's folder, or from a ByteArray, and shows it as its one child. The
// load finishes on later frames and is told through contentLoaderInfo:
// open, progress, then init and complete once the content exists, or
// ioError / securityError. Files come only through the host, which reads
// nothing outside the movie's folder and fetches no network address.

#include "LoaderInfoObject.h"

#include "../bitmap/BitmapDataObject.h"
#include "../builtins/ByteArray.h"

#include <velmora/swf/Parser.h>
#include <velmora/swf/bitmap/BitmapTags.h>

#include <filesystem>

namespace velmora::swf::avm2 {

namespace {

DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

LoaderInfoObject* infoOf(DisplayNode* n) { return static_cast<LoaderInfoObject*>(n->loaderInfo); }

void dispatchSimple(Vm& vm, LoaderInfoObject* info, const char* type)
{
    dispatchEvent(vm, info, newEvent(vm, displayState(vm).eventClass, type, false));
}

void dispatchProgress(Vm& vm, LoaderInfoObject* info)
{
    EventObject* e = newEvent(vm, vm.builtinClass("flash.events::ProgressEvent"), "progress", false);
    e->bytesLoaded = info->bytesLoaded;
    e->bytesTotal = info->bytesTotal;
    dispatchEvent(vm, info, e);
}

void dispatchError(Vm& vm, LoaderInfoObject* info, const char* cls, const char* type, int id, const std::string& text)
{
    EventObject* e = newEvent(vm, vm.builtinClass(cls), type, false);
    e->text = Value::string(vm.newString(text));
    e->errorId = id;
    dispatchEvent(vm, info, e);
}

// The address as the reference reports it: relative names against the
// movie's folder, as a file: address.
std::string absoluteAddress(Vm& vm, const std::string& url)
{
    if (url.find("://") != std::string::npos)
        return url;
    const std::string& moviePath = displayState(vm).stage.path;
    std::error_code ignored;
    std::filesystem::path base = moviePath.empty() ? std::filesystem::path("/")
                                                   : std::filesystem::absolute(moviePath, ignored).parent_path();
    std::filesystem::path p = url.starts_with("/") ? std::filesystem::path(url) : base / url;
    return "file://" + p.lexically_normal().generic_string();
}

bool isNetworkAddress(const std::string& url)
{
    auto colon = url.find("://");
    return colon != std::string::npos && url.compare(0, colon, "file") != 0;
}

void removeContent(Vm& vm, DisplayNode* loader)
{
    LoaderInfoObject* info = infoOf(loader);
    if (info->content && info->content->parent == loader)
        detachNode(vm, info->content);
    info->content = nullptr;
}

// Forgets the last load: what a new load and unload() start from.
void reset(Vm& vm, DisplayNode* loader)
{
    LoaderInfoObject* info = infoOf(loader);
    bool hadContent = info->content != nullptr;
    removeContent(vm, loader);
    ++info->generation;
    info->step = LoadStep::None;
    info->url = nullptr;
    info->bytesLoaded = info->bytesTotal = 0;
    info->contentType = nullptr;
    info->movie.reset();
    info->imageWidth = info->imageHeight = 0;
    info->pendingAddress.clear();
    info->pendingBytes = {};
    std::erase(displayState(vm).pendingLoads, info);
    // Content that goes away is announced once it has.
    if (hadContent)
        dispatchSimple(vm, info, "unload");
}

void schedule(Vm& vm, LoaderInfoObject* info, LoadStep step)
{
    info->step = step;
    auto& pending = displayState(vm).pendingLoads;
    if (std::find(pending.begin(), pending.end(), info) == pending.end())
        pending.push_back(info);
}

enum class ContentKind : std::uint8_t { Unknown, Movie, Image };

ContentKind kindOf(const std::vector<std::uint8_t>& b)
{
    if (b.size() >= 8 && (b[0] == 'F' || b[0] == 'C' || b[0] == 'Z') && b[1] == 'W' && b[2] == 'S')
        return ContentKind::Movie;
    if (b.size() >= 4 && ((b[0] == 0xFF && b[1] == 0xD8) || (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
            || (b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8')))
        return ContentKind::Image;
    return ContentKind::Unknown;
}

std::string imageType(const std::vector<std::uint8_t>& b)
{
    if (b[0] == 0xFF)
        return "image/jpeg";
    return b[0] == 0x89 ? "image/png" : "image/gif";
}

DisplayNode* imageContent(Vm& vm, LoaderInfoObject* info, const std::vector<std::uint8_t>& bytes)
{
    auto result = bitmap::decodeImageData(bytes);
    if (!result)
        return nullptr;
    bitmap::Bitmap* decoded = &result.value();
    auto* data = static_cast<BitmapDataObject*>(vm.makeInstance(vm.builtinClass("flash.display::BitmapData")));
    data->width = std::uint32_t(decoded->width);
    data->height = std::uint32_t(decoded->height);
    data->transparent = true;
    // The pixels count against the movie's heap like a script's own.
    vm.charge(decoded->pixels.size() * sizeof(std::uint32_t));
    data->pixels = std::move(decoded->pixels);
    Value bitmapArg = Value::object(data);
    Value bitmap = vm.constructClass(vm.builtinClass("flash.display::Bitmap"), std::span<const Value>(&bitmapArg, 1));
    info->imageWidth = data->width;
    info->imageHeight = data->height;
    return dynamic_cast<DisplayNode*>(bitmap.o);
}

// A SWF: its header is read; the content stands for its main timeline.
DisplayNode* movieContent(Vm& vm, LoaderInfoObject* info, const std::vector<std::uint8_t>& bytes)
{
    auto parsed = parseMovie(bytes);
    if (!parsed)
        return nullptr;
    const Movie* movie = &parsed.value();
    LoadedMovieHeader h;
    h.version = movie->header.version;
    h.frameRate = movie->header.frameRate;
    h.width = double(movie->header.frameSize.width() / 20);
    h.height = double(movie->header.frameSize.height() / 20);
    h.actionScript3 = movie->fileAttributes.actionScript3;
    info->movie = h;
    const char* cls = h.actionScript3 ? "flash.display::MovieClip" : "flash.display::AVM1Movie";
    DisplayState& ds = displayState(vm);
    ds.wrapping = !h.actionScript3;
    Value content;
    try {
        content = h.actionScript3 ? vm.constructClass(vm.builtinClass(cls), {}) : Value::object(vm.makeInstance(vm.builtinClass(cls)));
    } catch (...) {
        ds.wrapping = false;
        throw;
    }
    ds.wrapping = false;
    auto* node = dynamic_cast<DisplayNode*>(content.o);
    if (node && !node->timeline && !node->detached)
        node->detached = DisplayObject {};
    return node;
}

// The bytes have come: they become the content, or the load fails as the
// reference's does for a file of no known type.
void finishBytes(Vm& vm, LoaderInfoObject* info)
{
    std::vector<std::uint8_t> bytes = std::move(info->pendingBytes);
    info->pendingBytes = {};
    ContentKind kind = kindOf(bytes);
    DisplayNode* content = nullptr;
    if (kind == ContentKind::Image) {
        info->contentType = vm.intern(imageType(bytes));
        content = imageContent(vm, info, bytes);
    } else if (kind == ContentKind::Movie) {
        info->contentType = vm.intern("application/x-shockwave-flash");
        content = movieContent(vm, info, bytes);
    }
    if (!content) {
        info->contentType = nullptr;
        dispatchError(vm, info, "flash.events::IOErrorEvent", "ioError", 2124, "Error #2124: Loaded file is an unknown type.");
        return;
    }
    info->content = content;
    attachNode(vm, info->loader, content, 0);
    dispatchSimple(vm, info, "init");
    dispatchSimple(vm, info, "complete");
}

void fetch(Vm& vm, LoaderInfoObject* info)
{
    std::string address = std::move(info->pendingAddress);
    info->pendingAddress.clear();
    std::string absolute = absoluteAddress(vm, address);
    if (isNetworkAddress(address)) {
        dispatchError(vm, info, "flash.events::SecurityErrorEvent", "securityError", 2048,
            "Error #2048: Security sandbox violation: " + absoluteAddress(vm, displayState(vm).stage.path)
                + " cannot load data from " + address + ".");
        return;
    }
    std::optional<std::vector<std::uint8_t>> file = vm.host().loadFile(address);
    if (!file) {
        dispatchError(vm, info, "flash.events::IOErrorEvent", "ioError", 2035, "Error #2035: URL Not Found. URL: " + absolute);
        return;
    }
    std::uint32_t generation = info->generation;
    info->url = vm.intern(absolute);
    info->bytesTotal = double(file->size());
    info->pendingBytes = std::move(*file);
    dispatchSimple(vm, info, "open");
    if (info->generation != generation)
        return;
    dispatchProgress(vm, info);
    if (info->generation != generation)
        return;
    info->bytesLoaded = info->bytesTotal;
    dispatchProgress(vm, info);
    // A local file is all there at once: its content follows in the same frame.
    if (info->generation == generation)
        finishBytes(vm, info);
}

// load(request, context = null)
Value load(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    Value request = arg(args, 0);
    if (request.isNullish())
        vm.throwError(ErrorType::TypeError, 2007, "Parameter request must be non-null.");
    Value url = vm.getProperty(request, vm.publicName("url"));
    reset(vm, n);
    LoaderInfoObject* info = infoOf(n);
    info->pendingAddress = url.isNullish() ? std::string() : vm.toStdString(url);
    schedule(vm, info, LoadStep::Fetch);
    return Value();
}

// loadBytes(bytes, context = null): the bytes are in at once; the content
// follows on a later frame.
Value loadBytes(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    ByteArrayObject* bytes = asByteArray(arg(args, 0));
    if (!bytes)
        vm.throwError(ErrorType::TypeError, 2007, "Parameter bytes must be non-null.");
    reset(vm, n);
    LoaderInfoObject* info = infoOf(n);
    std::uint32_t generation = info->generation;
    info->bytesTotal = double(bytes->bytes.size());
    info->pendingBytes = bytes->bytes;
    dispatchProgress(vm, info);
    if (info->generation != generation)
        return Value();
    info->bytesLoaded = info->bytesTotal;
    dispatchProgress(vm, info);
    if (info->generation != generation)
        return Value();
    if (kindOf(info->pendingBytes) == ContentKind::Unknown) {
        info->pendingBytes = {};
        dispatchError(vm, info, "flash.events::IOErrorEvent", "ioError", 2124, "Error #2124: Loaded file is an unknown type.");
        return Value();
    }
    schedule(vm, info, LoadStep::Finish);
    return Value();
}

Value init(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    n->loaderInfo = newLoaderInfo(vm, n);
    return constructContainer(vm, v, args);
}

[[noreturn]] Value notImplemented(Vm& vm, Value, Args)
{
    vm.throwError(ErrorType::Error, 2069, "The Loader class does not implement this method.");
}

}

void runLoads(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    // The movie being played is all there once its first frame has run.
    if (!ds.rootLoadTold && ds.rootNode) {
        ds.rootLoadTold = true;
        if (auto* root = static_cast<LoaderInfoObject*>(ds.rootLoaderInfo)) {
            dispatchSimple(vm, root, "init");
            dispatchSimple(vm, root, "complete");
        }
    }
    std::vector<Object*> due;
    due.swap(ds.pendingLoads);
    for (Object* o : due) {
        auto* info = static_cast<LoaderInfoObject*>(o);
        LoadStep step = info->step;
        info->step = LoadStep::None;
        if (step == LoadStep::Fetch)
            fetch(vm, info);
        else if (step == LoadStep::Finish)
            finishBytes(vm, info);
    }
}

void installLoaderClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "Loader", ds.containerClass, nullptr, nullptr, true);
    setInit(vm, cls, init, 0);
    vm.addGetter(cls, "contentLoaderInfo", [](Vm& vm, Value v, Args) { return Value::object(self(vm, v)->loaderInfo); });
    vm.addGetter(cls, "content", [](Vm& vm, Value v, Args) { return nodeValue(infoOf(self(vm, v))->content); });
    vm.addGetter(cls, "uncaughtErrorEvents", [](Vm& vm, Value v, Args) {
        return Value::object(infoOf(self(vm, v))->uncaughtErrorEvents);
    });
    vm.addInstanceMethod(cls, "load", load, 2);
    vm.addInstanceMethod(cls, "loadBytes", loadBytes, 2);
    auto unload = [](Vm& vm, Value v, Args) {
        reset(vm, self(vm, v));
        return Value();
    };
    vm.addInstanceMethod(cls, "unload", unload, 0);
    vm.addInstanceMethod(cls, "unloadAndStop", unload, 1);
    vm.addInstanceMethod(cls, "close", [](Vm& vm, Value v, Args) {
        LoaderInfoObject* info = infoOf(self(vm, v));
        if (info->step == LoadStep::Fetch) {
            info->step = LoadStep::None;
            info->pendingAddress.clear();
        }
        return Value();
    }, 0);
    for (const char* name : { "addChild", "addChildAt", "removeChild", "removeChildAt", "setChildIndex" })
        vm.addInstanceMethod(cls, name, notImplemented, 2);
}

}
