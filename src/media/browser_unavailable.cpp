// The web engine of a build without WPE WebKit: there is none.
#include "media/browser_engine.h"

namespace kvr::media {

bool browserEngineBuiltIn() { return false; }

std::unique_ptr<presentation::BrowserEngine> createBrowserEngine(std::string& why, bool) {
    why = "this player was built without WPE WebKit";
    return nullptr;
}

}  // namespace kvr::media
