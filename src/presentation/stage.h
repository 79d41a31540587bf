// The pages as the player shows them: which page is current, the page before it, the master
// page and master layer, the name lookups, and the per-object state that only exists while the
// project plays (pointer state, matrix cells, paragraph layout).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/kinds.h"
#include "document/name_lookup.h"
#include "document/project.h"
#include "gfx/geometry.h"
#include "presentation/matrix_cells.h"
#include "presentation/picture_transform.h"

namespace kvr::gfx {
class Font;
}

namespace kvr::presentation {

using document::ObjectRecord;
using document::Page;

using document::kMasterLayerName;
using document::kMasterPageName;

// The object kinds, by the document's names (presentation::KIND_TEXT is document::KIND_TEXT).
using document::Kind;
using enum document::Kind;

// The live editor of an Edit box: caret, selection and focus. The text is the object's own.
struct EditBoxState {
    int caret = 0;
    int anchor = -1;  // the other end of the selection; -1: none
    bool focused = false;
    bool tracking = false;   // the button went down in the box and selection follows the pointer
    int pendingClickX = -1;  // a press, relative to the box's left, placed at the next draw
    int pendingDragX = -1;   // the pointer while selecting, likewise
    int pressX = 0;
    bool drawnOnce = false;  // Tab only visits boxes that have been drawn
    int drawnRight = 0;      // the right edge of the last draw (boxes that widen with their text)
};

// What the pointer does to a Paragraph's scroll bar.
struct ParagraphScroll {
    int arrowHeld = 0;  // 0 none, -1 the up arrow, +1 the down arrow
    int trackHeld = 0;  // 0 none, -1 above the thumb, +1 below it
    bool thumbDragged = false;
    bool textDragged = false;  // the text itself is dragged (the grab cursor shows)
    gfx::Rect thumb{};         // where the thumb was last drawn
    int visibleLines = 0;      // as last drawn
};

// An object fading out (hover mode 1, or a script).
struct FadeState {
    bool fading = false;
    double value = 0;
    double savedOpacity = 0;
};

// A Text object's lines as last measured: kept while the object's text and the font it draws
// with are the same (the font is held, so a different font can never take its address).
struct TextLinesCache {
    bool valid = false;
    std::shared_ptr<const gfx::Font> font;
    std::string text;
    std::vector<std::string> lines;
    std::vector<gfx::Size> sizes;  // of each line in the font
    int32_t widest = 0;
    int32_t wholeHeight = 0;  // the font's cell height as the whole text measures it
};

// State an object has only while the project plays.
struct ObjectRuntime {
    int pointerState = 0;  // 0 normal, 1 hot, 2 pressed
    // A Text object's line breaks and measures (rebuilt when its text or font changes).
    TextLinesCache textLines;
    MatrixCells cells;
    // Paragraph layout, rebuilt when the area or the text changes.
    bool layoutValid = false;
    int layoutWidth = -1, layoutHeight = -1;
    std::vector<std::string> paragraphLines;
    int paragraphFirstLine = 0;
    ParagraphScroll scroll;
    EditBoxState edit;
    FadeState fade;
    // An Animated GIF's decoded frames (made on first use; null when the file does not decode).
    std::shared_ptr<class GifAnimation> gif;
    bool gifDecoded = false;
    // A Bitmap whose picture was read from a file on page entry (released on page leave).
    bool externalPicture = false;
    // An Effect's engine (made on first draw, dropped on page leave).
    std::shared_ptr<class EffectView> effect;
    // An Audio visualization's display (made on first page entry, kept until the document
    // closes).
    std::shared_ptr<class VisualizationDisplay> visualization;
    // A Metafile's picture as last rendered for its size.
    std::shared_ptr<class MetafileView> metafile;
    // Resizing, zooming and rotating the picture (set up by the first transform).
    TransformState transform;
};

class Stage {
public:
    explicit Stage(document::Project& project);

    document::Project& project() { return project_; }
    const document::Project& project() const { return project_; }

    // The page shown, or null for a project without pages.
    Page* currentPage();
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    Page& masterPage() { return project_.masterPage; }
    Page& masterLayer() { return project_.masterLayer; }
    Page* firstPage() { return project_.pages.empty() ? nullptr : &project_.pages.front(); }
    int pageCount() const { return static_cast<int>(project_.pages.size()); }
    int indexOf(const Page* page) const;

    std::string previousPageName;

    // First page whose name equals `name` ("LASTPAGE": the previous page's name), lower-cased on
    // both sides with `ignoreCase`. The master page and master layer are not searched.
    Page* findPageByName(std::string_view name, bool ignoreCase);
    // First object of the page whose name equals `name`.
    static ObjectRecord* findObjectOnPage(Page& page, std::string_view name, bool ignoreCase);
    // A qualified name (page "::" object) or a bare name on the current page; master names
    // "Master Page", "master page", "Master Page 000" (and the layer's) find the masters.
    ObjectRecord* findObject(std::string_view qualifiedName);
    // The page part of a qualified name, case-sensitively; the current page for a bare name.
    Page* findPageOfName(std::string_view qualifiedName);
    // The page that holds `object` (current page, masters, or any page), or null.
    Page* pageHolding(const ObjectRecord* object);

    ObjectRuntime& runtime(const ObjectRecord& object);
    // Forgets the runtime state of every object (a new document was loaded).
    void clearRuntime() { runtime_.clear(); }

private:
    document::Project& project_;
    int current_ = 0;
    std::unordered_map<const ObjectRecord*, std::unique_ptr<ObjectRuntime>> runtime_;
};

}  // namespace kvr::presentation
