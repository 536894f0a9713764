// flash.display.BitmapDataChannel: the channel bits that copyChannel,
// noise and perlinNoise take.

#include "BitmapDataObject.h"

namespace velmora::swf::avm2 {

void installBitmapDataChannelClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.display", "BitmapDataChannel", vm.objectClass, nullptr, nullptr, true);
    vm.addConstant(cls, "RED", Value::integer(1));
    vm.addConstant(cls, "GREEN", Value::integer(2));
    vm.addConstant(cls, "BLUE", Value::integer(4));
    vm.addConstant(cls, "ALPHA", Value::integer(8));
}

}
