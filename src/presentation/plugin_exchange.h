// What the presentation needs of a hosted plug-in object: its instance, which draws into the
// page, takes pointer events, takes and gives a string or an integer and runs with a text. Without
// a host every plug-in counts as not loaded.
#pragma once

#include <string>

#include "document/project.h"
#include "gfx/geometry.h"

namespace kvr::gfx {
class Canvas;
}

namespace kvr::presentation {

enum class PluginEvent { Down, Up, RightDown, RightUp, Move };

class PluginInstance {
public:
    virtual ~PluginInstance() = default;
    virtual void setString(const std::string& value) = 0;
    virtual void setInteger(int value) = 0;
    virtual std::string getString() = 0;
    virtual int getInteger() = 0;
    virtual void run(const std::string& text) = 0;
    // Draws the plug-in into `canvas` over `area` (the object's rectangle with its drawing
    // offset, logical coordinates).
    virtual void draw(gfx::Canvas& canvas, const gfx::Rect& area) = 0;
    // A pointer event at (x, y) relative to the object's top-left corner.
    virtual void pointer(PluginEvent event, int x, int y) = 0;
    // Which pointer events the plug-in wants: 0 none, 1 presses and releases, 2 also moves.
    virtual int pointerLevel() const = 0;
};

// How a Plug-in object stands.
enum class PluginStatus {
    None,       // no instance (no library named): nothing is drawn
    Loaded,     // the library draws the object
    NotLoaded,  // the library could not be loaded: "Can't find" and its path
    Stopped,    // the library crashed or hung and was stopped
};

class PluginHost {
public:
    virtual ~PluginHost() = default;
    // The loaded instance of a Plug-in object, or null when its library is not loaded.
    virtual PluginInstance* instance(document::ObjectRecord& object) = 0;
    virtual PluginStatus status(document::ObjectRecord& object) = 0;
};

}  // namespace kvr::presentation
