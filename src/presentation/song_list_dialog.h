// The song-list editor drawn by the player: a small modal dialog over the page with the label
// "List:", the list of entries (the selected one highlighted), the buttons Remove, Rem All, Load,
// Save, OK and Cancel, and the hint "Drag & Drop files from Explorer...". Keys: Up and Down move
// the selection, Delete removes, Return is OK, Escape is Cancel; files dropped on the window are
// appended. Load and Save go through the caller's hooks (which ask for the file and read or
// write it).
//
// The dialog only draws and reacts: the SongListEdit command opens it, lets the event loop run
// until it is closed (timers and sound go on; the page gets no input meanwhile) and takes the
// entries on OK.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/geometry.h"
#include "presentation/song_list_editor.h"

namespace kvr::gfx {
class Font;
class FontLibrary;
class Surface;
class Canvas;
}  // namespace kvr::gfx

namespace kvr::platform {
struct InputEvent;
}

namespace kvr::presentation {

// Posted when the dialog opens: the main window presents after every posted message, so the
// dialog shows at once even when no timer runs and no input comes.
inline constexpr int kModalShownMessage = 2325;

class SongListDialog {
public:
    enum class Outcome { Open, Accepted, Cancelled };
    enum class Button { None = -1, Remove, RemoveAll, Load, Save, Ok, Cancel };
    static constexpr int kButtons = 6;

    // What Load and Save do with files. Either may be empty: its button is then inactive.
    struct Files {
        // Asks for a list file and reads it: its entries (empty when it could not be read), or
        // nothing when the user cancelled (the copy then stays as it is).
        std::function<std::optional<std::vector<std::string>>()> load;
        // Asks for a file and writes the entries to it.
        std::function<void(const std::vector<std::string>&)> save;
    };

    // The dialog centred over a client area of `client` size. `fonts` null: no text is drawn
    // (the dialog still works).
    SongListDialog(SongListEditor editor, gfx::Size client, gfx::FontLibrary* fonts,
                   Files files = {});
    ~SongListDialog();

    Outcome outcome() const { return outcome_; }
    const SongListEditor& editor() const { return editor_; }
    // Where the dialog lies in the client area.
    const gfx::Rect& rect() const { return rect_; }
    // Where a button lies (client coordinates).
    gfx::Rect buttonRect(Button button) const;
    // The list's row `index` (client coordinates), empty when it is scrolled out of view.
    gfx::Rect rowRect(int index) const;

    // Every input goes here while the dialog is open; pointer input outside it is ignored.
    void input(const platform::InputEvent& event);
    // Presses a button as a click on it does.
    void press(Button button);

    // Draws the dialog over `frame`.
    void paint(gfx::Surface& frame);

private:
    void layout(gfx::Size client);
    int visibleRows() const;
    void keepSelectionVisible();
    Button buttonAt(int x, int y) const;
    bool enabled(Button button) const;

    SongListEditor editor_;
    gfx::FontLibrary* fonts_;
    std::shared_ptr<const gfx::Font> font_;
    Files files_;
    Outcome outcome_ = Outcome::Open;
    gfx::Rect rect_, caption_, listLabel_, list_, dropLabel_, buttons_[kButtons];
    int rowHeight_ = 16;
    int top_ = 0;                    // first entry in view
    Button pressed_ = Button::None;  // the button the pointer went down on
};

}  // namespace kvr::presentation
