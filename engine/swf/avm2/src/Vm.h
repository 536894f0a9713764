#pragma once
// The virtual machine's inside: the heap, interned names and namespaces,
// loaded ABC units, the property protocol (get, set, call, delete on any
// value), the error classes, and the interpreter's entry points.

#include "Object.h"

#include <velmora/swf/avm2/Runtime.h>

#include <chrono>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace velmora::swf::avm2 {

// "12" as an array index; not "012", "-1" or "4294967295".
bool parseArrayIndex(const String*, std::uint32_t& out);

// A script error in flight: caught by the interpreter's handlers.
struct Thrown {
    Value value;
};
// Stops every script of the run (time limit): no handler catches it.
struct Abort {
    std::string message;
};

// A resolved multiname.
struct Name {
    String* name { nullptr }; // null: any name
    Ns* ns { nullptr };       // one namespace, or
    const std::vector<Ns*>* set { nullptr };
    bool attribute { false };
    // A run-time name that is an array index (for Array and Vector).
    bool isIndex { false };
    std::uint32_t index { 0 };
    // A run-time name that was an object (a Dictionary key, a QName).
    Object* key { nullptr };

    bool matchesPublic() const;
    template<typename F>
    void forEachNs(F f) const
    {
        if (ns)
            f(ns);
        else if (set)
            for (Ns* n : *set)
                f(n);
    }
};

struct DisplayState;

// XML's parsing and printing settings (XML.ignoreComments, ...).
struct XmlSettings {
    bool ignoreComments { true };
    bool ignoreProcessingInstructions { true };
    bool ignoreWhitespace { true };
    bool prettyPrinting { true };
    std::int32_t prettyIndent { 2 };
};
struct ByteArrayObject;

struct ScriptState {
    std::uint32_t index { 0 };
    Object* global { nullptr };
    enum class Stage : std::uint8_t { Waiting, Running, Done } stage { Stage::Waiting };
};

// One loaded ABC file and what the VM made of its pools.
struct AbcUnit {
    AbcFile file;
    std::vector<String*> strings;
    std::vector<Ns*> namespaces;
    std::vector<std::vector<Ns*>> nsSets;
    std::vector<Method*> methods;
    std::vector<ClassObject*> classes;
    std::vector<ScriptState> scripts;
    // Cached type for coercions by multiname index.
    std::unordered_map<std::uint32_t, ClassObject*> typeCache;
};

enum class ErrorType : std::uint8_t { Error, TypeError, ReferenceError, RangeError, ArgumentError, VerifyError,
    SyntaxError, EvalError, URIError, SecurityError, DefinitionError, UninitializedError };

class Vm {
public:
    Vm(Avm2Host&, const Avm2Limits&);
    ~Vm();

    Avm2Host& host() { return m_host; }

    // ---- Heap
    template<typename T>
    T* allocate()
    {
        T* cell = new T();
        registerCell(cell, sizeof(T));
        return cell;
    }
    void registerCell(Cell*, std::size_t bytes);
    void charge(std::size_t bytes);
    void mark(Cell*);
    void mark(const Value& v)
    {
        if (v.tag == Tag::Object)
            mark(reinterpret_cast<Cell*>(v.o));
        else if (v.tag == Tag::String)
            mark(reinterpret_cast<Cell*>(v.s));
    }
    void collect();
    std::size_t heapBytes() const { return m_heapBytes; }
    std::size_t liveCells() const { return m_cells.size(); }

    // ---- Strings and names
    String* newString(std::string text);
    String* intern(std::string_view text);
    Value str(std::string_view text) { return Value::string(intern(text)); }
    Ns* namespaceOf(NamespaceKind, String* uri);
    Ns* newPrivateNs(String* uri);
    Ns* publicNs() const { return m_publicNs; }
    Ns* as3Ns() const { return m_as3Ns; }
    bool isPublicLike(const Ns* ns) const { return ns == m_publicNs || ns == m_as3Ns; }
    Name publicName(std::string_view name) { return Name { intern(name), m_publicNs, nullptr, false, false, 0 }; }

