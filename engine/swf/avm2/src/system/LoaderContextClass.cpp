// flash.system.LoaderContext: how a Loader should treat what it loads
// (policy files, application and security domain, code import). The
// properties are kept for the script; a load reads none of them.

#include "../display/LoaderInfoObject.h"

namespace velmora::swf::avm2 {

namespace {

// LoaderContext(checkPolicyFile = false, applicationDomain = null,
// securityDomain = null)
Value init(Vm& vm, Value v, Args args)
{
    vm.setProperty(v, vm.publicName("checkPolicyFile"), Value::boolean(vm.toBoolean(arg(args, 0))));
    vm.setProperty(v, vm.publicName("applicationDomain"), args.size() > 1 ? args[1] : Value::null());
    vm.setProperty(v, vm.publicName("securityDomain"), args.size() > 2 ? args[2] : Value::null());
    vm.setProperty(v, vm.publicName("allowCodeImport"), Value::boolean(true));
    vm.setProperty(v, vm.publicName("allowLoadBytesCodeExecution"), Value::boolean(true));
    vm.setProperty(v, vm.publicName("parameters"), Value::null());
    vm.setProperty(v, vm.publicName("imageDecodingPolicy"), vm.str("onDemand"));
    return Value();
}

}

void installLoaderContextClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.system", "LoaderContext", vm.objectClass, nullptr, nullptr, false);
    setInit(vm, cls, init, 3);
}

}
