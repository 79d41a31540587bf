// The drawing-interface vocabulary of the canvas: pens, brushes, modes and flag values, with
// the same numbers the Windows drawing interface uses (documents and scripts store them).
#pragma once

#include <cstdint>

#include "gfx/geometry.h"

namespace kvr::gfx {

enum class PenStyle : std::uint8_t {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5,
    InsideFrame = 6
};

// A pen. Width 0 and 1 both draw one pixel wide; styled (dashed, dotted) pens are always one
// pixel wide, as with the cosmetic pens of the Windows drawing interface.
struct Pen {
    PenStyle style = PenStyle::Solid;
    std::int32_t width = 1;
    ColorRef color = 0;
};

enum class BrushStyle : std::uint8_t { Solid = 0, Hollow = 1, Hatched = 2 };
enum class HatchStyle : std::uint8_t {
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,
    BackwardDiagonal = 3,
    Cross = 4,
    DiagonalCross = 5
};

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    ColorRef color = 0xFFFFFF;
    HatchStyle hatch = HatchStyle::Horizontal;

    static Brush solid(ColorRef c) { return {BrushStyle::Solid, c, HatchStyle::Horizontal}; }
    static Brush hollow() { return {BrushStyle::Hollow, 0, HatchStyle::Horizontal}; }
    static Brush hatched(HatchStyle h, ColorRef c) { return {BrushStyle::Hatched, c, h}; }
};

enum class BkMode : std::uint8_t { Transparent = 1, Opaque = 2 };

// Binary raster operations for pens and brushes (SetROP2).
enum class Rop2Mode : std::uint8_t {
    Black = 1,
    NotMergePen = 2,
    MaskNotPen = 3,
    NotCopyPen = 4,
    MaskPenNot = 5,
    Not = 6,
    XorPen = 7,
    NotMaskPen = 8,
    MaskPen = 9,
    NotXorPen = 10,
    Nop = 11,
    MergeNotPen = 12,
    CopyPen = 13,
    MergePenNot = 14,
    MergePen = 15,
    White = 16
};

// Ternary raster operations for BitBlt and StretchBlt (the common ones).
enum class Rop : std::uint32_t {
    SrcCopy = 0x00CC0020,
    SrcPaint = 0x00EE0086,
    SrcAnd = 0x008800C6,
    SrcInvert = 0x00660046,
    NotSrcCopy = 0x00330008,
    DstInvert = 0x00550009,
    PatCopy = 0x00F00021,
    Blackness = 0x00000042,
    Whiteness = 0x00FF0062
};

// Text alignment flags (SetTextAlign).
namespace ta {
constexpr unsigned kLeft = 0, kRight = 2, kCenter = 6, kTop = 0, kBottom = 8, kBaseline = 24,
                   kUpdateCp = 1;
}

// DrawText flags.
namespace dt {
constexpr unsigned kTop = 0x0, kLeft = 0x0, kCenter = 0x1, kRight = 0x2, kVCenter = 0x4,
                   kBottom = 0x8, kWordBreak = 0x10, kSingleLine = 0x20, kExpandTabs = 0x40,
                   kNoClip = 0x100, kCalcRect = 0x400, kNoPrefix = 0x800, kEndEllipsis = 0x8000;
}

// DrawFrameControl types and states.
namespace dfc {
constexpr unsigned kCaption = 1, kMenu = 2, kScroll = 3, kButton = 4;
}
namespace dfcs {
constexpr unsigned kScrollUp = 0x0, kScrollDown = 0x1, kScrollLeft = 0x2, kScrollRight = 0x3,
                   kButtonCheck = 0x0, kButtonPush = 0x10, kAdjustRect = 0x2000, kInactive = 0x100,
                   kPushed = 0x200, kChecked = 0x400, kFlat = 0x4000, kMono = 0x8000;
}

// DrawEdge edge kinds and border flags.
namespace edge {
constexpr unsigned kRaisedOuter = 1, kSunkenOuter = 2, kRaisedInner = 4, kSunkenInner = 8;
constexpr unsigned kRaised = kRaisedOuter | kRaisedInner, kSunken = kSunkenOuter | kSunkenInner,
                   kEtched = kSunkenOuter | kRaisedInner, kBump = kRaisedOuter | kSunkenInner;
}  // namespace edge
namespace bf {
constexpr unsigned kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kRect = 15, kMiddle = 0x800,
                   kSoft = 0x1000, kAdjust = 0x2000, kFlat = 0x4000, kMono = 0x8000;
}

// The system colours frame controls and edges use (the classic grey scheme by default).
struct SystemColors {
    ColorRef buttonFace = 0xC0C0C0;
    ColorRef buttonHighlight = 0xFFFFFF;
    ColorRef light3d = 0xE0E0E0;
    ColorRef buttonShadow = 0x808080;
    ColorRef darkShadow3d = 0x404040;
    ColorRef buttonText = 0x000000;
    ColorRef grayText = 0x808080;
    ColorRef windowFrame = 0x000000;
    ColorRef scrollBar = 0xE0E0E0;
};

// Metrics the frame controls use (SM_CXEDGE and friends).
struct SystemMetrics {
    std::int32_t cxEdge = 2, cyEdge = 2, cxFrame = 4, cyFrame = 4, cxVScroll = 16, cyHScroll = 16;
};

}  // namespace kvr::gfx
