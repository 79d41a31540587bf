// The web engine behind Browser objects. Builds with WPE WebKit make views that render off
// screen through wpebackend-fdo's shared memory; builds without it have no engine and say why.
#pragma once

#include <memory>
#include <string>

#include "presentation/browser_exchange.h"

namespace kvr::media {

// The player option "--browser": none never starts a web engine, auto uses one when built in.
enum class BrowserMode { None, Auto };

// Whether this build has a web engine (it may still fail to start).
bool browserEngineBuiltIn();

// The web engine of this build; null, with one sentence in `why`, when there is none. An
// `ephemeral` engine keeps no cookies, caches or site data on disk (headless runs, which must
// not depend on what an earlier run left behind).
std::unique_ptr<presentation::BrowserEngine> createBrowserEngine(std::string& why,
                                                                 bool ephemeral = false);

}  // namespace kvr::media
