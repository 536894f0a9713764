// The display objects' tree over the shared display list: wrappers of
// entries, moving entries between lists, the frame's events and the
// mouse and keys.

#include "Display.h"
#include "LoaderInfoObject.h"

#include <velmora/swf/Bounds.h>
#include <velmora/swf/input/InputDispatcher.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf::avm2 {

// Joins the nodes that scripts hold to the entries of the shared display list, matched by instance
// id through the table in DisplayState. An entry lives either in the list of its parent's timeline
// or, while off any list, in its node's `detached`; attachNode and detachNode move it between the
// two and send the events. Entries the timeline placed get a node from wrapEntry when one is
// needed. The Runtime methods at the end bring in frames, mouse and keys: the mouse is tested
// against the list from the top down to find a target, the hover state is updated, and then the
// event is sent.
DisplayState& displayState(Vm& vm)
{
    return *vm.display;
}

DisplayObject* DisplayNode::entry()
{
    if (nodeKind == NodeKind::Stage)
        return nullptr;
    // The main timeline keeps what scripts set on it in an entry of its own.
    if (isRoot)
        return detached ? &*detached : nullptr;
    if (detached)
        return &*detached;
    if (!parent || !parent->timeline)
        return nullptr;
    auto& list = parent->timeline->mutableDisplayList();
    auto it = list.find(depth);
    if (it != list.end() && it->second.instanceId == instanceId)
        return &it->second;
    for (auto& [d, object] : list) {
        if (object.instanceId == instanceId) {
            depth = d;
            return &object;
        }
    }
    return nullptr;
}

std::size_t DisplayNode::size() const
{
    std::size_t bytes = sizeof(DisplayNode) + listeners.size() * sizeof(Listener);
    if (timeline) {
        // The root's timeline is the player's, so its fixed part is not counted here. The records
        // of a drawing are counted for the root as well.
        if (!isRoot)
            bytes += sizeof(TimelineInstance) + sizeof(DisplayObject);
        if (const Drawing* d = timeline->drawing())
            bytes += d->shape().records.size() * kBytesPerRecord;
    }
    return bytes;
}

DisplayNode::~DisplayNode()
{
    // While the state is closing its table is left alone.
    if (!state || state->closing)
        return;
    auto it = state->nodes.find(instanceId);
    // The node is compared too, so that it does not remove another one registered under the same
    // id.
    if (it != state->nodes.end() && it->second == this)
        state->nodes.erase(it);
}

void DisplayNode::trace(Vm& vm)
{
    DispatcherObject::trace(vm);
    vm.mark(reinterpret_cast<Cell*>(parent));
    vm.mark(reinterpret_cast<Cell*>(graphics));
    vm.mark(reinterpret_cast<Cell*>(bitmapData));
    vm.mark(reinterpret_cast<Cell*>(pixelSnapping));
    vm.mark(reinterpret_cast<Cell*>(loaderInfo));
    for (const auto& [frame, fn] : frameScripts)
        vm.mark(fn);
    if (!timeline || !state)
        return;
    for (const auto& [depth, object] : timeline->displayList()) {
        auto it = state->nodes.find(object.instanceId);
        if (it != state->nodes.end())
            vm.mark(reinterpret_cast<Cell*>(it->second));
    }
}

void DisplayState::mark()
{
    vm.mark(reinterpret_cast<Cell*>(stageNode));
    vm.mark(reinterpret_cast<Cell*>(rootNode));
    vm.mark(reinterpret_cast<Cell*>(pressed));
    vm.mark(reinterpret_cast<Cell*>(focus));
    vm.mark(reinterpret_cast<Cell*>(rootLoaderInfo));
    vm.mark(reinterpret_cast<Cell*>(mouseCursor));
    vm.mark(reinterpret_cast<Cell*>(stageLoaderInfo));
    for (auto* d : frameListeners)
        vm.mark(reinterpret_cast<Cell*>(d));
    for (auto* t : timers)
        vm.mark(reinterpret_cast<Cell*>(t));
    for (auto* l : pendingLoads)
        vm.mark(reinterpret_cast<Cell*>(l));
    for (auto* n : hoverChain)
        vm.mark(reinterpret_cast<Cell*>(n));
    for (auto* n : scriptedClips)
        vm.mark(reinterpret_cast<Cell*>(n));
    for (auto* n : scriptQueue)
        vm.mark(reinterpret_cast<Cell*>(n));
    for (auto& [name, so] : sharedObjects)
        vm.mark(reinterpret_cast<Cell*>(so));
}

Value nodeValue(DisplayNode* n)
{
    return n ? Value::object(n) : Value::null();
}

