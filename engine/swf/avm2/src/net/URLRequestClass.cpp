// flash.net.URLRequest: an address and what goes with it (data, method,
// content type, headers). Only the address is read by the loaders here: the
// player reads local files and sends nothing anywhere.

#include "../display/LoaderInfoObject.h"

namespace velmora::swf::avm2 {

namespace {

struct UrlRequestObject final : Object {
    Value url { Value::null() };
    Value data { Value::null() };
    Value method;
    Value contentType;
    Value requestHeaders;
    void trace(Vm& vm) override
    {
        Object::trace(vm);
        vm.mark(url);
        vm.mark(data);
        vm.mark(method);
        vm.mark(contentType);
        vm.mark(requestHeaders);
    }
    std::size_t size() const override { return sizeof(UrlRequestObject); }
};

UrlRequestObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* r = dynamic_cast<UrlRequestObject*>(v.o))
            return r;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
            + " to flash.net.URLRequest.");
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<UrlRequestObject>(); }

// URLRequest(url = null)
Value init(Vm& vm, Value v, Args args)
{
    UrlRequestObject* r = self(vm, v);
    Value url = arg(args, 0);
    r->url = url.isNullish() ? Value::null() : Value::string(vm.toString(url));
    r->method = vm.str("GET");
    r->contentType = vm.str("application/x-www-form-urlencoded");
    r->requestHeaders = Value::object(vm.newArray());
    return Value();
}

using Field = Value UrlRequestObject::*;

template<Field F>
void field(Vm& vm, ClassObject* cls, const char* name)
{
    vm.addGetter(cls, name, [](Vm& vm, Value v, Args) { return self(vm, v)->*F; },
        [](Vm& vm, Value v, Args a) { self(vm, v)->*F = arg(a, 0); return Value(); });
}

}

void installUrlRequestClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.net", "URLRequest", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, init, 1);
    vm.addGetter(cls, "url", [](Vm& vm, Value v, Args) { return self(vm, v)->url; },
        [](Vm& vm, Value v, Args a) {
            Value url = arg(a, 0);
            self(vm, v)->url = url.isNullish() ? Value::null() : Value::string(vm.toString(url));
            return Value();
        });
    vm.addGetter(cls, "method", [](Vm& vm, Value v, Args) { return self(vm, v)->method; },
        [](Vm& vm, Value v, Args a) {
            std::string m = vm.toStdString(arg(a, 0));
            for (char& c : m)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            if (m != "GET" && m != "POST")
                vm.throwError(ErrorType::ArgumentError, 2008, "Parameter method must be one of the accepted values.");
            self(vm, v)->method = vm.str(m);
            return Value();
        });
    field<&UrlRequestObject::data>(vm, cls, "data");
    field<&UrlRequestObject::contentType>(vm, cls, "contentType");
    field<&UrlRequestObject::requestHeaders>(vm, cls, "requestHeaders");
    ClassObject* methods = vm.defineNativeClass("flash.net", "URLRequestMethod", vm.objectClass, nullptr, nullptr, true);
    vm.addConstant(methods, "GET", vm.str("GET"));
    vm.addConstant(methods, "POST", vm.str("POST"));
}

}
