// The pointer and the keyboard: the three drawing layers find the object under the pointer
// (master layer, current page, master page, top-down), keep its hot and pressed states, show and
// hide the objects it names, and hand back the object; the view then sets the cursor, shows
// bubble help, runs the object's scripts and performs its click action. Keys go to the focused
// Edit box, a one-line editor the player draws itself.
//
// One Interaction per opened project, beside its Presenter; everything runs on the window
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "document/project.h"
#include "gfx/geometry.h"
#include "presentation/bubble_help.h"
#include "presentation/plugin_exchange.h"

namespace kvr::gfx {
class Surface;
}

namespace kvr::platform {
class EventLoop;
class EventLog;
class Clipboard;
}  // namespace kvr::platform

namespace kvr::presentation {

class Presenter;
using document::ObjectRecord;
using document::Page;

// Window timers of the view's interaction (the page timers are the presenter's).
enum InteractionTimer : int {
    TIMER_PARAGRAPH_REPEAT = 200,
    TIMER_BUBBLE = 90002,  // our own identifier: the bubble's 500 ms delay
};

// The cursor shown while a Paragraph's text is dragged (cursor numbers are 1 to 17).
inline constexpr int kGrabCursor = 18;

// Operations a click sends to a Video object (the object's video player performs them).
enum class VideoOperation { Play, Stop, Pause, StepForward, StepBackward, DoubleRate, HalveRate };

// What objects ask of sound and video: the over and click sounds, the media click actions and
// the video click modes. The audio service implements it.
class MediaActions {
public:
    virtual ~MediaActions() = default;
    // A media string of an object or a page (a sound file, ".mp3" with a song list ...).
    virtual void perform(const std::string& mediaString) = 0;
    virtual void stopStream() = 0;          // and reset the player's sound state
    virtual void playOrResumeStream() = 0;  // toggles pause while playing
    virtual void togglePauseStream() = 0;
    virtual void seekStream(int deltaMs) = 0;
    virtual void video(ObjectRecord& target, VideoOperation operation) = 0;
};

// What click actions ask of the player around the pages.
class ClickActions {
public:
    virtual ~ClickActions() = default;
    // Opens another project document in this window, then shows `page` when it is not empty.
    virtual void openProject(const std::string& path, const std::string& page) = 0;
    virtual void exitPlayer() = 0;
    virtual void minimise() = 0;
    // Starts a program or document (`mode` 1 run, 2 explore, 3 and 4 open, 5 a new player);
    // returns the program's result (its exit code when waited for, else 0).
    virtual int launch(const std::string& target, const std::string& argument, int mode) = 0;
};

struct InteractionServices {
    platform::EventLoop* loop = nullptr;  // bubble and paragraph timers; null: none start
    platform::EventLog* log = nullptr;    // "cursor", "tooltip" and "focus" events
    platform::Clipboard* clipboard = nullptr;
    MediaActions* media = nullptr;    // null: no sound engine
    ClickActions* actions = nullptr;  // null: program, project and window actions do nothing
    std::function<void(int cursor)> showCursor;  // 0 the default, 1-17, kGrabCursor
    // Whether cursor number 1-17 has a picture (a project cursor may be missing); empty: all do.
    std::function<bool(int cursor)> cursorAvailable;
    std::function<void(bool)> capturePointer;
    std::string codepage = "CP1252";  // typed characters are stored in this code page
};

class Interaction {
public:
    Interaction(Presenter& presenter, InteractionServices services);
    ~Interaction();

    // ---- The view's pointer handling (client coordinates) ----
    void pointerMove(int x, int y);
    // Returns whether an object took the press (false: the window may be dragged by the page).
    // `modifiers` are the platform's keyboard modifiers held (Ctrl toggles a List box row).
    bool pointerDown(int x, int y, bool doubleClick, unsigned modifiers = 0);
    void pointerUp(int x, int y);
    void rightDown(int x, int y);
    void rightUp(int x, int y);
    void wheel(int x, int y, int notches);
    // The picture of a Bitmap follows the pointer while dragged.
    bool dragScrolling() const { return dragScroll_ != nullptr; }

    // ---- Keys ----
    // A key press; true when the focused Edit box took it.
    bool keyDown(const std::string& key, unsigned modifiers);
    // Typed characters (UTF-8); true when the focused Edit box took them.
    bool typed(const std::string& utf8);
    // The focused Edit box, or null.
    ObjectRecord* focusedEditBox();