// Does not return null: a null or undefined value and an object of another type throw different
// errors, so callers can use the result at once.
DisplayNode* asNode(Vm& vm, const Value& v, const char* method)
{
    if (v.isObject())
        if (auto* n = dynamic_cast<DisplayNode*>(v.o))
            return n;
    if (v.isNullish())
        vm.throwError(ErrorType::TypeError, 2007, std::string("Parameter ") + method + " must be non-null.");
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
            + " to flash.display.DisplayObject.");
}

void refuseAbstract(Vm& vm, ClassObject* cls)
{
    DisplayState& ds = displayState(vm);
    ClassObject* native = cls;
    while (native && !(native->init && !native->init->unit))
        native = native->base;
    if (native != ds.displayObjectClass && native != ds.interactiveClass && native != ds.containerClass)
        return;
    std::string name = cls && cls->name ? cls->name->utf8 : "DisplayObject";
    vm.throwError(ErrorType::ArgumentError, 2012, name + "$ class cannot be instantiated.");
}

const Character* linkedSymbol(Vm& vm, ClassObject* cls)
{
    const Movie* movie = displayState(vm).stage.movie;
    if (!movie)
        return nullptr;
    for (ClassObject* c = cls; c; c = c->base) {
        auto id = vm.symbolOfClass(c);
        if (!id)
            continue;
        // Character 0 is the main timeline, which the document plays.
        return *id ? movie->character(*id) : nullptr;
    }
    return nullptr;
}

const Timeline* symbolTimeline(Vm& vm, ClassObject* cls)
{
    const Character* character = linkedSymbol(vm, cls);
    const Sprite* sprite = character ? std::get_if<Sprite>(character) : nullptr;
    return sprite ? &sprite->timeline : nullptr;
}

void giveOwnTimeline(Vm& vm, DisplayNode* node, const Timeline* symbol)
{
    DisplayState& ds = displayState(vm);
    PlaybackContext& context = ds.context();
    DisplayObject entry;
    entry.characterId = 0;
    entry.scripted = true;
    entry.instanceId = context.nextInstanceId++;
    // A symbol's clip plays its frames like one the timeline placed, within
    // the same limits on sprites.
    if (symbol && context.liveSprites >= context.maxSprites)
        symbol = nullptr;
    if (node->nodeKind != NodeKind::Other) {
        // Nesting only bounds timelines that place themselves; these
        // place nothing.
        entry.sprite = std::make_shared<TimelineInstance>(context, symbol ? *symbol : TimelineInstance::emptyTimeline(),
            entry.instanceId, 1);
        entry.sprite->start();
        // A clip a script makes has entered its first frame already (its
        // frame script runs the frame it is made): the next tick keeps it
        // there, and it moves on from the one after.
        entry.sprite->holdNextAdvance();
        if (!symbol)
            entry.sprite->stop();
        node->timeline = entry.sprite;
    }
    node->instanceId = entry.instanceId;
    node->detached = std::move(entry);
    node->transformKnown = true;
    ds.nodes[node->instanceId] = node;
}

namespace {

// The class a library symbol is linked to, when it makes display objects.
ClassObject* linkedDisplayClass(Vm& vm, CharacterId id)
{
    if (id == 0)
        return nullptr;
    ClassObject* linked = vm.classOfSymbol(id);
    DisplayState& ds = displayState(vm);
    for (ClassObject* c = linked; c; c = c->base)
        if (c == ds.displayObjectClass)
            return linked;
    return nullptr;
}

// A timeline's named child is also its parent's property of that name,
// where the parent's class declares one or takes new ones.
void nameInParent(Vm& vm, DisplayNode* parent, DisplayNode* child, const std::string& name)
{
    if (name.empty() || parent->nodeKind == NodeKind::Stage)
        return;
    Name n = vm.publicName(name);
    const Binding* trait = vm.findTrait(parent->traits, n);
    if (!trait && !parent->dynamic)
        return;
    try {
        vm.setProperty(Value::object(parent), n, nodeValue(child));
    } catch (const Thrown&) {
        // A slot of another type, or a read-only one: left alone.
    }
}

}

bool isButtonEntry(Vm& vm, const DisplayObject& entry)
{
    const Movie* movie = displayState(vm).stage.movie;
    return movie && entry.characterId && movie->get<Button>(entry.characterId);
}

