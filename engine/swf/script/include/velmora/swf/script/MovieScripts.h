#pragma once
// Runs a movie's frame actions on its timelines. The timelines report the
// frames they enter; after each step of the player (start, tick, goto)
// runPending() runs the queued actions: each frame's DoInitAction once, then
// its DoAction tags in file order, a parent's before its children's. Gotos
// that the actions make queue the frames they enter, which run in turn.

#include <velmora/swf/FrameScripts.h>
#include <velmora/swf/TimelineInstance.h>
#include <velmora/swf/input/InputDispatcher.h>
#include <velmora/swf/input/InputScripts.h>
#include <velmora/swf/script/InputHost.h>
#include <velmora/swf/script/Interpreter.h>
#include <velmora/swf/script/LocalFiles.h>
#include <velmora/swf/script/ScriptHost.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora::swf::script {

class MovieScripts final
    : public FrameScripts
    , public input::InputScripts
    , private ScriptHost
    , private InputHost {
public:
    MovieScripts(PlaybackContext&, ScriptLimits = {});
    ~MovieScripts() override;

    // The root timeline; null while it is being replaced or destroyed.
    void setRoot(TimelineInstance*);
    // Before a frame tick: the clips on stage now get their enterFrame
    // events (onClipEvent(enterFrame), onEnterFrame) when runPending()
    // follows, before the frame actions of the tick.
    void beginTick();
    void runPending() override;
    // The player's input; null for none.
    void setInput(input::InputDispatcher* input) { m_input = input; }

    Interpreter& interpreter() { return *m_interpreter; }
    // The movie's file: loads read beside it, shared objects are its own.
    void setMoviePath(const std::string& path) { m_files = LocalFiles(path); }
    // The files the movie may read (its folder and below), for the
    // ActionScript 3 loaders as well.
    const LocalFiles& localFiles() const { return m_files; }
    // Where shared objects of every movie are kept (one folder per movie
    // below it); empty: they live as long as the movie.
    void setSharedObjectRoot(const std::string& root) { m_sharedObjectRoot = root; }
    // The folder of this movie's shared object files (empty: none are kept).
    std::string sharedObjectDirectory() { return sharedObjectFolder(); }
    // The movie is closing: shared objects are written.
    void movieClosing() { m_interpreter->movieClosing(); }
    double clockMs() override { return m_clockMs; }
    const Interpreter& interpreter() const { return *m_interpreter; }
    // Runs that hit a limit since the movie started.
    std::size_t abandonedRuns() const { return m_abandoned; }

    void frameEntered(TimelineInstance&, std::size_t frame) override;

    // Text fields and the user (the host's input reaches fields through
    // these). After the user changed a field's text: its variable follows
    // and onChanged runs. A field losing or gaining the focus shows it.
    void fieldEdited(text::EditField&);
    void fieldFocusChanged(text::EditField* lost, text::EditField* gained);
    // A click on a field's link: "asfunction:name,argument" calls a function
    // as seen from the field's clip; other addresses go to getURL.
    void followLink(text::EditField*, const std::string& url, const std::string& target);
    // Every text field on stage, parents first, with the clip holding it.
    std::vector<std::pair<TimelineInstance*, DisplayObject*>> textFields();
    // Brings bound variables and their fields together (done after every
    // step; a host that changes fields between steps may call it).
    void syncFields();
    void timelineDestroyed(TimelineInstance&) override;
    bool holdForUnload(TimelineInstance&) override;
    bool hasUnloadHandler(TimelineInstance&) override;

    // InputScripts
    bool clipIsButton(TimelineInstance&) override;
    TimelineInstance* hitArea(TimelineInstance&) override;
    bool isEnabled(TimelineInstance&) override;
    bool usesHandCursor(TimelineInstance&) override;
    std::optional<std::int32_t> tabIndex(TimelineInstance&) override;
    std::optional<bool> tabEnabled(const DisplayObject&) override;
    bool tabChildren(TimelineInstance&) override;
    std::optional<bool> trackAsMenu(TimelineInstance&) override;
    void pointerTransition(TimelineInstance& parent, TimelineInstance& object, input::PointerTransition) override;
    void buttonKeyPress(TimelineInstance& parent, TimelineInstance& button, unsigned conditionKey) override;
    void mouseBroadcast(input::MouseBroadcast, int wheelDelta) override;
    void keyBroadcast(input::KeyBroadcast, const input::KeyEvent&) override;
    void focusChanged(const input::FocusHolder& from, const input::FocusHolder& to) override;

private:
    // A frame's action block, or (block null) a clip event.
    struct Pending {
        TimelineInstance* timeline;
        const ActionBlock* block;
        std::uint32_t event { 0 };
    };
    struct ClipAction {
        std::uint32_t events { 0 };
        Code code;
        std::uint8_t keyCode { 0 }; // KeyPress only
    };
    // A handler that input set off: code run on a timeline, or a method
    // called on a clip (timeline) or another object (a listener).
    struct InputRun {
        TimelineInstance* timeline { nullptr };
        Code code;
        Object* self { nullptr };
        std::string method;
        ValueList args;
    };

    // ScriptHost
    Clip* rootClip() override;
    Clip* parentOf(Clip*) override;
    Clip* childByName(Clip*, std::string_view, bool caseSensitive) override;
    void play(Clip*) override;
    void stop(Clip*) override;
    void gotoFrame(Clip*, std::size_t, GotoPlay) override;
    bool gotoLabel(Clip*, const std::string&, GotoPlay) override;
    std::size_t currentFrame(Clip*) override;
    std::size_t totalFrames(Clip*) override;
    double getProperty(Clip*, ClipProperty) override;
    void setProperty(Clip*, ClipProperty, double) override;
    std::optional<bool> clipFocusRect(Clip*) override;
    void setClipFocusRect(Clip*, std::optional<bool>) override;
    std::string name(Clip*) override;
    bool isButton(Clip*) override;
    void setName(Clip*, const std::string&) override;
    void trace(const std::string&) override;
    void getURL(const std::string&, const std::string&, const std::string&) override;
    void startSound(const std::string& name, double secondOffset, int loops) override;
    void stopSounds(const std::string& name) override;
    FieldRef fieldByName(Clip*, std::string_view, bool caseSensitive) override;
    FieldRef createTextField(Clip*, const std::string& name, std::int32_t depth, const Rect& bounds) override;
    void removeTextField(text::EditField*) override;
    Clip* fieldParent(text::EditField*) override;
    double getFieldProperty(text::EditField*, ClipProperty) override;
    void setFieldProperty(text::EditField*, ClipProperty, double) override;
    std::string fieldName(text::EditField*) override;
    void setFieldName(text::EditField*, const std::string&) override;
    std::int32_t fieldDepth(text::EditField*) override;
    void fieldTextChanged(text::EditField*) override;
    LoadedFile loadFile(const std::string& url) override;
    void fsCommand(const std::string& command, const std::string& args) override;
    std::string sharedObjectFolder() override;
    ColorTransform colorTransform(Clip*) override;
    void setColorTransform(Clip*, const ColorTransform&) override;
    Matrix clipMatrix(Clip*) override;
    void setClipMatrix(Clip*, const Matrix&) override;
    StageInfo stage() override;
    Clip* attachClip(Clip* parent, const std::string& linkage, const std::string& name, std::int32_t depth) override;
    Clip* createEmptyClip(Clip* parent, const std::string& name, std::int32_t depth) override;
    Clip* duplicateClip(Clip*, const std::string& name, std::int32_t depth) override;
    void removeClip(Clip*) override;
    void unloadClip(Clip*) override;
    std::optional<std::int32_t> depthOf(Clip*) override;
    bool swapDepths(Clip*, std::int32_t depth) override;
    std::int32_t nextHighestDepth(Clip*) override;
    Clip* clipAtDepth(Clip*, std::int32_t depth) override;
    bool occupied(Clip*, std::int32_t depth) override;
    std::string linkageOf(Clip*) override;
    Matrix toStage(Clip*) override;
    std::optional<Rect> localBounds(Clip*) override;
    DisplayObject* placement(Clip*) override;
    Drawing* drawing(Clip*) override;
    void setMask(Clip*, Clip* mask) override;
    InputHost* input() override { return m_input ? this : nullptr; }

    // InputHost
    bool isKeyDown(unsigned code) override;
    bool isKeyToggled(unsigned code) override;
    unsigned lastKeyCode() override;
    unsigned lastKeyCharacter() override;
    void setMouseHidden(bool) override;
    double mouseX(Clip*) override;
    double mouseY(Clip*) override;
    void startDrag(Clip*, bool lockCentre, std::optional<DragBounds>) override;
    void stopDrag() override;
    Clip* dropTarget(Clip* dragged) override;
    bool hitTestPoint(Clip*, double x, double y, HitShape) override;
    bool hitTestClip(Clip*, Clip*) override;
    Clip* focusedClip() override;
    bool setFocus(Clip*) override;
    FieldRef focusedField() override;
    bool setFieldFocus(const FieldRef&) override;
    bool focusRectEnabled() override;
    void setFocusRectEnabled(bool) override;

    TimelineInstance* live(Clip*);
    // The display object of a field and the timeline holding it.
    std::pair<TimelineInstance*, DisplayObject*> placeOf(text::EditField*);
    void syncField(TimelineInstance*, text::EditField&, bool fieldWins);
    // A clip that a script just placed: its caller constructs it now, so the
    // construction queued by the placement goes. Null when nothing was placed.
    Clip* takePlacedClip(DisplayObject* placed);
    DisplayObject* objectOf(TimelineInstance*);
    // objectOf, or for the root what scripts set on it.
    DisplayObject* placementOf(TimelineInstance*);
    void rebuildTree();
    const Code& codeOf(const ActionBlock&);
    const std::vector<ClipAction>& clipActionsOf(TimelineInstance*);
    const PlaceObject* placeOf(TimelineInstance*);
    bool hasClipEvent(TimelineInstance*, std::uint32_t event);
    const Sprite* exported(const std::string& linkage);
    void runEvent(TimelineInstance*, std::uint32_t event);
    void countRun(RunStatus);
    void runInput();
    std::vector<TimelineInstance*> clipsInOrder();
    std::vector<TimelineInstance*> clipsNewestFirst();
    Object* global(const char* name);
    void queueClipEvent(TimelineInstance*, std::uint32_t event, const char* method, ValueList args = {});
    void queueListeners(const char* broadcaster, const char* method, ValueList args = {});
    std::optional<input::HitPoint> mouseIn(Clip*);

    PlaybackContext& m_context;
    std::unique_ptr<Interpreter> m_interpreter;
    TimelineInstance* m_root { nullptr };
    std::vector<Pending> m_queue;
    std::vector<Pending> m_batch;
    std::vector<InputRun> m_inputRuns;
    input::InputDispatcher* m_input { nullptr };
    std::unordered_set<const ActionBlock*> m_initDone;
    std::unordered_map<const ActionBlock*, Code> m_code;
    std::unordered_map<const PlaceObject*, std::vector<ClipAction>> m_clipActions;
    // Timelines that have had their load event.
    std::unordered_set<TimelineInstance*> m_loaded;
    std::vector<TimelineInstance*> m_enterFrame;
    // Parent of every live sprite timeline, rebuilt after the tree changes.
    std::unordered_map<TimelineInstance*, TimelineInstance*> m_parents;
    // The depth each sprite timeline had when the tree was last rebuilt: a
    // first guess for finding its object in the parent's list.
    std::unordered_map<TimelineInstance*, ListDepth> m_depthHints;
    // Per frame of a timeline, the last PlaceObject of each (depth,
    // character), so that finding a clip's placement does not read the
    // whole frame again. Keyed by the frame's tag list.
    std::unordered_map<const void*, std::map<std::pair<ListDepth, CharacterId>, std::size_t>> m_placeIndex;
    // Holder of every text field on stage, rebuilt with the tree.
    std::unordered_map<text::EditField*, TimelineInstance*> m_fieldParents;
    // Where each bound field and its variable last agreed.
    struct Binding {
        std::string variable;
        std::uint64_t textRevision { 0 };
        std::string value; // the variable's text then
    };
    std::unordered_map<text::EditField*, Binding> m_bindings;
    bool m_treeDirty { true };
    // Copies keep the clip events of the placement they were copied from.
    std::unordered_map<TimelineInstance*, const PlaceObject*> m_copiedPlace;
    // The furthest frame the root has entered (linkage names become known
    // as their ExportAssets tag is passed).
    std::size_t m_rootReached { 0 };
    // The root has no place in a parent's list; what scripts set on its
    // position, scale, rotation, alpha and visibility is kept here.
    DisplayObject m_rootPlacement;
    std::size_t m_abandoned { 0 };
    std::size_t m_runsThisStep { 0 };
    LocalFiles m_files;
    std::string m_sharedObjectRoot;
    double m_clockMs { 0 };
    bool m_ticked { false };
};

}
