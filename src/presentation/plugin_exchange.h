// What the plug-in commands (PluginSet, PluginGet, PluginRun) need of a hosted plug-in object:
// its instance, which takes and gives a string or an integer and runs with a text. Until a host
// provides instances, every plug-in counts as not loaded and the commands do nothing.
#pragma once

#include <string>

#include "document/project.h"

namespace kvr::presentation {

class PluginInstance {
public:
    virtual ~PluginInstance() = default;
    virtual void setString(const std::string& value) = 0;
    virtual void setInteger(int value) = 0;
    virtual std::string getString() = 0;
    virtual int getInteger() = 0;
    virtual void run(const std::string& text) = 0;
};

class PluginHost {
public:
    virtual ~PluginHost() = default;
    // The loaded instance of a Plug-in object, or null when its library is not loaded.
    virtual PluginInstance* instance(document::ObjectRecord& object) = 0;
};

}  // namespace kvr::presentation