namespace {

// The class of the object for an entry whose symbol has no class linked.
ClassObject* plainClass(Vm& vm, const DisplayObject& entry)
{
    DisplayState& ds = displayState(vm);
    if (entry.field)
        return ds.textFieldClass;
    const Movie* movie = ds.stage.movie;
    const Character* c = movie && entry.characterId ? movie->character(entry.characterId) : nullptr;
    if (c && std::holds_alternative<Button>(*c))
        return ds.simpleButtonClass;
    if (c && std::holds_alternative<MorphShape>(*c))
        return ds.morphShapeClass;
    if (c && std::holds_alternative<StaticText>(*c))
        return ds.staticTextClass;
    if (c && std::holds_alternative<VideoStream>(*c) && ds.videoClass)
        return ds.videoClass;
    return entry.sprite ? ds.movieClipClass : ds.shapeClass;
}

// The object that stands for an entry, of the class its symbol is linked
// to (or the plain class of its kind), not constructed yet.
DisplayNode* makeWrapper(Vm& vm, DisplayNode* parent, DisplayObject& entry, ClassObject* linked)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = plainClass(vm, entry);
    if (linked)
        cls = linked;
    ds.wrapping = true;
    auto* node = static_cast<DisplayNode*>(vm.makeInstance(cls));
    ds.wrapping = false;
    // A button's timeline is its state's, which is no container's.
    bool button = cls == ds.simpleButtonClass || isButtonEntry(vm, entry);
    node->nodeKind = entry.sprite && !button ? NodeKind::Container : NodeKind::Other;
    node->timeline = button ? nullptr : entry.sprite;
    node->parent = parent;
    node->instanceId = entry.instanceId;
    node->depth = entry.depth;
    ds.nodes[entry.instanceId] = node;
    return node;
}

// The constructor of a linked class runs on the object the timeline
// placed; a plain clip only gets its children's objects.
void construct(Vm& vm, DisplayNode* node, ClassObject* linked)
{
    if (linked && linked->init)
        vm.invoke(linked->init, linked->init->scope, Value::object(node), {});
    else
        constructTimelineChildren(vm, node);
}

void dispatchSimple(Vm& vm, DisplayNode* node, const char* type, bool bubbles)
{
    DisplayState& ds = displayState(vm);
    dispatchEvent(vm, node, newEvent(vm, ds.eventClass, type, bubbles));
}

// Whether `container` or one above it listens for objects being added.
bool hearsAdded(Vm& vm, DisplayNode* container)
{
    String* added = vm.intern("added");
    for (int guard = 0; container && guard < 4096; container = container->parent, ++guard)
        if (hasListener(container, added))
            return true;
    return false;
}

// A newly placed object: "added" goes out as it is placed (before its
// constructor, so only those above hear it), then it is constructed, named
// in its parent, and told again (a linked class listens by then) and told
// when it is on the stage.
void constructPlaced(Vm& vm, DisplayNode* container, DisplayObject& entry, ClassObject* linked)
{
    std::string name = entry.name;
    DisplayNode* node = makeWrapper(vm, container, entry, linked);
    DisplayState& ds = displayState(vm);
    // What a new object's own first frame holds comes with it: only the
    // object itself is announced to those above.
    if (ds.constructingPlaced == 0)
        dispatchSimple(vm, node, "added", true);
    ++ds.constructingPlaced;
    try {
        construct(vm, node, linked);
    } catch (...) {
        --ds.constructingPlaced;
        throw;
    }
    --ds.constructingPlaced;
    nameInParent(vm, container, node, name);
    if (linked)
        dispatchSimple(vm, node, "added", true);
    if (isOnStage(node))
        dispatchSimple(vm, node, "addedToStage", false);
}

}

DisplayNode* wrapEntry(Vm& vm, DisplayNode* parent, DisplayObject& entry)
{
    DisplayState& ds = displayState(vm);
    if (auto it = ds.nodes.find(entry.instanceId); it != ds.nodes.end())
        return it->second;
    ClassObject* linked = linkedDisplayClass(vm, entry.characterId);
    std::string name = entry.name;
    DisplayNode* node = makeWrapper(vm, parent, entry, linked);
    construct(vm, node, linked);
    if (parent)
        nameInParent(vm, parent, node, name);
    return node;
}

void constructTimelineChildren(Vm& vm, DisplayNode* container, unsigned nesting)
{
    if (!container->timeline || nesting > 64)
        return;
    DisplayState& ds = displayState(vm);
    // Constructors may change the list: work from a copy of who is where.
    std::vector<std::pair<ListDepth, std::uint64_t>> placed;
    for (const auto& [depth, object] : container->timeline->displayList())
        if (!object.unloading)
            placed.emplace_back(depth, object.instanceId);
    std::optional<bool> heard;
    for (auto [depth, id] : placed) {
        auto& list = container->timeline->mutableDisplayList();
        auto it = list.find(depth);
        if (it == list.end() || it->second.instanceId != id)
            continue;
        DisplayObject& entry = it->second;
        if (auto known = ds.nodes.find(id); known != ds.nodes.end()) {
            entry.announced = true;
            constructTimelineChildren(vm, known->second, nesting + 1);
            continue;
        }
        if (entry.announced)
            continue;
        entry.announced = true;
        // Clips always get their object (they may hold linked symbols);
        // other leaves when named, linked or awaited by a listener.
        ClassObject* linked = linkedDisplayClass(vm, entry.characterId);
        if (!entry.sprite && entry.name.empty() && !linked) {
            if (!heard)
                heard = hearsAdded(vm, container);
            if (!*heard)
                continue;
        }
        constructPlaced(vm, container, entry, linked);
    }
}

