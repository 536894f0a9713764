// flash.system.ApplicationDomain: the one domain a movie's classes live in,
// its definitions by name, and the byte array the domain-memory
// instructions (li8 ... sf64) read and write.

#include "ByteArray.h"
#include "Helpers.h"

namespace velmora::swf::avm2 {

namespace {

// The smallest array that may become domain memory.
constexpr std::uint32_t kMinDomainMemory = 1024;

Value currentDomain(Vm& vm, Value, Args)
{
    if (!vm.currentDomain) {
        vm.currentDomain = vm.makeInstance(vm.builtinClass("flash.system::ApplicationDomain"));
        vm.m_extraRoots.push_back(vm.currentDomain);
    }
    return Value::object(vm.currentDomain);
}

Value getDomainMemory(Vm& vm, Value, Args) { return Value::object(vm.domainMemory); }

Value setDomainMemory(Vm& vm, Value, Args a)
{
    Value v = arg(a, 0);
    if (v.isNullish()) {
        vm.domainMemory = nullptr;
        return Value();
    }
    ByteArrayObject* b = asByteArray(v);
    if (!b)
        vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
                + " to flash.utils.ByteArray.");
    if (b->bytes.size() < kMinDomainMemory)
        vm.throwError(ErrorType::RangeError, 1506, "The specified range is invalid.");
    vm.domainMemory = b;
    return Value();
}

Value getDefinition(Vm& vm, Value, Args a)
{
    std::string name = vm.toStdString(arg(a, 0));
    if (auto v = vm.definitionByName(name))
        return *v;
    vm.throwError(ErrorType::ReferenceError, 1065, "Variable " + name + " is not defined.");
}

}

std::optional<Value> Vm::definitionByName(const std::string& qualified)
{
    // "a.b::C" or "a.b.C".
    std::string package;
    std::string name = qualified;
    if (auto colons = qualified.rfind("::"); colons != std::string::npos) {
        package = qualified.substr(0, colons);
        name = qualified.substr(colons + 2);
    } else if (auto dot = qualified.rfind('.'); dot != std::string::npos) {
        package = qualified.substr(0, dot);
        name = qualified.substr(dot + 1);
    }
    if (name.empty())
        return std::nullopt;
    Name n;
    n.name = intern(name);
    n.ns = namespaceOf(NamespaceKind::Package, intern(package));
    return findDefinition(n);
}

void installApplicationDomainClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.system", "ApplicationDomain", vm.objectClass, nullptr, nullptr, true);
    vm.addStaticGetter(cls, "currentDomain", currentDomain);
    vm.addConstant(cls, "MIN_DOMAIN_MEMORY_LENGTH", Value::integer(kMinDomainMemory));
    vm.addGetter(cls, "domainMemory", getDomainMemory, setDomainMemory);
    vm.addGetter(cls, "parentDomain", [](Vm&, Value, Args) { return Value::null(); });
    vm.addInstanceMethod(cls, "getDefinition", getDefinition, 1);
    vm.addInstanceMethod(cls, "hasDefinition", [](Vm& vm, Value, Args a) {
        return Value::boolean(vm.definitionByName(vm.toStdString(arg(a, 0))).has_value());
    }, 1);
}

}
