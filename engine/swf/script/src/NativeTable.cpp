// ASnative(group, index): the player's built-in functions by number. Each
// call makes a new function object around the same native code; numbers
// that name nothing give undefined.

#include "Internal.h"

#include <map>
#include <mutex>

namespace velmora::swf::script {

namespace {

struct Table {
    std::mutex lock;
    std::map<std::pair<int, int>, NativeFunction> functions;
};

Table& table()
{
    static Table t;
    return t;
}

Value asNative(Interpreter& in, Object*, ValueList& args)
{
    double group = in.toNumber(argAt(args, 0));
    double index = in.toNumber(argAt(args, 1));
    if (!(group >= 0 && group < 10000 && index >= 0 && index < 10000))
        return Value();
    NativeFunction f = nullptr;
    {
        std::lock_guard guard(table().lock);
        auto it = table().functions.find({ static_cast<int>(group), static_cast<int>(index) });
        if (it != table().functions.end())
            f = it->second;
    }
    return f ? Value(in.newFunction(f)) : Value();
}

}

void registerNative(int group, int index, NativeFunction f)
{
    std::lock_guard guard(table().lock);
    table().functions[{ group, index }] = f;
}

void installNativeTable(Interpreter& in)
{
    defineMethod(in, in.global(), "ASnative", asNative);
}

}