std::vector<DisplayObject*> childEntries(DisplayNode* container)
{
    std::vector<DisplayObject*> out;
    if (!container || !container->timeline)
        return out;
    // Masks and entries being unloaded have a depth but no index. With depths 1, 5 and 9 and a
    // mask at 5, index 1 is the object at depth 9.
    for (auto& [depth, object] : container->timeline->mutableDisplayList())
        if (!object.unloading && !object.isMask)
            out.push_back(&object);
    return out;
}

bool isOnStage(DisplayNode* n)
{
    for (int guard = 0; n && guard < 4096; n = n->parent, ++guard)
        if (n->isRoot || n->nodeKind == NodeKind::Stage)
            return true;
    return false;
}

namespace {

// addedToStage / removedFromStage to a node and everything under it.
void stageEvent(Vm& vm, DisplayNode* node, const char* type, unsigned nesting = 0)
{
    // Bounds the recursion into nested containers.
    if (nesting > 64)
        return;
    DisplayState& ds = displayState(vm);
    String* name = vm.intern(type);
    if (hasListener(node, name))
        dispatchEvent(vm, node, newEvent(vm, ds.eventClass, type, false));
    // An entry without a node has no listeners to tell, so no node is made for it. A parent hears
    // the event before its children.
    for (DisplayObject* e : childEntries(node))
        if (auto it = ds.nodes.find(e->instanceId); it != ds.nodes.end())
            stageEvent(vm, it->second, type, nesting + 1);
}

}

namespace {

// Takes a child's entry off its parent's list and keeps it with the child.
void takeOffList(DisplayNode* child)
{
    DisplayNode* parent = child->parent;
    DisplayObject* e = child->entry();
    if (e && parent && parent->timeline) {
        auto& list = parent->timeline->mutableDisplayList();
        auto node = list.extract(e->depth);
        child->detached = std::move(node.mapped());
    }
    child->parent = nullptr;
}

}

void detachNode(Vm& vm, DisplayNode* child)
{
    DisplayNode* parent = child->parent;
    if (!parent || child->isRoot)
        return;
    DisplayState& ds = displayState(vm);
    dispatchEvent(vm, child, newEvent(vm, ds.eventClass, "removed", true));
    if (isOnStage(child))
        stageEvent(vm, child, "removedFromStage");
    // The listeners may have moved it already.
    if (child->parent != parent)
        return;
    takeOffList(child);
}

void announceRemovals(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    std::vector<DisplayNode*> gone;
    for (const auto& [id, node] : ds.nodes)
        if (node->parent && !node->isRoot && node->nodeKind != NodeKind::Stage && !node->detached && !node->entry())
            gone.push_back(node);
    std::sort(gone.begin(), gone.end(), [](const DisplayNode* a, const DisplayNode* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->instanceId < b->instanceId;
    });
    for (DisplayNode* n : gone) {
        dispatchEvent(vm, n, newEvent(vm, ds.eventClass, "removed", true));
        if (isOnStage(n))
            stageEvent(vm, n, "removedFromStage");
        n->parent = nullptr;
    }
}

