#pragma once
// An ActionScript bytecode (ABC) file as the DoABC tag carries it: constant
// pools, method signatures, metadata, classes, scripts and method bodies.
// Every index in here has been checked against its pool by the parser, so
// users may index without checking again (index 0 means "none" or "any"
// where the format says so).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::swf::avm2 {

enum class NamespaceKind : std::uint8_t {
    Namespace = 0x08,
    Package = 0x16,
    PackageInternal = 0x17,
    Protected = 0x18,
    Explicit = 0x19,
    StaticProtected = 0x1A,
    Private = 0x05,
};

struct AbcNamespace {
    NamespaceKind kind { NamespaceKind::Namespace };
    std::uint32_t name { 0 }; // string index; 0 is the "any" name
};

enum class MultinameKind : std::uint8_t {
    QName = 0x07,
    QNameA = 0x0D,
    RTQName = 0x0F,
    RTQNameA = 0x10,
    RTQNameL = 0x11,
    RTQNameLA = 0x12,
    Multiname = 0x09,
    MultinameA = 0x0E,
    MultinameL = 0x1B,
    MultinameLA = 0x1C,
    TypeName = 0x1D,
};

struct AbcMultiname {
    MultinameKind kind { MultinameKind::QName };
    std::uint32_t ns { 0 };    // QName: namespace index
    std::uint32_t name { 0 };  // string index (0: any name)
    std::uint32_t nsSet { 0 }; // Multiname, MultinameL
    // TypeName: `name` is the generic type's multiname, these its parameters.
    std::vector<std::uint32_t> typeParams;

    bool isAttribute() const
    {
        return kind == MultinameKind::QNameA || kind == MultinameKind::RTQNameA || kind == MultinameKind::RTQNameLA
            || kind == MultinameKind::MultinameA || kind == MultinameKind::MultinameLA;
    }
    // The namespace comes from the operand stack.
    bool runtimeNamespace() const
    {
        return kind == MultinameKind::RTQName || kind == MultinameKind::RTQNameA || kind == MultinameKind::RTQNameL
            || kind == MultinameKind::RTQNameLA;
    }
    // The name comes from the operand stack.
    bool runtimeName() const
    {
        return kind == MultinameKind::RTQNameL || kind == MultinameKind::RTQNameLA || kind == MultinameKind::MultinameL
            || kind == MultinameKind::MultinameLA;
    }
};

// The kinds of constant a default value or slot value names.
enum class ConstantKind : std::uint8_t {
    Int = 0x03,
    UInt = 0x04,
    Double = 0x06,
    Utf8 = 0x01,
    True = 0x0B,
    False = 0x0A,
    Null = 0x0C,
    Undefined = 0x00,
    Namespace = 0x08,
    PackageNamespace = 0x16,
    PackageInternalNs = 0x17,
    ProtectedNamespace = 0x18,
    ExplicitNamespace = 0x19,
    StaticProtectedNs = 0x1A,
    PrivateNs = 0x05,
};

struct AbcConstant {
    ConstantKind kind { ConstantKind::Undefined };
    std::uint32_t index { 0 };
};

enum MethodFlags : std::uint8_t {
    NeedArguments = 0x01,
    NeedActivation = 0x02,
    NeedRest = 0x04,
    HasOptional = 0x08,
    SetDxns = 0x40,
    HasParamNames = 0x80,
};

struct AbcMethod {
    std::uint32_t returnType { 0 };             // multiname, 0: any
    std::vector<std::uint32_t> paramTypes;      // multinames
    std::uint32_t name { 0 };                   // string
    std::uint8_t flags { 0 };
    std::vector<AbcConstant> optionals;         // defaults of the last parameters
    std::vector<std::uint32_t> paramNames;      // strings
    std::int32_t body { -1 };                   // index into bodies, -1: native or none
};

struct AbcMetadata {
    std::uint32_t name { 0 };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items; // key (0: none), value
};

enum class TraitKind : std::uint8_t {
    Slot = 0,
    Method = 1,
    Getter = 2,
    Setter = 3,
    Class = 4,
    Function = 5,
    Const = 6,
};

enum TraitAttributes : std::uint8_t {
    TraitFinal = 0x1,
    TraitOverride = 0x2,
    TraitMetadata = 0x4,
};

struct AbcTrait {
    std::uint32_t name { 0 }; // a QName multiname
    TraitKind kind { TraitKind::Slot };
    std::uint8_t attributes { 0 };
    std::uint32_t slotId { 0 };  // Slot, Const, Class, Function; dispId for methods
    std::uint32_t typeName { 0 }; // Slot, Const: multiname, 0: any
    AbcConstant value;            // Slot, Const
    std::uint32_t index { 0 };    // method (Method/Getter/Setter/Function) or class index
    std::vector<std::uint32_t> metadata;
};

enum InstanceFlags : std::uint8_t {
    ClassSealed = 0x01,
    ClassFinal = 0x02,
    ClassInterface = 0x04,
    ClassProtectedNs = 0x08,
};

struct AbcInstance {
    std::uint32_t name { 0 };      // QName
    std::uint32_t superName { 0 }; // multiname, 0: none
    std::uint8_t flags { 0 };
    std::uint32_t protectedNs { 0 };
    std::vector<std::uint32_t> interfaces; // multinames
    std::uint32_t init { 0 };              // method
    std::vector<AbcTrait> traits;
};

struct AbcClass {
    std::uint32_t init { 0 }; // method
    std::vector<AbcTrait> traits;
};

struct AbcScript {
    std::uint32_t init { 0 }; // method
    std::vector<AbcTrait> traits;
};

struct AbcException {
    std::uint32_t from { 0 };
    std::uint32_t to { 0 };
    std::uint32_t target { 0 };
    std::uint32_t type { 0 };    // multiname, 0: any
    std::uint32_t varName { 0 }; // multiname, 0: none
};

struct AbcBody {
    std::uint32_t method { 0 };
    std::uint32_t maxStack { 0 };
    std::uint32_t localCount { 0 };
    std::uint32_t initScopeDepth { 0 };
    std::uint32_t maxScopeDepth { 0 };
    std::vector<std::uint8_t> code;
    std::vector<AbcException> exceptions;
    std::vector<AbcTrait> traits;
};

struct AbcFile {
    std::uint16_t minorVersion { 0 };
    std::uint16_t majorVersion { 0 };
    // Pools: entry 0 of each is the format's implicit default.
    std::vector<std::int32_t> ints;
    std::vector<std::uint32_t> uints;
    std::vector<double> doubles;
    std::vector<std::string> strings; // UTF-8 as stored
    std::vector<AbcNamespace> namespaces;
    std::vector<std::vector<std::uint32_t>> nsSets;
    std::vector<AbcMultiname> multinames;
    std::vector<AbcMethod> methods;
    std::vector<AbcMetadata> metadata;
    std::vector<AbcInstance> instances;
    std::vector<AbcClass> classes;
    std::vector<AbcScript> scripts;
    std::vector<AbcBody> bodies;
};

}
