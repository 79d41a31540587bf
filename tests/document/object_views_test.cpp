// The typed views: stored slot values and the meaning each kind gives them.
#include "document/object_views.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "document/kinds.h"

using namespace kvr::document;

namespace {

// One row of the shortcut table: the four stored slot values, the key name kept in overObject, the
// key and modifier states of a press, and whether that press should match.
struct ShortcutCase {
    const char* label;
    int32_t enabled, shift, ctrl, alt;  // stored slot values
    const char* storedKey;
    const char* pressedKey;
    bool shiftDown, ctrlDown, altDown;
    bool matches;
};

// Each modifier slot asks for an exact state: 1 means held and 0 means not held, so "plain key,
// Shift held" fails. A state of 2 matches neither, so that row fails even with Shift held. Any
// nonzero enabled value, such as 5, turns the shortcut on.
TEST(ObjectViews, KeyShortcutMatchesExactModifierStates) {
    const ShortcutCase cases[] = {
        {"plain key", 1, 0, 0, 0, "ESC", "ESC", false, false, false, true},
        {"plain key, Shift held", 1, 0, 0, 0, "ESC", "ESC", true, false, false, false},
        {"disabled", 0, 0, 0, 0, "ESC", "ESC", false, false, false, false},
        {"stored in lower case", 1, 0, 0, 0, "esc", "ESC", false, false, false, false},
        {"Shift wanted and held", 1, 1, 0, 0, "A", "A", true, false, false, true},
        {"Shift wanted, not held", 1, 1, 0, 0, "A", "A", false, false, false, false},
        {"Ctrl+Alt", 1, 0, 1, 1, "Q", "Q", false, true, true, true},
        {"Ctrl+Alt, only Ctrl held", 1, 0, 1, 1, "Q", "Q", false, true, false, false},
        {"all three", 1, 1, 1, 1, "F1", "F1", true, true, true, true},
        {"state 2 never matches", 1, 2, 0, 0, "A", "A", true, false, false, false},
        {"any nonzero enables", 5, 0, 0, 0, "A", "A", false, false, false, true},
        {"other key", 1, 0, 0, 0, "A", "B", false, false, false, false},
    };
    for (const ShortcutCase& c : cases) {
        ObjectRecord o;
        o.kind = KIND_SCRIPT;
        o.transparent1 = c.enabled;
        o.transparent2 = c.shift;
        o.transparent3 = c.ctrl;
        o.param1 = c.alt;
        // The key name is compared as stored, so "esc" does not match a press of "ESC".
        o.overObject = c.storedKey;
        const KeyShortcut shortcut(o);
        EXPECT_EQ(shortcut.matches(c.pressedKey, c.shiftDown, c.ctrlDown, c.altDown), c.matches)
            << c.label;
        // The accessors return the slot values unchanged, including a state of 2 that never
        // matches.
        EXPECT_EQ(shortcut.key(), c.storedKey) << c.label;
        EXPECT_EQ(shortcut.shift(), c.shift) << c.label;
        EXPECT_EQ(shortcut.ctrl(), c.ctrl) << c.label;
        EXPECT_EQ(shortcut.alt(), c.alt) << c.label;
    }
}

// One edit box row: the mode goes into param3 and the number variable into actionArgument, while
// actionTarget always holds the text variable "s".
struct EditCase {
    const char* label;
    int32_t mode;
    const char* numberVariable;
    const char* text;
    EditNumberMode expectedMode;
    std::optional<double> number;
};

// Mode 1 reads a leading integer, skipping leading spaces and stopping at any other character
// ("42.9abc" gives 42, " -7" gives -7, "abc" gives 0). Mode 2 reads a leading real with its
// exponent ("1e3" gives 1000). Any other mode, 3 as well as 0, gives None and no number.
TEST(ObjectViews, EditBindingNumberModes) {
    const EditCase cases[] = {
        {"no mode: text only", 0, "n", "42", EditNumberMode::None, std::nullopt},
        {"integer prefix", 1, "n", "42.9abc", EditNumberMode::Integer, 42.0},
        {"integer, no digits", 1, "n", "abc", EditNumberMode::Integer, 0.0},
        {"integer, negative", 1, "n", " -7", EditNumberMode::Integer, -7.0},
        {"real prefix", 2, "n", "2.5kg", EditNumberMode::Real, 2.5},
        {"real, exponent", 2, "n", "1e3", EditNumberMode::Real, 1000.0},
        {"unknown mode", 3, "n", "5", EditNumberMode::None, std::nullopt},
        {"no number variable", 1, "", "5", EditNumberMode::Integer, std::nullopt},
    };
    for (const EditCase& c : cases) {
        ObjectRecord o;
        o.kind = KIND_EDIT_BOX;
        o.actionTarget = "s";
        o.actionArgument = c.numberVariable;
        o.param3 = c.mode;
        const EditBinding box(o);
        EXPECT_EQ(box.textVariable(), "s") << c.label;
        EXPECT_EQ(box.numberVariable(), c.numberVariable) << c.label;
        EXPECT_EQ(box.numberMode(), c.expectedMode) << c.label;
        // Without a number variable, numberFor gives no value even in Integer mode.
        EXPECT_EQ(box.numberFor(c.text), c.number) << c.label;
    }
}

// Columns come from styleA and rows from styleB as stored and unchecked, so -1 columns reads back
// as -1. The initial cell value is the low byte of styleD, so 0x102 gives 2.
TEST(ObjectViews, MatrixShapeFromStyleWordsAndFirstPicture) {
    struct Case {
        int32_t styleA, styleB, styleD;
        int32_t columns, rows;
        uint8_t initial;
    };
    const Case cases[] = {
        {3, 2, 1, 3, 2, 1},
        {0, 0, 0, 0, 0, 0},
        {4, 5, 0x1FF, 4, 5, 0xFF},  // only the low byte of the initial value counts
        {-1, 7, 0x102, -1, 7, 2},
    };
    for (const Case& c : cases) {
        ObjectRecord o;
        o.kind = KIND_MATRIX;
        o.styleA = c.styleA;
        o.styleB = c.styleB;
        o.styleD = c.styleD;
        const MatrixShape shape(o);
        EXPECT_EQ(shape.columns(), c.columns);
        EXPECT_EQ(shape.rows(), c.rows);
        EXPECT_EQ(shape.initialValue(), c.initial);
    }

    // Cell size is picture 1's, and cell n uses picture n. Cell n is keyed when transparent n is
    // nonzero (7 counts as well as 1), and its key colour is colour n.
    ObjectRecord o;
    o.picture(1).width = 16;
    o.picture(1).height = 12;
    o.picture(2).width = 99;
    o.transparent1 = 0;
    o.transparent2 = 1;
    o.transparent3 = 7;
    o.colour1 = 0x010101;
    o.colour2 = 0x020202;
    o.colour3 = 0x030303;
    const MatrixShape shape(o);
    EXPECT_EQ(shape.cellWidth(), 16);
    EXPECT_EQ(shape.cellHeight(), 12);
    // Comparing addresses shows that cellPicture returns the record's own picture, not a copy.
    EXPECT_EQ(&shape.cellPicture(2), &o.picture(2));
    EXPECT_FALSE(shape.cellKeyed(1));
    EXPECT_TRUE(shape.cellKeyed(2));
    EXPECT_TRUE(shape.cellKeyed(3));
    EXPECT_EQ(shape.cellKeyColour(1), 0x010101u);
    EXPECT_EQ(shape.cellKeyColour(3), 0x030303u);
}

// Four views read one styleA code. Border gives Line, Raised and Sunken for 0 to 2, and None for
// anything else. Polygon edge gives White for 1 and 2, FillColour for 3 and BorderColour
// otherwise. Both text views align Left, Centre and Right for 0 to 2, and Left otherwise.
TEST(ObjectViews, BorderAndAlignmentCodes) {
    struct Case {
        int32_t styleA;
        ShapeBorder border;
        PolygonEdge edge;
        TextAlignment alignment;
    };
    const Case cases[] = {
        {0, ShapeBorder::Line, PolygonEdge::BorderColour, TextAlignment::Left},
        {1, ShapeBorder::Raised, PolygonEdge::White, TextAlignment::Centre},
        {2, ShapeBorder::Sunken, PolygonEdge::White, TextAlignment::Right},
        {3, ShapeBorder::None, PolygonEdge::FillColour, TextAlignment::Left},
        {4, ShapeBorder::None, PolygonEdge::BorderColour, TextAlignment::Left},
        {-1, ShapeBorder::None, PolygonEdge::BorderColour, TextAlignment::Left},
    };
    for (const Case& c : cases) {
        ObjectRecord o;
        o.styleA = c.styleA;
        EXPECT_EQ(ShapeStyle(o).border(), c.border) << c.styleA;
        EXPECT_EQ(ShapeStyle(o).polygonEdge(), c.edge) << c.styleA;
        EXPECT_EQ(TextLayout(o).alignment(), c.alignment) << c.styleA;
        EXPECT_EQ(ParagraphStyle(o).alignment(), c.alignment) << c.styleA;
    }
}

// A nonzero param2 makes the button Shaped whatever param1 holds. Otherwise a nonzero param1 gives
// PushButton, and both zero give ThreePictures.
TEST(ObjectViews, BitmapButtonFormsAndStatePictures) {
    struct Case {
        int32_t param1, param2;
        ButtonForm form;
    };
    const Case cases[] = {
        {0, 0, ButtonForm::ThreePictures},
        {1, 0, ButtonForm::PushButton},
        {0, 1, ButtonForm::Shaped},
        {1, 1, ButtonForm::Shaped},  // the shaped form wins
    };
    for (const Case& c : cases) {
        ObjectRecord o;
        o.param1 = c.param1;
        o.param2 = c.param2;
        EXPECT_EQ(BitmapButtonStyle(o).form(), c.form) << c.param1 << "," << c.param2;
    }

    // States count from 0, and state n uses picture n+1, transparent n+1 and colour n+1. State 0
    // always sits at {0, 0}, while states 1 and 2 take picture2Offset and picture3Offset.
    ObjectRecord o;
    o.picture2Offset = {3, 4};
    o.picture3Offset = {5, 6};
    o.transparent2 = 1;
    o.colour3 = 0x123456;
    const BitmapButtonStyle style(o);
    EXPECT_EQ(style.stateOffset(0), (Point{0, 0}));
    EXPECT_EQ(style.stateOffset(1), (Point{3, 4}));
    EXPECT_EQ(style.stateOffset(2), (Point{5, 6}));
    EXPECT_EQ(&style.statePicture(2), &o.picture(3));
    EXPECT_FALSE(style.stateKeyed(0));
    EXPECT_TRUE(style.stateKeyed(1));
    EXPECT_EQ(style.stateKeyColour(2), 0x123456u);
}

// Picture 2 is shown only when styleA asks for it and picture 2 has both a size and pixel bytes.
// With styleA 1 but no picture 2, the view still shows picture 1.
TEST(ObjectViews, PictureOptionsShowSecondPictureOnlyWhenPresent) {
    ObjectRecord o;
    o.styleA = 1;
    EXPECT_EQ(&PictureOptions(o).shownPicture(), &o.picture(1));  // no picture 2
    o.picture(2).width = o.picture(2).height = 1;
    o.picture(2).rgb.assign(3, 0);
    EXPECT_EQ(&PictureOptions(o).shownPicture(), &o.picture(2));

    // The writable view refers to the record, so its setter writes styleA of o even through a
    // const view. A PictureOptions built afterwards sees the change.
    const BasicPictureOptions writable{o};
    writable.setShowsSecondPicture(false);
    EXPECT_EQ(o.styleA, 0);
    EXPECT_EQ(&PictureOptions(o).shownPicture(), &o.picture(1));
}

// Slot map for animated pictures: frames in styleA, current frame in styleB, speed in param4, auto
// play in transparent2, looping in param1, hiding at the end in transparent3, the end script in
// blend and the timer id in gifTimerId.
TEST(ObjectViews, AnimationSlots) {
    ObjectRecord o;
    o.kind = KIND_ANIMATED_GIF;
    o.styleA = 12;
    o.styleB = 3;
    o.param4 = 150;
    o.transparent2 = 1;
    o.param1 = 0;
    o.transparent3 = 1;
    o.blend = 1;
    o.gifTimerId = 4711;
    const BasicAnimation animation{o};
    EXPECT_EQ(animation.frameCount(), 12);
    EXPECT_EQ(animation.currentFrame(), 3);
    EXPECT_EQ(animation.speedPercent(), 150);
    EXPECT_TRUE(animation.autoPlay());
    EXPECT_FALSE(animation.loops());
    EXPECT_TRUE(animation.hidesAtEnd());
    EXPECT_TRUE(animation.runsScriptAtEnd());
    EXPECT_EQ(animation.timerId(), 4711);
    animation.setCurrentFrame(0);
    EXPECT_EQ(o.styleB, 0);
}

}  // namespace
