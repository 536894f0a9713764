#include "MovieLoader.h"

namespace velmora::control {

std::unique_ptr<LoadedMovie> openMovie(const QString&, MovieHost&)
{
    // Movies load once the SWF engine is linked in.
    return nullptr;
}

}
