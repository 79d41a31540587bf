// Typed views of an object record: each kind keeps its options in the record's general slots
// (style words, parameters, transparent flags, colours, action strings), and a view names what
// those slots mean for that kind. Views are small wrappers over a reference to the record; they
// do not check the kind, so the caller picks the view that fits the object. The views over a
// mutable record (deduced from the argument) also offer the setters the player needs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "document/project.h"

namespace kvr::document {

// Horizontal alignment of text kinds: 1 centres, 2 aligns right, any other value aligns left.
enum class TextAlignment { Left, Centre, Right };

inline TextAlignment textAlignmentOf(int32_t stored) {
    return stored == 1   ? TextAlignment::Centre
           : stored == 2 ? TextAlignment::Right
                         : TextAlignment::Left;
}

// Per-picture colour keys shared by the picture kinds: picture n (1 to 3) leaves out its colour n
// when its transparent flag n is set.
class PictureKeys {
public:
    explicit PictureKeys(const ObjectRecord& o) : o_(o) {}
    bool keyed(int n) const {
        return (n == 1 ? o_.transparent1 : n == 2 ? o_.transparent2 : o_.transparent3) != 0;
    }
    Colour keyColour(int n) const { return n == 1 ? o_.colour1 : n == 2 ? o_.colour2 : o_.colour3; }

private:
    const ObjectRecord& o_;
};

// A Script object's keyboard shortcut: the key name in `overObject` (stored in capitals) and the
// Shift, Ctrl and Alt states it wants, each 1 (down) or 0 (up); any other stored state never
// matches.
class KeyShortcut {
public:
    explicit KeyShortcut(const ObjectRecord& o) : o_(o) {}
    bool enabled() const { return o_.transparent1 != 0; }
    const std::string& key() const { return o_.overObject; }
    int32_t shift() const { return o_.transparent2; }
    int32_t ctrl() const { return o_.transparent3; }
    int32_t alt() const { return o_.param1; }
    // Whether the key name (compared exactly) and the modifier states start this shortcut.
    bool matches(std::string_view keyName, bool shiftDown, bool ctrlDown, bool altDown) const {
        return enabled() && shift() == (shiftDown ? 1 : 0) && ctrl() == (ctrlDown ? 1 : 0) &&
               alt() == (altDown ? 1 : 0) && key() == keyName;
    }

private:
    const ObjectRecord& o_;
};

// A Text object: alignment, whether it keeps its width, and whether it is drawn smoothed.
class TextLayout {
public:
    explicit TextLayout(const ObjectRecord& o) : o_(o) {}
    TextAlignment alignment() const { return textAlignmentOf(o_.styleA); }
    // Set: the stored width is kept and each line is centred vertically in its line box;
    // clear: the object's width follows its widest line.
    bool fixedWidth() const { return o_.styleD != 0; }
    bool smooth() const { return o_.param1 != 0; }
    // The text colour for pointer state 0 (normal), 1 (hot) or 2 (pressed).
    Colour colourForState(int state) const {
        return state == 1 ? o_.colour2 : state == 2 ? o_.colour3 : o_.colour1;
    }

private:
    const ObjectRecord& o_;
};

// A Paragraph object: word-wrapped text with a scroll bar when it does not fit.
class ParagraphStyle {
public:
    explicit ParagraphStyle(const ObjectRecord& o) : o_(o) {}
    TextAlignment alignment() const { return textAlignmentOf(o_.styleA); }
    bool flatScrollBar() const { return o_.styleB == 1; }
    Colour textColour() const { return o_.colour1; }

private:
    const ObjectRecord& o_;
};

// A Text button: a push button, or a flat button highlighted while hot or pressed.
class TextButtonStyle {
public:
    explicit TextButtonStyle(const ObjectRecord& o) : o_(o) {}
    // Set: the object's own font; clear: the standard button font.
    bool customFont() const { return o_.styleA != 0; }
    bool flat() const { return o_.styleB == 1; }
    Colour faceColour() const { return o_.colour1; }
    Colour textColour() const { return o_.colour2; }
    Colour highlightColour() const { return o_.colour3; }  // face of a flat button, hot or pressed
    Colour highlightTextColour() const { return o_.colour4; }

private:
    const ObjectRecord& o_;
};

// How an Edit box hands its text to its bound number variable.
enum class EditNumberMode { None, Integer, Real };

// An Edit box: its bound variables, number conversion and drawing options.
class EditBinding {
public:
    explicit EditBinding(const ObjectRecord& o) : o_(o) {}
    const std::string& textVariable() const { return o_.actionTarget; }
    const std::string& numberVariable() const { return o_.actionArgument; }
    // The number mode doubles as the box's input filter (0 any text, 1 integer, 2 number).
    EditNumberMode numberMode() const {
        return o_.param3 == 1   ? EditNumberMode::Integer
               : o_.param3 == 2 ? EditNumberMode::Real
                                : EditNumberMode::None;
    }
    // The value the number variable takes for `text`: its decimal integer prefix or its real
    // number prefix (0 without one); nothing without a number variable or a number mode.
    std::optional<double> numberFor(const std::string& text) const {
        if (numberVariable().empty()) return std::nullopt;
        switch (numberMode()) {
        case EditNumberMode::Integer: return static_cast<double>(std::atoi(text.c_str()));
        case EditNumberMode::Real: return std::atof(text.c_str());
        case EditNumberMode::None: break;
        }
        return std::nullopt;
    }
    // The object whose main script runs when the text changes.
    const std::string& changeScriptObject() const { return o_.overSound; }
    // Set: the box keeps its stored width; clear: it widens to its text.
    bool fixedWidth() const { return o_.transparent1 != 0; }
    bool fillsBackground() const { return o_.transparent2 != 0; }
    Colour textColour() const { return o_.colour1; }
    Colour backgroundColour() const { return o_.colour2; }

private:
    const ObjectRecord& o_;
};

// A Matrix: a grid of cells whose values 1 to 3 show pictures 1 to 3; picture 1 gives the cell
// size.
class MatrixShape {
public:
    explicit MatrixShape(const ObjectRecord& o) : o_(o) {}
    int32_t columns() const { return o_.styleA; }
    int32_t rows() const { return o_.styleB; }
    uint8_t initialValue() const { return static_cast<uint8_t>(o_.styleD & 0xFF); }
    int32_t cellWidth() const { return o_.picture(1).width; }
    int32_t cellHeight() const { return o_.picture(1).height; }
    // The picture of cell value 1 to 3.
    const Picture& cellPicture(int value) const { return o_.picture(value); }
    bool cellKeyed(int value) const { return PictureKeys(o_).keyed(value); }
    Colour cellKeyColour(int value) const { return PictureKeys(o_).keyColour(value); }

private:
    const ObjectRecord& o_;
};

// The border of a Rectangle or Ellipse: 0 a line in the border colour, 1 raised, 2 sunken,
// any other value none.
enum class ShapeBorder { Line, Raised, Sunken, None };
// The outline of a Polygon: 1 and 2 white, 3 the fill colour, any other value the border colour.
enum class PolygonEdge { BorderColour, White, FillColour };

// Rectangles, Ellipses, Polygons and Lines.
class ShapeStyle {
public:
    explicit ShapeStyle(const ObjectRecord& o) : o_(o) {}
    ShapeBorder border() const {
        switch (o_.styleA) {
        case 0: return ShapeBorder::Line;
        case 1: return ShapeBorder::Raised;
        case 2: return ShapeBorder::Sunken;
        default: return ShapeBorder::None;
        }
    }
    PolygonEdge polygonEdge() const {
        switch (o_.styleA) {
        case 1:
        case 2: return PolygonEdge::White;
        case 3: return PolygonEdge::FillColour;
        default: return PolygonEdge::BorderColour;
        }
    }
    Colour fillColour() const { return o_.colour1; }
    Colour borderColour() const { return o_.colour2; }
    // Lines: the pen colour, and whether the line rises from the bottom-left to the top-right
    // corner instead of falling from the top-left to the bottom-right.
    Colour penColour() const { return o_.colour1; }
    bool rising() const { return o_.styleB != 0; }

private:
    const ObjectRecord& o_;
};

// Bitmap and Video pictures: which picture shows, its colour key, and (Bitmap) a picture read
// from a file on page entry.
template <class Record>
class BasicPictureOptions {
public:
    explicit BasicPictureOptions(Record& o) : o_(o) {}
    bool showsSecondPicture() const { return o_.styleA == 1; }
    void setShowsSecondPicture(bool on) const requires(!std::is_const_v<Record>) {
        o_.styleA = on ? 1 : 0;
    }
    // Picture 2 while it is selected and present, else picture 1.
    const Picture& shownPicture() const {
        return showsSecondPicture() && !o_.picture(2).empty() ? o_.picture(2) : o_.picture(1);
    }
    bool keyed() const { return o_.transparent1 != 0; }
    Colour keyColour() const { return o_.colour1; }
    // Bitmap: picture 1 is read from the file named by the text when the object has none.
    bool pictureFromFile() const { return o_.styleB == 1; }

private:
    Record& o_;
};
template <class Record>
BasicPictureOptions(Record&) -> BasicPictureOptions<Record>;
using PictureOptions = BasicPictureOptions<const ObjectRecord>;

// The three forms of a Bitmap button.
enum class ButtonForm {
    ThreePictures,  // pictures 1 to 3 for the pointer states, each with its colour key
    PushButton,     // a push button around picture 1
    Shaped,         // picture 1 is a sheet of the three state images and their alpha
};

class BitmapButtonStyle {
public:
    explicit BitmapButtonStyle(const ObjectRecord& o) : o_(o) {}
    ButtonForm form() const {
        return o_.param2 != 0   ? ButtonForm::Shaped
               : o_.param1 != 0 ? ButtonForm::PushButton
                                : ButtonForm::ThreePictures;
    }
    // Three-picture form: the picture, its colour key and its offset from the object's top-left
    // for pointer state 0, 1 or 2.
    const Picture& statePicture(int state) const { return o_.picture(pictureOf(state)); }
    bool stateKeyed(int state) const { return PictureKeys(o_).keyed(pictureOf(state)); }
    Colour stateKeyColour(int state) const { return PictureKeys(o_).keyColour(pictureOf(state)); }
    Point stateOffset(int state) const {
        return state == 1 ? o_.picture2Offset : state == 2 ? o_.picture3Offset : Point{};
    }

private:
    static int pictureOf(int state) { return state == 1 ? 2 : state == 2 ? 3 : 1; }
    const ObjectRecord& o_;
};

// An Animated GIF's playing options and frame position.
template <class Record>
class BasicAnimation {
public:
    explicit BasicAnimation(Record& o) : o_(o) {}
    int32_t frameCount() const { return o_.styleA; }
    int32_t currentFrame() const { return o_.styleB; }
    void setCurrentFrame(int32_t frame) const requires(!std::is_const_v<Record>) {
        o_.styleB = frame;
    }
    int32_t speedPercent() const { return o_.param4; }
    bool autoPlay() const { return o_.transparent2 != 0; }
    bool loops() const { return o_.param1 != 0; }
    bool hidesAtEnd() const { return o_.transparent3 != 0; }
    bool runsScriptAtEnd() const { return o_.blend != 0; }
    int32_t timerId() const { return o_.gifTimerId; }
    bool keyed() const { return o_.transparent1 != 0; }
    Colour keyColour() const { return o_.colour1; }
    // The frames' own transparency is honoured.
    bool ownTransparency() const { return o_.param2 != 0; }

private:
    Record& o_;
};
template <class Record>
BasicAnimation(Record&) -> BasicAnimation<Record>;
using Animation = BasicAnimation<const ObjectRecord>;

// The panel drawn for an Application window object.
class AppWindowPanel {
public:
    explicit AppWindowPanel(const ObjectRecord& o) : o_(o) {}
    // 0 no frame, 1 a push-button frame, 2 or more the same frame pushed.
    int32_t frameStyle() const { return o_.param3; }
    bool sizeGrip() const { return o_.transparent2 != 0; }
    // Set: the grip is inset by the platform's frame sizes; clear: by 2 pixels.
    bool gripInsetByFrame() const { return o_.transparent3 != 0; }

private:
    const ObjectRecord& o_;
};

}  // namespace kvr::document