    // ---- Conversions (ECMAScript with ActionScript's differences)
    double toNumber(const Value&);
    std::int32_t toInt32(const Value&);
    std::uint32_t toUint32(const Value&);
    bool toBoolean(const Value&);
    String* toString(const Value&);
    std::string toStdString(const Value& v) { return toString(v)->utf8; }
    Value toPrimitive(const Value&, bool preferString);
    Object* toObject(const Value&); // TypeError for null and undefined
    std::string typeOf(const Value&);
    static std::string formatNumber(double);
    static std::string formatNumberRadix(double, int radix);
    bool strictEquals(const Value&, const Value&);
    bool looseEquals(const Value&, const Value&);
    // a < b: true, false, or undefined (NaN) as nullopt.
    std::optional<bool> lessThan(const Value& a, const Value& b);
    Value add(const Value&, const Value&);

    // ---- Objects and properties
    Object* newObject();
    ArrayObject* newArray();
    FunctionObject* newFunction(Method*, Scope*);
    Method* newNativeMethod(const std::string& name, NativeFn, std::uint32_t length);
    FunctionObject* nativeFunction(const std::string& name, NativeFn, std::uint32_t length);
    Traits* traitsOf(const Value&);
    Object* protoOf(const Value&);
    ClassObject* classOf(const Value&);

    Value getProperty(const Value& obj, const Name&);
    void setProperty(const Value& obj, const Name&, const Value&, bool init = false);
    bool deleteProperty(const Value& obj, const Name&);
    bool hasProperty(const Value& obj, const Name&);
    // Own or inherited dynamic property, or a trait.
    bool hasOwnProperty(Object*, const Name&);
    Value callProperty(const Value& obj, const Name&, Args, bool lex = false);
    Value call(const Value& fn, const Value& self, Args);
    Value construct(const Value& ctor, Args);
    Value constructClass(ClassObject*, Args);
    Value invoke(Method*, Scope*, const Value& self, Args, Object* callee = nullptr);
    const Binding* findTrait(Traits*, const Name&, Ns** foundNs = nullptr);
    Value getSlot(Object*, std::uint32_t slot);
    void setSlot(Object*, std::uint32_t slot, const Value&);
    bool isInstanceOf(const Value&, ClassObject*);
    bool instanceOfProto(const Value&, const Value& ctor);
    Value coerceTo(const Value&, ClassObject*);
    ClassObject* resolveType(AbcUnit&, std::uint32_t multiname);
    Value coerceToMultiname(const Value&, AbcUnit&, std::uint32_t multiname);
    // Objects whose properties are not only traits and a dynamic table
    // (ByteArray indexes, Dictionary keys, XML, Proxy): nullopt where the
    // ordinary lookup applies (SpecialProperties.cpp).
    std::optional<Value> getSpecialProperty(Object*, const Name&);
    bool setSpecialProperty(Object*, const Name&, const Value&);
    std::optional<bool> deleteSpecialProperty(Object*, const Name&);
    std::optional<bool> hasSpecialProperty(Object*, const Name&);
    // A name that is a QName object: its URI and local name.
    void qualifyByQName(Name&, Object* qname);
    // for-in: the next index after `index` that has a property (0: done).
    std::uint32_t nextIndex(const Value& obj, std::uint32_t index);
    Value nameAt(const Value& obj, std::uint32_t index);
    Value valueAt(const Value& obj, std::uint32_t index);