    // ---- Timers and drawing ----
    bool onTimer(int id);
    // Draws the bubble over the page when it is shown.
    void paintOverlay(gfx::Surface& frame);

    // The current page was entered: its pointer state starts afresh.
    void pageEntered();
    // Re-evaluates the object under the pointer (after a page switch).
    void reevaluate(int x, int y) { pointerMove(x, y); }

    // Per layer: what the pointer is doing to the layer's objects.
    struct LayerState {
        ObjectRecord* hot = nullptr;         // state 1 or 2
        ObjectRecord* hoverShown = nullptr;  // shown (or hidden) while the hot object is hot
        ObjectRecord* pressed = nullptr;
        ObjectRecord* held = nullptr;   // shown while pressed, hidden on release
        ObjectRecord* held2 = nullptr;  // the second object held by a press
        ObjectRecord* focusedEdit = nullptr;
        ObjectRecord* scrolledParagraph = nullptr;
        int thumbOffset = 0;
        gfx::Point pressOffset{};
        bool buttonDown = false;
    };

private:
    // Layer operations (interaction_layers.cpp).
    ObjectRecord* hitTest(Page& page, int x, int y);
    ObjectRecord* layerMove(Page& page, int x, int y);
    ObjectRecord* layerPress(Page& page, int x, int y);
    void closeMenus(Page& page, const ObjectRecord* pressed, int x, int y);
    ObjectRecord* layerRelease(Page& page, int x, int y, int& action, std::string& target);
    void leaveHover(Page& page, LayerState& layer);
    void setState(ObjectRecord& object, int state);
    void redraw(const ObjectRecord& object, int grow = 2);
    void applyPressTarget(Page& page, LayerState& layer, ObjectRecord& target, int mode,
                          bool second, bool hasSecondTarget);
    void performRunAction(ObjectRecord& object);
    LayerState& layer(const Page& page) { return layers_[&page]; }
    // The layers top-down: master layer, current page, master page.
    int layersTopDown(Page* out[3]);

    // The view's actions (interaction.cpp).
    void performAction(ObjectRecord& object, int action, const std::string& target);
    void updateCursor(ObjectRecord* hot);
    void showCursor(int cursor);
    void runScript(const document::ScriptBlock& block);
    void storeMatrixCell(ObjectRecord& object, int x, int y);
    // Hands a pointer event to a Plug-in object whose pointer level exceeds `below`, relative to
    // its top-left corner, and redraws it.
    void toPlugin(ObjectRecord* object, PluginEvent event, int x, int y, int below);
    // The right button at (x, y): the topmost Plug-in object of the current page there.
    void rightButton(int x, int y, PluginEvent event);
    void setFocus(Page& page, ObjectRecord* box);
    void logFocus(ObjectRecord* box);

    // Edit boxes (interaction_edit.cpp).
    void editPress(ObjectRecord& box, int x, int y);
    void editMove(ObjectRecord& box, int x, int y);
    void editRelease(ObjectRecord& box, int x, int y);
    void editSelectAll(ObjectRecord& box);
    bool editKey(ObjectRecord& box, const std::string& key, unsigned modifiers);
    bool editCharacter(ObjectRecord& box, unsigned char c);
    bool editInsert(ObjectRecord& box, const std::string& bytes);
    void editChanged(ObjectRecord& box);
    void focusNextEditBox();

    // Paragraph scroll bars (interaction_paragraph.cpp).
    void paragraphPress(Page& page, LayerState& layer, ObjectRecord& paragraph, int x, int y);
    void paragraphRelease(ObjectRecord& paragraph);
    void paragraphThumbDrag(LayerState& layer, ObjectRecord& paragraph, int y);
    void paragraphScroll(ObjectRecord& paragraph, int lines);
    void paragraphRepeat();

    Presenter& presenter_;
    InteractionServices services_;
    std::unordered_map<const Page*, LayerState> layers_;
    BubbleHelp bubble_;

    // The view's state.
    ObjectRecord* pressedObject_ = nullptr;
    gfx::Point pressPoint_{};
    ObjectRecord* dragScroll_ = nullptr;
    gfx::Point dragScrollStart_{};
    ObjectRecord* hotObject_ = nullptr;      // the object the last move returned
    ObjectRecord* heldParagraph_ = nullptr;  // a paragraph whose arrow is held
    int cursor_ = 0;
    gfx::Point lastPointer_{-1, -1};
    ObjectRecord* loggedFocus_ = nullptr;
};

}  // namespace kvr::presentation
