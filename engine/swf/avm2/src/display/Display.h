#pragma once
// The player's classes as the virtual machine holds them: event
// dispatchers with their listeners, events, and display objects that stand
// for entries of the shared display list.
//
// A display object's state (matrix, colour, visibility, name) lives in its
// entry of the display list that the renderer and the hit tester read: in
// its parent's list while it has a parent, in the object itself while it
// has none. Containers and shapes own a timeline of their own, whose
// drawing is their Graphics and whose list holds their children.

#include "../builtins/Helpers.h"
#include "../media/SoundTransform.h"

#include <velmora/swf/DisplayList.h>
#include <velmora/swf/TimelineInstance.h>

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora::swf::avm2 {

struct Listener {
    String* type { nullptr };
    Value function;
    bool useCapture { false };
    std::int32_t priority { 0 };
};

// EventDispatcher and everything built on it.
struct DispatcherObject : Object {
    std::vector<Listener> listeners;
    void trace(Vm&) override;
    std::size_t size() const override { return sizeof(DispatcherObject) + listeners.size() * sizeof(Listener); }
};

enum class EventPhase : std::uint8_t { None = 0, Capturing = 1, AtTarget = 2, Bubbling = 3 };

// Event and its subclasses: one layout, each class reads what it needs.
struct EventObject final : Object {
    String* type { nullptr };
    bool bubbles { false };
    bool cancelable { false };
    Value target;
    Value currentTarget;
    // A new event reads as at its target.
    EventPhase phase { EventPhase::AtTarget };
    bool stopped { false };
    bool stoppedNow { false };
    bool defaultPrevented { false };
    // MouseEvent
    double localX { 0 }, localY { 0 }, stageX { 0 }, stageY { 0 };
    bool buttonDown { false };
    std::int32_t delta { 0 };
    Value relatedObject;
    // KeyboardEvent
    std::uint32_t charCode { 0 }, keyCode { 0 }, keyLocation { 0 };
    // Modifiers of mouse and keyboard events.
    bool ctrlKey { false }, altKey { false }, shiftKey { false };
    // TextEvent, ErrorEvent
    Value text;
    std::int32_t errorId { 0 };
    // ProgressEvent
    double bytesLoaded { 0 }, bytesTotal { 0 };
    // FocusEvent
    String* direction { nullptr };
    // FullScreenEvent
    bool fullScreen { false }, interactive { false };
    void trace(Vm&) override;
    std::size_t size() const override { return sizeof(EventObject); }
};

struct DisplayState;

// What one record of a script's drawing is taken to hold in memory.
constexpr std::size_t kBytesPerRecord = 64;

enum class NodeKind : std::uint8_t { Stage, Container, Shape, Other };

struct DisplayNode final : DispatcherObject {
    DisplayState* state { nullptr };
    NodeKind nodeKind { NodeKind::Other };
    bool isRoot { false };
    // Its own drawing and children (containers and shapes); the root's is
    // the movie's main timeline.
    std::shared_ptr<TimelineInstance> timeline;
    DisplayNode* parent { nullptr };
    // The entry while it is on no list.
    std::optional<DisplayObject> detached;
    std::uint64_t instanceId { 0 };
    ListDepth depth { 0 };
    // Scale and rotation as scripts set them (the matrix alone cannot tell
    // a negative scale from a half turn).
    double scaleX { 1 }, scaleY { 1 }, rotation { 0 };
    // How far the y axis turns beyond the x axis (degrees; 0 unless the
    // matrix that was placed skews).
    double skew { 0 };
    bool transformKnown { false };
    bool mouseEnabled { true };
    bool mouseChildren { true };
    bool buttonMode { false };
    // SimpleButton
    bool enabled { true };
    bool useHandCursor { true };
    Object* graphics { nullptr };
    // The sound transform that scripts set (volume, then the channel
    // matrix: left to left, left to right, right to left, right to right).
    double soundTransform[5] { 1, 1, 0, 0, 1 };
    // Bitmap: its pixels, snapping and smoothing.
    Object* bitmapData { nullptr };
    String* pixelSnapping { nullptr };
    bool smoothing { false };
    // MovieClip: frame (0-based) to script, and the last frame run.
    std::vector<std::pair<std::uint32_t, Value>> frameScripts;
    std::size_t lastScriptFrame { static_cast<std::size_t>(-1) };
    // While its own frame script runs, a clip's jumps wait for the script
    // to end; the last one asked for is made then.
    unsigned runningOwnScript { 0 };
    struct PendingGoto {
        std::size_t frame;
        bool play;
    };
    std::optional<PendingGoto> pendingGoto;
    // Where the playhead stood before the timelines last moved.
    std::size_t frameBeforeMove { 0 };
    // Loader: its contentLoaderInfo.
    Object* loaderInfo { nullptr };
    // The display object's entry: where its state lives. Null when the
    // timeline that held it has removed it.
    DisplayObject* entry();
    // The list of its children (null for shapes and other leaves).
    TimelineInstance* children() { return timeline.get(); }
    ~DisplayNode() override;
    void trace(Vm&) override;
    // With its timeline and what was drawn into it.
    std::size_t size() const override;
};

struct TimerObject final : DispatcherObject {
    double delay { 1000 };
    std::int32_t repeatCount { 0 };
    std::int32_t currentCount { 0 };
    bool running { false };
    double nextDue { 0 };
    std::size_t size() const override { return sizeof(TimerObject); }
};

// What the display classes share within one virtual machine.
struct DisplayState {
    Vm& vm;
    Avm2Stage stage;
    explicit DisplayState(Vm& v)
        : vm(v)
    {
    }
    bool attached() const { return stage.context && stage.root; }
    // Display objects made without a stage (headless) play here.
    PlaybackContext ownContext;
    PlaybackContext& context() { return stage.context ? *stage.context : ownContext; }
    // Wrapping an entry that exists already: the constructor makes none.
    bool wrapping { false };
    // Clips with frame scripts (kept alive while they have them).
    std::vector<DisplayNode*> scriptedClips;

    // Wrappers of display list entries, by instance id.
    std::unordered_map<std::uint64_t, DisplayNode*> nodes;
    DisplayNode* stageNode { nullptr };
    DisplayNode* rootNode { nullptr };
    // Objects being constructed where a timeline placed them (nested:
    // what their first frames hold).
    unsigned constructingPlaced { 0 };
    // The next display object made by a constructor is the document.
    bool nextIsRoot { false };
    // The timelines' removals are being announced: clips report the frame
    // they stood on before the move.
    bool announcingMove { false };
    // From the frame's construction to the end of its scripts the clips'
    // frame scripts are queued: a jump then runs every one that waits.
    bool scriptsQueued { false };
    // The clips whose scripts this frame runs, in order (down the display
    // tree, then those that got scripts since), and the next to run.
    std::vector<DisplayNode*> scriptQueue;
    std::size_t scriptQueueNext { 0 };
    bool scriptQueueBuilt { false };
    bool closing { false };
    // Dispatchers that listen for the frame's events (enterFrame,
    // exitFrame, frameConstructed), in the order they began to.
    std::vector<DispatcherObject*> frameListeners;
    std::vector<TimerObject*> timers;
    // The LoaderInfos of loads with a step still to come.
    std::vector<Object*> pendingLoads;
    // The main timeline's LoaderInfo has said init and complete (on the
    // frame after the first).
    bool rootLoadTold { false };
    // The object under the mouse and the one the button went down on.
    std::uint64_t hovered { 0 };
    std::vector<DisplayNode*> hoverChain;
    DisplayNode* pressed { nullptr };
    DisplayNode* focus { nullptr };
    // The LoaderInfo of the main timeline and of the stage, once asked for.
    Object* rootLoaderInfo { nullptr };
    Object* stageLoaderInfo { nullptr };
    // Fonts that Font.registerFont added, by their characters.
    std::vector<std::uint16_t> registeredFonts;
    // What flash.ui.Mouse was told.
    bool mouseHidden { false };
    String* mouseCursor { nullptr };
    // SoundMixer's transform and buffer time (milliseconds).
    SoundTransformValues mixerTransform;
    std::int32_t mixerBufferTime { 0 };
    // Stage settings that scripts changed.
    std::optional<double> frameRate;
    std::optional<std::uint32_t> stageColor;
    bool stageFocusRect { true };
    // SharedObject.getLocal answers the same object for the same name.
    std::unordered_map<std::string, Object*> sharedObjects;

    ClassObject* eventClass { nullptr };
    ClassObject* mouseEventClass { nullptr };
    ClassObject* keyboardEventClass { nullptr };
    ClassObject* timerEventClass { nullptr };
    ClassObject* displayObjectClass { nullptr };
    ClassObject* interactiveClass { nullptr };
    ClassObject* containerClass { nullptr };
    ClassObject* spriteClass { nullptr };
    ClassObject* movieClipClass { nullptr };
    ClassObject* shapeClass { nullptr };
    ClassObject* simpleButtonClass { nullptr };
    ClassObject* textFieldClass { nullptr };
    ClassObject* morphShapeClass { nullptr };
    ClassObject* staticTextClass { nullptr };
    ClassObject* stageClass { nullptr };
    ClassObject* graphicsClass { nullptr };
    ClassObject* videoClass { nullptr };

    void mark();
};

DisplayState& displayState(Vm&);

// ---- Events (EventDispatcher.cpp)
// Runs the listeners along the display list (capture, target, bubble) or
// on the dispatcher alone; true unless a listener prevented the default.
bool dispatchEvent(Vm&, DispatcherObject* target, EventObject* event);
EventObject* newEvent(Vm&, ClassObject*, const std::string& type, bool bubbles, bool cancelable = false);
bool hasListener(DispatcherObject*, const String* type);
// `v` as an event, or TypeError naming `className`.
EventObject* asEvent(Vm&, const Value& v, const char* className);
// "[Class type="t" bubbles=b cancelable=c eventPhase=p" + extra + "]".
std::string describeEvent(const EventObject*, const std::string& className, const std::string& extra);
// Type, bubbles and cancelable from a constructor's first arguments.
void initEvent(Vm&, EventObject*, Args, bool bubblesByDefault);
// A quoted text for toString, or null.
std::string quotedOrNull(Vm&, const Value&);

// ---- The tree (DisplayTree.cpp)
// The wrapper of an entry of `parent`'s list, made when first asked for.
DisplayNode* wrapEntry(Vm&, DisplayNode* parent, DisplayObject&);
// Children in list order.
std::vector<DisplayObject*> childEntries(DisplayNode* container);
// Takes `child` off its parent's list; its entry goes with it.
void detachNode(Vm&, DisplayNode* child);
// Puts `child` at `index` of `container`'s children (at the end for
// index == numChildren).
void attachNode(Vm&, DisplayNode* container, DisplayNode* child, std::size_t index);
// A fresh entry with a timeline of its own, for new Sprites and Shapes:
// the frames of `symbol` when the class is linked to one, else empty.
void giveOwnTimeline(Vm&, DisplayNode*, const Timeline* symbol = nullptr);
// The library character that a class (or its nearest linked base) stands
// for; null when none, or when that link names the main timeline (0).
const Character* linkedSymbol(Vm&, ClassObject*);
// The frames of the library symbol that a class (or its nearest linked
// base) stands for; null when none.
const Timeline* symbolTimeline(Vm&, ClassObject*);
// Whether a timeline's entry is a button (DefineButton, DefineButton2).
bool isButtonEntry(Vm&, const DisplayObject&);
// Gives what a container's timeline has placed the objects scripts see:
// linked symbols are constructed as their classes and named children
// become their parent's properties. Each object is made once; clips are
// visited down the tree for what their own timelines placed.
void constructTimelineChildren(Vm&, DisplayNode* container, unsigned nesting = 0);
// Sprite's and MovieClip's constructor: the children come to life.
Value constructContainer(Vm&, Value self, Args);
// Objects the timelines have taken off since the last look hear "removed"
// (and "removedFromStage"), then have no parent.
void announceRemovals(Vm&);
// The matrix from the node's coordinates to the stage's (twips).
Matrix nodeToStage(DisplayNode*);
DisplayNode* asNode(Vm&, const Value&, const char* method);
// DisplayObject, InteractiveObject and DisplayObjectContainer are made
// only as one of the player's concrete subclasses: ArgumentError 2012,
// naming the class being made, before any constructor runs.
void refuseAbstract(Vm&, ClassObject*);
Value nodeValue(DisplayNode* n);

// ---- The frame and input (DisplayTree.cpp, Timer.cpp)
void runTimers(Vm&);
// Runs the frame script of a clip's current frame, once per frame entered.
void runFrameScript(Vm&, DisplayNode*);
// Moves a clip's playhead to `frame` (0-based) now: what the frame places is
// constructed, then frameConstructed, the scripts that wait and exitFrame.
enum class GotoTiming : std::uint8_t { Now, AfterOwnScript };
// Jumps behave one way in SWF 9 movies and another from SWF 10 on.
enum class SwfGeneration : std::uint8_t { Swf9, Swf10On };
void runGoto(Vm&, DisplayNode*, std::size_t frame, bool play, GotoTiming);
// Every clip whose frame script waits runs it: down the display tree, then
// the clips off it.
void runWaitingFrameScripts(Vm&);
// A clip that got frame scripts joins the end of the frame's queue.
void queueFrameScripts(Vm&, DisplayNode*);
// announceRemovals() for what the timelines' move removed: clips report
// the frame before the move.
void announceTimelineRemovals(Vm&);
// One of the frame's events (enterFrame, frameConstructed, exitFrame) to
// every dispatcher that listens for it.
void broadcastFrameEvent(Vm&, const char* type);
bool isOnStage(DisplayNode*);

// ---- Installers, one per class
void installEventDispatcherClass(Vm&);
void installEventClass(Vm&);
void installMouseEventClass(Vm&);
void installKeyboardEventClass(Vm&);
void installTimerEventClass(Vm&);
void installFocusEventClass(Vm&);
void installTextEventClass(Vm&);
void installErrorEventClasses(Vm&);
void installProgressEventClass(Vm&);
void installFullScreenEventClass(Vm&);
void installTimerClass(Vm&);
void installDisplayObjectClass(Vm&);
void installInteractiveObjectClass(Vm&);
void installDisplayObjectContainerClass(Vm&);
void installSpriteClass(Vm&);
void installMovieClipClass(Vm&);
void installShapeClass(Vm&);
void installSimpleButtonClass(Vm&);
void installMorphShapeClass(Vm&);
void installTextFieldClass(Vm&);
void installStaticTextClass(Vm&);
void installStageClass(Vm&);
void installGraphicsClass(Vm&);
void installSharedObjectClass(Vm&);
void installLoaderInfoClass(Vm&);
void installKeyboardClass(Vm&);
void installSystemClass(Vm&);
void installVideoClass(Vm&);
void installCapabilitiesClass(Vm&);
void installMouseClass(Vm&);
void installBlendModeClass(Vm&);
// DisplayObject.blendMode's names (BlendModeClass.cpp).
const char* blendModeName(BlendMode);
std::optional<BlendMode> blendModeFromName(std::string_view);
// Sprite's and SimpleButton's soundTransform (SpriteClass.cpp).
Value getSoundTransform(Vm&, Value, Args);
Value setSoundTransform(Vm&, Value, Args);
// DisplayObject.loaderInfo: the main timeline's and the stage's, else null.
Value loaderInfoOf(Vm&, DisplayNode*);

}
