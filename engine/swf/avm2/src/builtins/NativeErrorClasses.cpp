// The Error subclasses the virtual machine throws: each only names itself.

#include "Helpers.h"

namespace velmora::swf::avm2 {

void installErrorClass(Vm&);

// Must run after Object is installed. The Error class goes first because its entry in
// vm.errorClasses is the base of all the classes made here.
void installErrorClasses(Vm& vm)
{
    installErrorClass(vm);
    struct Kind {
        ErrorType type;
        const char* package;
        const char* name;
    };
    static const Kind kinds[] = {
        { ErrorType::TypeError, "", "TypeError" },
        { ErrorType::ReferenceError, "", "ReferenceError" },
        { ErrorType::RangeError, "", "RangeError" },
        { ErrorType::ArgumentError, "", "ArgumentError" },
        { ErrorType::VerifyError, "", "VerifyError" },
        { ErrorType::SyntaxError, "", "SyntaxError" },
        { ErrorType::EvalError, "", "EvalError" },
        { ErrorType::URIError, "", "URIError" },
        { ErrorType::SecurityError, "", "SecurityError" },
        { ErrorType::DefinitionError, "", "DefinitionError" },
        { ErrorType::UninitializedError, "", "UninitializedError" },
    };
    ClassObject* base = vm.errorClasses[0];
    for (const Kind& k : kinds) {
        // Calling one of these classes without new still constructs an instance. The lambda
        // captures nothing; the class to build arrives as its argument, so one body serves the
        // whole table.
        ClassObject* cls = vm.defineNativeClass(k.package, k.name, base, nullptr,
            [](Vm& vm, ClassObject* c, Args a) { return vm.constructClass(c, a); });
        // The subclasses reuse Error's initializer and differ from it in their default name.
        cls->init = base->init;
        // The `name` slot starts as the class's own name.
        cls->instanceTraits->slots[1].initial = vm.str(k.name);
        vm.addConstant(cls, "length", Value::integer(1));
        // The table is indexed by the numeric value of ErrorType, so each type listed above must
        // have its own place in it.
        vm.errorClasses[int(k.type)] = cls;
    }
    // flash.errors: thrown by the player and by deep recursion.
    for (const char* name : { "IOError", "EOFError", "IllegalOperationError", "MemoryError", "ScriptTimeoutError",
             "StackOverflowError", "InvalidSWFError" }) {
        // These have no call handler and are not entered in vm.errorClasses, so they cannot be
        // found there by ErrorType.
        ClassObject* cls = vm.defineNativeClass("flash.errors", name, base, nullptr, nullptr);
        cls->init = base->init;
        cls->instanceTraits->slots[1].initial = vm.str(name);
    }
}

}
