// The presenter's view of file names: path macros first, then the host file system's name.
#include "presentation/presenter.h"

namespace kvr::presentation {

std::string Presenter::expandPath(const std::string& text) const {
    return services_.expandPath ? services_.expandPath(text) : text;
}

std::string Presenter::hostPath(const std::string& expanded) const {
    std::string path = services_.hostFileName ? services_.hostFileName(expanded) : std::string();
    return path.empty() ? expanded : path;
}

}  // namespace kvr::presentation
