#pragma once
// The AVM1 interpreter: runs DoAction-style action bytes (SWF 3 to 7) on the
// movie clips of a ScriptHost.
//
// A hostile movie cannot hang or exhaust the player: every run has a budget
// of actions, a bound on call depth, on nested blocks, on the native stack it
// uses, on its operand stack, live objects and string length, and the heap
// has a byte budget. A run that passes one (or whose allocation fails) is
// abandoned, as the player's script timeout would, and the movie plays on.

#include <velmora/swf/script/Memory.h>
#include <velmora/swf/script/Object.h>
#include <velmora/swf/script/ScriptHost.h>
#include <velmora/swf/script/Value.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::swf {
class LegacyText;
}
namespace velmora::swf::text {
class EditField;
}

namespace velmora::swf::script {

struct ScriptLimits {
    std::size_t maxActionsPerRun { 1'000'000 };
    // Calls nest at most this deep: the player's recursion limit, which a
    // movie's ScriptLimits tag may change.
    unsigned maxCallDepth { 256 };
    // Try, catch, finally and with bodies run nested inside their action
    // list; all the blocks open in a run, across its calls, stay under this.
    unsigned maxBlockNesting { 1024 };
    // Live bytes of the script heap: objects with their properties and
    // elements, strings, argument lists and the operand stack.
    std::size_t maxHeapBytes { 256u << 20 };
    std::size_t maxStack { 100'000 };
    std::size_t maxObjects { 500'000 };
    std::size_t maxStringLength { 4u << 20 };
    std::size_t maxArrayLength { 1u << 22 };
    // One player step (a tick, a goto) runs many blocks: frames whose actions
    // keep jumping to each other queue more and more of them. All the runs of
    // a step share this many actions, and a step makes at most this many runs.
    std::size_t maxActionsPerStep { 4'000'000 };
    std::size_t maxRunsPerStep { 10'000 };
};

enum class RunStatus : std::uint8_t { Completed, Abandoned };

struct Services;

class Interpreter {
public:
    Interpreter(ScriptHost&, std::uint8_t swfVersion, ScriptLimits = {});
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs a whole action block with `target` as this and the timeline.
    RunStatus run(const Code&, Clip* target);
    // Calls the clip's method `name` (onEnterFrame, onLoad) if it has one.
    RunStatus callClipMethod(Clip*, const std::string& name);
    // True when the clip has a function `name`, its own or inherited (no
    // script runs to find out).
    bool hasMethod(Clip*, const std::string& name);
    // Gives a new clip the class that Object.registerClass named for its
    // linkage name, and runs that class's constructor on it.
    RunStatus constructClip(Clip*, const std::string& linkage);
    // The same inside a run (attachMovie): `init`'s properties are copied
    // onto the clip first.
    void initializeClip(Clip*, const std::string& linkage, const Value& init);
    // Object.registerClass: linkage names and their constructors.
    Object* classRegistry() { return m_classRegistry; }
    // Calls `self`'s method `name` with `args` if it has one (listeners).
    RunStatus callMethod(Object* self, const std::string& name, ValueList args = {});
    // Starts a step's shared allowance of actions; until the first call
    // only the per-run budget applies.
    void beginStep(std::size_t actions) { m_stepActionsLeft = actions; }
    // Why the last abandoned run was abandoned.
    const std::string& abandonReason() const { return m_abandonReason; }

    // Between player steps: runs the intervals and timeouts that are due by
    // the host's clock and hands finished loads to their objects.
    void runScheduled();
    // The movie is closing: shared objects are written to disk.
    void movieClosing();
    // Runs `body` as one run of its own (a native callback from the host).
    RunStatus runGuarded(const std::function<void()>& body);
    Services& services() { return *m_services; }
    // The host's CallFunction: runs the function that the movie registered
    // under `name` with ExternalInterface.addCallback. False when there is none.
    bool callExternal(const std::string& name, std::vector<Value> args, Value& result);
    // True while the host tells that a user's click or key is being handled.
    bool userGesture() const { return m_userGesture; }
    // True while the player looks up an event handler (see handlerOf).
    bool findingHandler() const { return m_findingHandler; }
    void setUserGesture(bool on) { m_userGesture = on; }

    // The host is about to destroy this clip.
    void clipRemoved(Clip*);
    // Frees unreachable objects; only between runs.
    void collectGarbage();
    std::size_t liveObjects() const { return m_heap.size(); }
    std::size_t heapBytes() const { return m_meter->live(); }

    // For the built-in objects.
    std::uint8_t version() const { return m_version; }
    ScriptHost& host() { return m_host; }
    Heap& heap() { return m_heap; }
    const ScriptLimits& limits() const { return m_limits; }
    Object* newObject();
    Object* newArray(ValueList elements = {});
    Object* newFunction(NativeFunction, Object* withPrototype = nullptr);
    Object* clipObject(Clip*);
    // The one object of a text field (null for null).
    Object* fieldObject(const FieldRef&);
    // A variable by path ("name", "clip.name", "/clip:name") as a frame
    // action of `target` would see it, for text fields bound to variables.
    // Safe inside and outside runs.
    Value readVariable(Clip* target, const std::string& path);
    void writeVariable(Clip* target, const std::string& path, Value);
    // Calls a method of an object if it has one (onChanged, onSetFocus...),
    // inside or outside a run.
    void callMethodNow(Object* self, const std::string& name, ValueList args = {});
    Object* global() { return m_global; }
    Object* objectPrototype() { return m_objectProto; }
    Object* functionPrototype() { return m_functionProto; }
    Object* arrayPrototype() { return m_arrayProto; }
    Object* stringPrototype() { return m_stringProto; }
    Object* numberPrototype() { return m_numberProto; }
    Object* booleanPrototype() { return m_booleanProto; }
    Object* clipPrototype() { return m_clipProto; }
    Object* textFieldPrototype() { return m_textFieldProto; }
    void setTextFieldPrototype(Object* p) { m_textFieldProto = p; }
    void setObjectToString(Object* f) { m_objectToString = f; }

    double toNumber(const Value&);
    std::string toString(const Value&);
    bool toBoolean(const Value&);
    Value toPrimitive(const Value&);
    Object* toObject(const Value&);
    std::string typeOf(const Value&);
    bool looseEquals(const Value&, const Value&);
    bool strictEquals(const Value&, const Value&);

    Value getMember(const Value& object, const std::string& name);
    void setMember(const Value& object, const std::string& name, Value);
    Value call(const Value& function, Object* self, ValueList args);
    // A method call: `home` is the object on whose prototype chain the
    // method was found, the start of what "super" means inside it.
    Value callMethodFrom(const Value& function, Object* self, Object* home, ValueList args);
    Value construct(const Value& function, ValueList args);
    // The clip's dot path ("_level0.a.b") and slash path ("/a/b").
    std::string targetPath(Clip*);
    std::string slashPath(Clip*);
    Clip* resolveTarget(const std::string& path, Clip* base);
    // What _root names from inside this clip.
    Clip* rootFor(Clip*);
    // The clip that a gone clip's path names now, if any.
    Clip* reresolve(Object* deadClip);
    // An event handler as the player looks it up: no __resolve.
    Value handlerOf(Object* self, const std::string& name);
    // Counts against the per-run action budget (for loops in built-ins).
    void charge(std::size_t actions);
    // Throws the abandon signal when a string would pass the length limit.
    void checkString(std::size_t length);
    // True inside a native function that `new` called (until it calls out).
    bool constructing() const { return m_constructing; }
    // Raises an ActionScript exception (Throw).
    [[noreturn]] void throwValue(Value);

    struct Activation;

private:
    void installBuiltins();
    std::size_t execute(Activation&, std::size_t pc, std::size_t end);
    // Runs a try, catch, finally or with body, counting it against the
    // nesting bound.
    std::size_t executeBlock(Activation&, std::size_t pc, std::size_t end);
    // Abandons the run when the native stack is nearly used up, whatever
    // the counts say (frames are larger in some builds).
    void checkNativeStack();
    Value callScript(Object* function, Object* self, ValueList& args, Object* home);
    // The super object of a function's activation.
    Object* superFor(Activation&);
    // `holder`, when given, learns the scope object the name was found on.
    Value getVariable(Activation&, const std::string& name, Object** holder = nullptr);
    void setVariable(Activation&, const std::string& name, Value);
    bool lookupScope(Activation&, const std::string& name, Value& out, Object** holder = nullptr);
    Clip* propertyTarget(Activation&, std::string path);
    // The object of an enclosing with block that holds `name`, if one does.
    Object* withHolder(Activation&, const std::string& name);
    Value getClipMember(Object* clipObject, const std::string& name, bool& found);
    Value getFieldMember(Object* fieldObject, const std::string& name, bool& found);
    bool setFieldMember(Object* fieldObject, const std::string& name, const Value&);
    bool setClipMember(Object* clipObject, const std::string& name, const Value&);
    Value getProperty(Clip*, std::size_t index);
    void setProperty(Clip*, std::size_t index, const Value&);
    void gotoFrameValue(Activation&, const Value& frame, GotoPlay, std::size_t bias);
    void push(Activation&, Value);
    Value pop(Activation&);
    void abandon(const std::string& reason);
    template<typename Body>
    RunStatus guarded(Body&&);
    template<typename Body>
    void withinRun(Body&&);

    ScriptHost& m_host;
    std::uint8_t m_version;
    ScriptLimits m_limits;
    std::shared_ptr<MemoryMeter> m_meter;
    Heap m_heap;
    Object* m_global { nullptr };
    Object* m_objectProto { nullptr };
    Object* m_functionProto { nullptr };
    Object* m_arrayProto { nullptr };
    Object* m_stringProto { nullptr };
    Object* m_numberProto { nullptr };
    Object* m_booleanProto { nullptr };
    Object* m_clipProto { nullptr };
    Object* m_textFieldProto { nullptr };
    Object* m_objectToString { nullptr };
    Object* m_classRegistry { nullptr };
    std::unordered_map<Clip*, Object*> m_clips;
    std::unordered_map<text::EditField*, Object*> m_fields;
    ValueList m_stack;
    // Objects that native code holds while it runs; marked as roots.
    std::vector<Activation*> m_activations;
    std::size_t m_actionsLeft { 0 };
    std::size_t m_stepActionsLeft { SIZE_MAX };
    std::size_t m_lastLive { 0 };
    std::size_t m_lastBytes { 0 };
    unsigned m_depth { 0 };
    unsigned m_blockDepth { 0 };
    std::uintptr_t m_stackFloor { 0 };
    bool m_running { false };
    bool m_pendingConstruct { false };
    Object* m_pendingHome { nullptr };
    bool m_constructing { false };
    std::string m_abandonReason;
    // SWF 5 and earlier: strings in the code come in the player's code page.
    std::unique_ptr<LegacyText> m_legacyText;
    std::unique_ptr<Services> m_services;
    bool m_userGesture { false };
    bool m_findingHandler { false };
};

// Installs Object, Array, String, Math, Number, Boolean, Function and the
// MovieClip methods on the interpreter's global object.
void installBuiltins(Interpreter&);

}