    // ---- Classes and the domain
    ClassObject* defineNativeClass(const std::string& package, const std::string& name, ClassObject* base,
        NativeFactory = nullptr, NativeCall = nullptr, bool sealed = false);
    void defineGlobal(const std::string& package, const std::string& name, const Value&);
    // The method's function; `required` arguments are checked (ArgumentError #1063).
    FunctionObject* addMethod(Object* target, const std::string& name, NativeFn, std::uint32_t length,
        std::uint32_t required = 0);
    void addPrototypeMethod(ClassObject*, const std::string& name, NativeFn, std::uint32_t length);
    // A method trait of the class's instances (what its subclasses see
    // and may override).
    void addInstanceMethod(ClassObject*, const std::string& name, NativeFn, std::uint32_t length);
    void addGetter(ClassObject*, const std::string& name, NativeFn getter, NativeFn setter = nullptr);
    void addStaticGetter(ClassObject*, const std::string& name, NativeFn getter);
    void addStaticAccessor(ClassObject*, const std::string& name, NativeFn getter, NativeFn setter);
    void addConstant(Object* target, const std::string& name, const Value&);
    Object* makeInstance(ClassObject*);
    ClassObject* builtinClass(const std::string& name);
    // The definition of a qualified name anywhere in the domain (running a
    // script's initialisation first when it is still waiting).
    std::optional<Value> findDefinition(const Name&, Object** holder = nullptr);
    Object* builtinGlobal() { return m_builtinGlobal; }
    // A definition by its qualified name ("a.b::C" or "a.b.C").
    std::optional<Value> definitionByName(const std::string&);
    // The domain's memory for li8 ... sf64 (a ByteArray, or null).
    ByteArrayObject* domainMemory { nullptr };
    Object* currentDomain { nullptr };
    std::uint8_t scratchMemory[1024] {};
    XmlSettings xmlSettings;
    // The default XML namespace (dxns) of the running code; null: none.
    String* defaultXmlNs { nullptr };
    ClassObject* xmlClass { nullptr };
    ClassObject* xmlListClass { nullptr };
    ClassObject* qnameClass { nullptr };
    // `width` bytes of domain memory at `address`, or RangeError.
    std::uint8_t* domainAddress(const Value& address, std::uint32_t width);

    // ---- Errors
    [[noreturn]] void throwError(ErrorType, int number, const std::string& message);
    [[noreturn]] void throwValue(const Value& v) { throw Thrown { v }; }
    Value makeError(ErrorType, int number, const std::string& message);
    // An error of a class the player defines (flash.errors::EOFError, ...).
    [[noreturn]] void throwNamedError(const std::string& qualifiedClass, int number, const std::string& message);
    std::string describeForError(const Value&);

    // ---- Loading and running
    Result<void> loadAbc(std::span<const std::uint8_t>, bool lazyInit);
    void linkSymbol(std::uint16_t id, const std::string& className);
    // The library symbol a class stands for (SymbolClass), if any.
    std::optional<std::uint16_t> symbolOfClass(const ClassObject*) const;
    // The movie's embedded data (DefineBinaryData) by character.
    std::unordered_map<std::uint16_t, std::vector<std::uint8_t>> binaryData;
    // The class linked to a character, defined by then; null if none.
    ClassObject* classOfSymbol(std::uint16_t id);
    // A class by its dotted name ("pkg.Name"), defined by now; else null.
    ClassObject* classNamed(const std::string& dottedName);
    void constructDocumentClass();
    void runScript(AbcUnit&, std::uint32_t script);
    // Runs `f` as one run of scripts: limits start over, uncaught errors are
    // reported to the host.
    template<typename F>
    void topLevel(F f);
    void reportUncaught(const Value&);

    // The interpreter (Interpreter.cpp).
    Value execute(Method*, Scope*, const Value& self, Args, Object* callee);
    void refuseInheritedConstant(const Value& obj, const Name&, ClassObject* running);
    void bindInterfaceNames(ClassObject*);
    ClassObject* newClass(AbcUnit&, std::uint32_t index, ClassObject* base, Scope*);
    Traits* buildTraits(AbcUnit&, const std::vector<AbcTrait>&, Traits* base, Scope*, ClassObject* owner,
        Ns* protectedNs, Ns* baseProtectedNs);
    Value defaultValue(AbcUnit&, const AbcConstant&);
    Method* ensureVerified(Method*);
    Name resolveName(AbcUnit&, std::uint32_t mn, Value*& sp);
    // `withFlags[i]` is true where scopes[i] came from a `with`.
    Value findProperty(AbcUnit&, const Name&, Scope* outer, const Value* scopes, std::uint32_t scopeCount,
        bool strict, const Value* withFlags);
    std::uint64_t instructions { 0 };
    std::uint32_t callDepth { 0 };
    // Calls allowed beyond the limit while an error is being made.
    std::uint32_t depthAllowance { 0 };
    const Avm2Limits& limits() const { return m_limits; }
    void checkTime();
    std::uint32_t timeCheckCountdown { 100000 };

    // The value stack that frames use.
    std::vector<Value> stack;
    std::size_t stackTop { 0 };