void attachNode(Vm& vm, DisplayNode* container, DisplayNode* child, std::size_t index)
{
    if (child == container)
        vm.throwError(ErrorType::ArgumentError, 2024, "An object cannot be added as a child of itself.");
    for (DisplayNode* p = container; p; p = p->parent)
        if (p == child)
            vm.throwError(ErrorType::ArgumentError, 2150, "An object cannot be added as a child to one of it's children (or children's children, etc.).");
    if (child->isRoot || child->nodeKind == NodeKind::Stage || !container->timeline)
        vm.throwError(ErrorType::ArgumentError, 2025, "The supplied DisplayObject must be a child of the caller.");
    // Moving a child within its container (addChild of one already there,
    // setChildIndex, swapChildren) tells nobody.
    bool moving = child->parent == container;
    if (moving)
        takeOffList(child);
    else if (child->parent)
        detachNode(vm, child);
    if (!child->detached)
        return;
    DisplayState& ds = displayState(vm);
    auto& list = container->timeline->mutableDisplayList();
    std::vector<DisplayObject*> entries = childEntries(container);
    index = std::min(index, entries.size());
    ListDepth depth = 1;
    if (index == entries.size()) {
        if (!list.empty())
            depth = list.rbegin()->first + 1;
    } else {
        // The children from `index` on move up a depth, the last first.
        depth = entries[index]->depth;
        std::vector<ListDepth> moving;
        for (auto& [d, object] : list)
            if (d >= depth)
                moving.push_back(d);
        for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
            auto node = list.extract(*it);
            node.key() = *it + 1;
            node.mapped().depth = *it + 1;
            if (auto n = ds.nodes.find(node.mapped().instanceId); n != ds.nodes.end())
                n->second->depth = *it + 1;
            list.insert(std::move(node));
        }
    }
    DisplayObject entry = std::move(*child->detached);
    child->detached.reset();
    entry.depth = depth;
    list.insert_or_assign(depth, std::move(entry));
    child->parent = container;
    child->depth = depth;
    if (moving)
        return;
    dispatchEvent(vm, child, newEvent(vm, ds.eventClass, "added", true));
    if (isOnStage(container))
        stageEvent(vm, child, "addedToStage");
}

Matrix nodeToStage(DisplayNode* node)
{
    Matrix m;
    for (int guard = 0; node && guard < 4096; node = node->parent, ++guard)
        if (DisplayObject* e = node->entry())
            m = concatenate(e->matrix, m);
    return m;
}

void runFrameScript(Vm& vm, DisplayNode* clip)
{
    if (!clip->timeline || clip->frameScripts.empty())
        return;
    std::size_t frame = clip->timeline->currentFrame();
    if (frame == clip->lastScriptFrame)
        return;
    clip->lastScriptFrame = frame;
    for (const auto& [at, fn] : clip->frameScripts)
        if (at == frame && fn.isObject()) {
            ++clip->runningOwnScript;
            try {
                vm.call(fn, Value::object(clip), {});
            } catch (...) {
                --clip->runningOwnScript;
                clip->pendingGoto.reset();
                throw;
            }
            --clip->runningOwnScript;
            break;
        }
    if (clip->runningOwnScript == 0 && clip->pendingGoto) {
        DisplayNode::PendingGoto go = *clip->pendingGoto;
        clip->pendingGoto.reset();
        runGoto(vm, clip, go.frame, go.play, GotoTiming::AfterOwnScript);
    }
}

namespace {

// The scripts a jump runs. While the frame's scripts are queued it runs
// every one that waits (the clips made this frame that have not run theirs
// too): from SWF 10 on the clip that jumped goes first; before, it joins
// the end, and a jump while the frame is built leaves them all to the
// frame's script phase.
void runScriptsAfterJump(Vm& vm, DisplayNode* n, SwfGeneration generation)
{
    DisplayState& ds = displayState(vm);
    if (!ds.scriptsQueued) {
        runFrameScript(vm, n);
        return;
    }
    if (!ds.scriptQueueBuilt) {
        if (generation == SwfGeneration::Swf10On)
            runWaitingFrameScripts(vm);
        return;
    }
    if (!n->frameScripts.empty()) {
        if (generation == SwfGeneration::Swf10On)
            ds.scriptQueue.insert(ds.scriptQueue.begin() + std::ptrdiff_t(ds.scriptQueueNext), n);
        else
            queueFrameScripts(vm, n);
    }
    runWaitingFrameScripts(vm);
}

}

void runGoto(Vm& vm, DisplayNode* n, std::size_t target, bool play, GotoTiming timing)
{
    if (!n->timeline)
        return;
    if (play)
        n->timeline->play();
    else
        n->timeline->stop();
    DisplayState& ds = displayState(vm);
    SwfGeneration generation = ds.stage.movie && ds.stage.movie->header.version >= 10 ? SwfGeneration::Swf10On : SwfGeneration::Swf9;
    if (target == n->timeline->currentFrame()) {
        // Staying where it is still runs the scripts that wait; a jump that
        // waited for the script makes the frame again from SWF 10 on.
        if (timing == GotoTiming::AfterOwnScript && generation == SwfGeneration::Swf10On) {
            broadcastFrameEvent(vm, "frameConstructed");
            broadcastFrameEvent(vm, "exitFrame");
        } else if (ds.scriptsQueued) {
            runWaitingFrameScripts(vm);
        }
        return;
    }
    // A jump makes its frame at once: the objects placed are constructed,
    // then frameConstructed, the scripts and exitFrame (SWF 9 movies hear
    // no frame events from jumps).
    n->timeline->gotoFrame(target);
    announceRemovals(vm);
    constructTimelineChildren(vm, n);
    if (generation == SwfGeneration::Swf10On)
        broadcastFrameEvent(vm, "frameConstructed");
    runScriptsAfterJump(vm, n, generation);
    if (generation == SwfGeneration::Swf10On)
        broadcastFrameEvent(vm, "exitFrame");
}

