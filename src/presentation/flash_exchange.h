// What the presentation needs of Flash objects: a host that creates a Flash object's player when
// its page is shown and takes it down when the page is left, and the player control that the
// Flash commands drive. Without a host, or while an object has no control (no Flash player on
// this system), the commands do nothing.
#pragma once

#include <algorithm>
#include <string>

#include "document/project.h"
#include "gfx/canvas.h"
#include "gfx/surface.h"

namespace kvr::presentation {

// The posted message that hands script text from a Flash movie to the player (its text).
inline constexpr int kFlashScriptMessage = 2246;

enum class FlashPointer { Move, Down, Up };

class FlashControl {
public:
    virtual ~FlashControl() = default;
    // "play", "stop", "back", "forward", "rewind", "loop", "minmenu", "fullmenu", "showmenu",
    // "hidemenu" (lower case); other words do nothing.
    virtual void playbackWord(const std::string& word) = 0;
    // Loads a movie (path macros done) into a level.
    virtual void loadMovie(int level, const std::string& path) = 0;
    virtual void setVariable(const std::string& name, const std::string& value) = 0;
    virtual std::string variable(const std::string& name) = 0;
    virtual void setFrame(int frame) = 0;
    virtual int frame() = 0;
    // A property by its lower-case name ("scale", "totalframes", "originalwidth" ...).
    virtual std::string property(const std::string& name) = 0;
    // The movie's last picture, as large as the object; null while there is none (the object
    // then draws nothing, as a control that has not painted yet).
    virtual const gfx::Surface* picture() const { return nullptr; }
    // Draws the top-left w x h of the last picture (less where it is smaller) at (x, y), straight
    // from wherever the control keeps it; nothing while there is none.
    virtual void drawPicture(gfx::Canvas& canvas, int x, int y, int w, int h) const {
        if (const gfx::Surface* shown = picture())
            canvas.bitBlt(x, y, std::min(w, shown->width()), std::min(h, shown->height()), *shown,
                          0, 0);
    }
    // The pointer over the movie, in the object's own pixels; nothing happens by default.
    virtual void pointer(FlashPointer kind, int x, int y, bool right) {
        (void)kind, (void)x, (void)y, (void)right;
    }
    // The movie has the keyboard focus (it was pressed last) or has lost it.
    virtual void setFocus(bool focused) { (void)focused; }
    // A key by its name ("Return", "Left", "F1" ...), pressed and released; nothing by default.
    virtual void key(const std::string& name, unsigned modifiers) { (void)name, (void)modifiers; }
    // Typed characters (UTF-8); nothing by default.
    virtual void text(const std::string& utf8) { (void)utf8; }
};

class FlashHost {
public:
    virtual ~FlashHost() = default;
    // The object's page is shown (or the object itself): its player is created when it has none.
    virtual void show(document::ObjectRecord& object) = 0;
    // The page is left: the object's player is taken down.
    virtual void remove(document::ObjectRecord& object) = 0;
    // The object's player control, or null when none was created.
    virtual FlashControl* control(document::ObjectRecord& object) = 0;
    // Whether the object is shown without a player (it then says so in its rectangle).
    virtual bool missing(document::ObjectRecord& object) = 0;
};

}  // namespace kvr::presentation