    std::map<std::string, ClassObject*> classesByName;
    ClassObject* objectClass { nullptr };
    ClassObject* classClass { nullptr };
    ClassObject* functionClass { nullptr };
    ClassObject* arrayClass { nullptr };
    ClassObject* stringClass { nullptr };
    ClassObject* numberClass { nullptr };
    ClassObject* intClass { nullptr };
    ClassObject* uintClass { nullptr };
    ClassObject* booleanClass { nullptr };
    ClassObject* namespaceClass { nullptr };
    ClassObject* vectorClass { nullptr };
    std::map<ClassObject*, ClassObject*> vectorClasses;
    ClassObject* errorClasses[12] {};
    String* emptyString { nullptr };

private:
    void installBuiltins();

    Avm2Host& m_host;
    Avm2Limits m_limits;
    std::vector<Cell*> m_cells;
    std::size_t m_heapBytes { 0 };
    std::size_t m_lastCollect { 0 };
    std::unordered_map<std::string, String*> m_interned;
    std::map<std::pair<int, String*>, std::unique_ptr<Ns>> m_namespaces;
    std::vector<std::unique_ptr<Ns>> m_privateNamespaces;
    std::vector<std::unique_ptr<Method>> m_methods;
    std::vector<std::unique_ptr<Traits>> m_traits;
    std::vector<std::unique_ptr<AbcUnit>> m_units;
    Ns* m_publicNs { nullptr };
    Ns* m_as3Ns { nullptr };
    Object* m_builtinGlobal { nullptr };
    // Qualified name (Traits::key) to the script that defines it.
    struct Definition {
        AbcUnit* unit;
        std::uint32_t script;
    };
    std::unordered_map<std::uint64_t, Definition> m_definitions;
    std::map<std::uint16_t, std::string> m_symbols;
    // The same links by class name ("pkg.Name") and the classes found.
    std::unordered_map<std::string, std::uint16_t> m_symbolsByName;
    std::unordered_map<std::uint16_t, ClassObject*> m_symbolClasses;
    std::chrono::steady_clock::time_point m_runStart;
    bool m_inRun { false };

    std::vector<Cell*>* m_markStack { nullptr };
    bool m_marking { false };

    friend class Runtime;
public:
    // Cells the player keeps between runs (the document object, ...).
    std::vector<Cell*> m_extraRoots;
    // The display classes' shared state (display/Display.h).
    std::unique_ptr<DisplayState> display;
    Traits* newTraits();
    std::vector<std::unique_ptr<AbcUnit>>& units() { return m_units; }
};

template<typename F>
void Vm::topLevel(F f)
{
    bool outer = !m_inRun;
    if (outer) {
        m_inRun = true;
        m_runStart = std::chrono::steady_clock::now();
    }
    try {
        f();
    } catch (const Thrown& t) {
        reportUncaught(t.value);
    } catch (const Abort& a) {
        m_host.uncaughtError(a.message);
    }
    if (outer) {
        m_inRun = false;
        callDepth = 0;
        stackTop = 0;
        if (m_heapBytes > m_lastCollect * 2 + (8u << 20))
            collect();
    }
}

// Installers, one per built-in class (builtins/*.cpp).
void installObjectClass(Vm&);
void installClassClass(Vm&);
void installFunctionClass(Vm&);
void installArrayClass(Vm&);
void installStringClass(Vm&);
void installNumberClass(Vm&);
void installIntClass(Vm&);
void installUintClass(Vm&);
void installBooleanClass(Vm&);
void installMathClass(Vm&);
void installDateClass(Vm&);
void installRegExpClass(Vm&);
void installVectorClass(Vm&);
// The class Vector.<element> (element null: Vector.<*>).
ClassObject* vectorClassFor(Vm&, ClassObject* element);
void installErrorClasses(Vm&);
void installNamespaceClass(Vm&);
void installGlobalFunctions(Vm&);
void installDisplayClasses(Vm&);
void installByteArrayClass(Vm&);
void installApplicationDomainClass(Vm&);
void installDictionaryClass(Vm&);
void installJsonClass(Vm&);
void installQNameClass(Vm&);
void installXmlClass(Vm&);
void installXmlListClass(Vm&);

}