void broadcastFrameEvent(Vm& vm, const char* type)
{
    DisplayState& ds = displayState(vm);
    String* name = vm.intern(type);
    std::vector<DispatcherObject*> targets = ds.frameListeners;
    for (DispatcherObject* d : targets)
        if (hasListener(d, name))
            dispatchEvent(vm, d, newEvent(vm, ds.eventClass, type, false));
}

namespace {

using input::HitPoint;

// The interactive object under a stage point inside `container` (whose
// coordinates map to the stage by `toStage`), if any.
DisplayNode* hitIn(Vm& vm, DisplayNode* container, const Matrix& toStage, HitPoint stagePoint, unsigned nesting)
{
    DisplayState& ds = displayState(vm);
    if (!container->timeline || nesting > 32 || !ds.stage.input)
        return nullptr;
    input::HitTester& tester = ds.stage.input->hitTester();
    HitPoint local = input::toLocal(toStage, stagePoint);
    auto& list = container->timeline->mutableDisplayList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        DisplayObject& object = it->second;
        if (!object.visible || object.isMask || object.clipDepth > 0 || object.unloading)
            continue;
        if (isButtonEntry(vm, object)) {
            // Buttons answer where their hit state covers.
            DisplayNode* node = wrapEntry(vm, container, object);
            if (node->mouseEnabled && tester.hitsObject(object, local))
                return node;
            continue;
        }
        if (object.sprite) {
            DisplayNode* node = wrapEntry(vm, container, object);
            Matrix inner = concatenate(toStage, object.matrix);
            if (node->nodeKind == NodeKind::Container && node->mouseChildren) {
                if (DisplayNode* found = hitIn(vm, node, inner, stagePoint, nesting + 1))
                    return found;
            } else if (node->nodeKind == NodeKind::Container && node->mouseEnabled) {
                if (hitIn(vm, node, inner, stagePoint, nesting + 1))
                    return node;
            }
            const Drawing* drawing = object.sprite->drawing();
            if (drawing && !drawing->empty() && tester.hitsDrawing(*drawing, input::toLocal(object.matrix, local))) {
                if (node->nodeKind == NodeKind::Container && node->mouseEnabled)
                    return node;
                if (node->nodeKind != NodeKind::Container && container->mouseEnabled)
                    return container;
            }
            continue;
        }
        if (tester.hitsObject(object, local) && container->mouseEnabled)
            return container;
    }
    return nullptr;
}

DisplayNode* targetAt(Vm& vm, HitPoint stagePoint)
{
    DisplayState& ds = displayState(vm);
    DisplayNode* root = ds.rootNode;
    if (!root)
        return ds.stageNode;
    if (DisplayNode* found = hitIn(vm, root, Matrix {}, stagePoint, 0))
        return found;
    // The root has no entry in a list, so hitIn does not see its own drawing and it is tested
    // here, after everything on top of it. The stage is the target when nothing is hit.
    const Drawing* drawing = root->timeline ? root->timeline->drawing() : nullptr;
    if (drawing && !drawing->empty() && ds.stage.input && ds.stage.input->hitTester().hitsDrawing(*drawing, stagePoint))
        return root;
    return ds.stageNode;
}

EventObject* mouseEvent(Vm& vm, DisplayNode* target, const char* type, bool bubbles, HitPoint stagePoint)
{
    DisplayState& ds = displayState(vm);
    EventObject* e = newEvent(vm, ds.mouseEventClass, type, bubbles);
    e->stageX = stagePoint.x / 20;
    e->stageY = stagePoint.y / 20;
    // Local coordinates come from taking the point back through the target's matrices. For the
    // stage there are none, so local and stage coordinates agree.
    HitPoint local = input::toLocal(nodeToStage(target), stagePoint);
    e->localX = local.x / 20;
    e->localY = local.y / 20;
    e->buttonDown = ds.stage.input && ds.stage.input->mouseIsDown();
    if (ds.stage.input) {
        e->shiftKey = ds.stage.input->isKeyDown(input::KeyCode::Shift);
        e->ctrlKey = ds.stage.input->isKeyDown(input::KeyCode::Control);
        e->altKey = ds.stage.input->isKeyDown(input::KeyCode::Alt);
    }
    return e;
}

