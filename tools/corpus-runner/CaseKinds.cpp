/*
 * Ties each kind's name to its collect function in one table, and makes case ids usable as file
 * names.
 */
#include "Case.h"
#include "ImageCases.h"
#include "SoundCases.h"
#include "TraceCases.h"

namespace velmora::conformance {

const std::vector<CaseKind>& caseKinds()
{
    // Built on the first call, then shared by all callers.
    static const std::vector<CaseKind> kinds {
        { "swfdec-image", collectSwfdecImageCases },
        { "ruffle-image", collectRuffleImageCases },
        { "swfdec-sound", collectSwfdecSoundCases },
        { "swfdec-trace", collectSwfdecTraceCases },
        { "ruffle-trace", collectRuffleTraceCases },
        { "ruffle-avm2-trace", collectRuffleAvm2TraceCases },
        { "ruffle-avm2-image", collectRuffleAvm2ImageCases },
    };
    return kinds;
}

std::string flattenId(const std::string& id)
{
    // The id "swfdec/image/a b.swf" becomes "swfdec_image_a_b.swf", one flat name.
    std::string out;
    for (char c : id)
        out += (c == '/' || c == ' ') ? '_' : c;
    return out;
}

}
