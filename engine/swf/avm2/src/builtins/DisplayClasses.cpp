// The player's classes: events, the display list, Graphics, Stage, Timer
// and SharedObject (each in its own file under display/), installed in the
// order their bases need.

#include "../display/Display.h"
#include "../display/LoaderInfoObject.h"
#include "../bitmap/BitmapDataObject.h"
#include "../geom/Geom.h"
#include "../filters/FilterObject.h"
#include "../media/SoundTransform.h"
#include "../text/TextFormatObject.h"

namespace velmora::swf::avm2 {

void installDisplayClasses(Vm& vm)
{
    vm.display = std::make_unique<DisplayState>(vm);
    installPointClass(vm);
    installRectangleClass(vm);
    installMatrixClass(vm);
    installColorTransformClass(vm);
    installTransformClass(vm);
    installTextFormatClass(vm);
    installSoundTransformClass(vm);
    installSoundMixerClass(vm);
    installFontClass(vm);
    installEventDispatcherClass(vm);
    installEventClass(vm);
    installMouseEventClass(vm);
    installKeyboardEventClass(vm);
    installTimerEventClass(vm);
    installTimerClass(vm);
    installFocusEventClass(vm);
    installTextEventClass(vm);
    installErrorEventClasses(vm);
    installProgressEventClass(vm);
    installFullScreenEventClass(vm);
    installDisplayObjectClass(vm);
    installBitmapDataClass(vm);
    installBitmapClass(vm);
    installInteractiveObjectClass(vm);
    installDisplayObjectContainerClass(vm);
    installSpriteClass(vm);
    installMovieClipClass(vm);
    installShapeClass(vm);
    installSimpleButtonClass(vm);
    installMorphShapeClass(vm);
    installTextFieldClass(vm);
    installStaticTextClass(vm);
    installStageClass(vm);
    installGraphicsClass(vm);
    installSharedObjectClass(vm);
    installLoaderInfoClass(vm);
    installLoaderClass(vm);
    installAvm1MovieClass(vm);
    installUrlRequestClass(vm);
    installLoaderContextClass(vm);
    installKeyboardClass(vm);
    installSystemClass(vm);
    installVideoClass(vm);
    installCapabilitiesClass(vm);
    installMouseClass(vm);
    installBlendModeClass(vm);
    installFilterClasses(vm);
}

}