// The innermost object comes first, so the front of a stored chain is the last target.
std::vector<DisplayNode*> chainOf(DisplayNode* n)
{
    std::vector<DisplayNode*> chain;
    for (; n && chain.size() < 4096; n = n->parent)
        chain.push_back(n);
    return chain;
}

// The mouse moved onto another object: out and over, roll out of what it
// left and roll over what it entered.
void changeHover(Vm& vm, DisplayNode* target, HitPoint stagePoint)
{
    DisplayState& ds = displayState(vm);
    DisplayNode* old = ds.hoverChain.empty() ? nullptr : ds.hoverChain.front();
    if (old == target)
        return;
    std::vector<DisplayNode*> oldChain = ds.hoverChain;
    std::vector<DisplayNode*> newChain = chainOf(target);
    // Stored before any event is sent, so a hover change started by a listener compares with the
    // new target.
    ds.hoverChain = newChain;
    auto contains = [](const std::vector<DisplayNode*>& v, DisplayNode* n) { return std::find(v.begin(), v.end(), n) != v.end(); };
    if (old) {
        EventObject* out = mouseEvent(vm, old, "mouseOut", true, stagePoint);
        out->relatedObject = nodeValue(target);
        dispatchEvent(vm, old, out);
        // Only what differs between the chains is told. Moving from A to B inside one parent gives
        // mouseOut and rollOut to A, then rollOver and mouseOver to B, and the parent gets no roll
        // events. Roll outs go from the inside out.
        for (DisplayNode* n : oldChain)
            if (!contains(newChain, n) && n->nodeKind != NodeKind::Stage) {
                EventObject* roll = mouseEvent(vm, n, "rollOut", false, stagePoint);
                roll->relatedObject = nodeValue(target);
                dispatchEvent(vm, n, roll);
            }
    }
    if (target) {
        // Reversed, so the outer objects are entered before the inner ones.
        for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
            if (!contains(oldChain, *it) && (*it)->nodeKind != NodeKind::Stage) {
                EventObject* roll = mouseEvent(vm, *it, "rollOver", false, stagePoint);
                roll->relatedObject = nodeValue(old);
                dispatchEvent(vm, *it, roll);
            }
        EventObject* over = mouseEvent(vm, target, "mouseOver", true, stagePoint);
        over->relatedObject = nodeValue(old);
        dispatchEvent(vm, target, over);
    }
}

}

void Runtime::attachStage(const Avm2Stage& stage)
{
    m_vm->display->stage = stage;
}

namespace {

void collectScripted(DisplayState& ds, DisplayNode* node, std::vector<DisplayNode*>& out, unsigned nesting)
{
    if (!node->frameScripts.empty())
        out.push_back(node);
    if (!node->timeline || nesting > 64)
        return;
    for (const auto& [depth, object] : node->timeline->displayList())
        if (auto it = ds.nodes.find(object.instanceId); it != ds.nodes.end() && it->second->timeline)
            collectScripted(ds, it->second, out, nesting + 1);
}

// Clips run their frame scripts down the display tree, a parent before its
// children, then those off the list in the order they got scripts.
std::vector<DisplayNode*> scriptOrder(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    std::vector<DisplayNode*> order;
    if (ds.scriptedClips.empty())
        return order;
    if (ds.rootNode)
        collectScripted(ds, ds.rootNode, order, 0);
    std::unordered_set<DisplayNode*> seen(order.begin(), order.end());
    for (DisplayNode* clip : ds.scriptedClips)
        if (!seen.count(clip))
            order.push_back(clip);
    return order;
}

// Clips that frame scripts made (or gave scripts) run their current
// frame's script in the same frame, in the order they got their scripts.
void runLateFrameScripts(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    for (int pass = 0; pass < 16; ++pass) {
        std::vector<DisplayNode*> waiting;
        for (DisplayNode* clip : ds.scriptedClips)
            if (clip->timeline && clip->lastScriptFrame != clip->timeline->currentFrame())
                waiting.push_back(clip);
        if (waiting.empty())
            return;
        for (DisplayNode* clip : waiting)
            runFrameScript(vm, clip);
    }
}

}

void runWaitingFrameScripts(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    if (!ds.scriptQueueBuilt) {
        ds.scriptQueue = scriptOrder(vm);
        ds.scriptQueueNext = 0;
        ds.scriptQueueBuilt = true;
    }
    // A jump inside a script goes on down the same queue.
    while (ds.scriptQueueNext < ds.scriptQueue.size())
        runFrameScript(vm, ds.scriptQueue[ds.scriptQueueNext++]);
    runLateFrameScripts(vm);
}

void queueFrameScripts(Vm& vm, DisplayNode* clip)
{
    DisplayState& ds = displayState(vm);
    if (!ds.scriptQueueBuilt)
        return;
    auto rest = ds.scriptQueue.begin() + std::ptrdiff_t(ds.scriptQueueNext);
    if (std::find(rest, ds.scriptQueue.end(), clip) == ds.scriptQueue.end())
        ds.scriptQueue.push_back(clip);
}

void announceTimelineRemovals(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ds.announcingMove = true;
    try {
        announceRemovals(vm);
    } catch (...) {
        ds.announcingMove = false;
        throw;
    }
    ds.announcingMove = false;
}

void Runtime::rememberFrames()
{
    DisplayState& ds = *m_vm->display;
    if (ds.rootNode && ds.rootNode->timeline)
        ds.rootNode->frameBeforeMove = ds.rootNode->timeline->currentFrame();
    for (const auto& [id, node] : ds.nodes)
        if (node->timeline)
            node->frameBeforeMove = node->timeline->currentFrame();
}

void Runtime::runTimers()
{
    Vm& vm = *m_vm;
    vm.topLevel([&] {
        avm2::runTimers(vm);
        runLoads(vm);
    });
}

void Runtime::constructFrame(FrameKind kind)
{
    Vm& vm = *m_vm;
    DisplayState& ds = *vm.display;
    vm.topLevel([&] {
        if (kind == FrameKind::Next) {
            ds.scriptsQueued = false;
            ds.scriptQueueBuilt = false;
            ds.scriptQueue.clear();
            announceTimelineRemovals(vm);
            broadcastFrameEvent(vm, "enterFrame");
        }
        ds.scriptsQueued = true;
        if (ds.rootNode)
            constructTimelineChildren(vm, ds.rootNode);
        broadcastFrameEvent(vm, "frameConstructed");
        runWaitingFrameScripts(vm);
        ds.scriptsQueued = false;
        ds.scriptQueueBuilt = false;
        ds.scriptQueue.clear();
        broadcastFrameEvent(vm, "exitFrame");
    });
}

void Runtime::pointer(PointerAction action, int wheelDelta)
{
    Vm& vm = *m_vm;
    DisplayState& ds = *vm.display;
    if (!ds.stage.input || !ds.stageNode)
        return;
    HitPoint at = ds.stage.input->mouseTwips();
    vm.topLevel([&] {
        DisplayNode* target = targetAt(vm, at);
        // The hover change comes first, so an object gets its rollOver and mouseOver before the
        // press or move that follows.
        changeHover(vm, target, at);
        switch (action) {
        case PointerAction::Move:
            dispatchEvent(vm, target, mouseEvent(vm, target, "mouseMove", true, at));
            break;
        case PointerAction::Down:
            ds.pressed = target;
            dispatchEvent(vm, target, mouseEvent(vm, target, "mouseDown", true, at));
            break;
        case PointerAction::Up: {
            // The press is taken and cleared before mouseUp is sent. A click follows only if the
            // release is on the object that was pressed; pressing A and releasing over B gives
            // mouseUp to B and no click.
            DisplayNode* pressed = ds.pressed;
            ds.pressed = nullptr;
            dispatchEvent(vm, target, mouseEvent(vm, target, "mouseUp", true, at));
            if (pressed == target)
                dispatchEvent(vm, target, mouseEvent(vm, target, "click", true, at));
            break;
        }
        case PointerAction::Wheel: {
            EventObject* e = mouseEvent(vm, target, "mouseWheel", true, at);
            e->delta = wheelDelta;
            dispatchEvent(vm, target, e);
            break;
        }
        }
    });
}

void Runtime::key(KeyAction action, unsigned keyCode, char32_t character, std::uint8_t modifiers)
{
    Vm& vm = *m_vm;
    DisplayState& ds = *vm.display;
    // A focused object that has left the stage gets no keys; they go to the stage instead.
    DisplayNode* target = ds.focus && isOnStage(ds.focus) ? ds.focus : ds.stageNode;
    if (!target)
        return;
    vm.topLevel([&] {
        EventObject* e = newEvent(vm, ds.keyboardEventClass, action == KeyAction::Down ? "keyDown" : "keyUp", true);
        e->keyCode = keyCode;
        // Values beyond the Unicode range are reported as 0.
        e->charCode = character < 0x110000 ? std::uint32_t(character) : 0;
        // The modifiers are bits, so 5 means shift and alt.
        e->shiftKey = modifiers & 1;
        e->ctrlKey = modifiers & 2;
        e->altKey = modifiers & 4;
        dispatchEvent(vm, target, e);
    });
}

}
