// Drawing rules of the object kinds, shared by the page renderer. Each painter draws one object
// on the canvas at its effective rectangle (the object's rectangle moved by the drawing offset
// of a clone).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/project.h"
#include "gfx/canvas.h"
#include "presentation/shape_stencils.h"
#include "presentation/stage.h"

namespace kvr::gfx {
class FontLibrary;
}

namespace kvr::presentation {

// Canvas surfaces made from the document's 24-bit pictures, kept while the picture is unchanged.
class PictureCache {
public:
    // Null when the picture is absent.
    const gfx::Surface* surfaceFor(const document::Picture& picture);
    void clear() {
        entries_.clear();
        blends_.clear();
        stencils_.clear();
    }
    // Shapes kept as what they leave in their box.
    ShapeStencils& stencils() { return stencils_; }
    // The blend of every background and picture channel value at one opacity:
    // table[b * 256 + p] = (1 − o)·b + o·p truncated, as the blend computes it pixel by pixel.
    const std::vector<uint8_t>& blendTable(double opacity);

private:
    struct BlendTable {
        double opacity = 0;
        std::vector<uint8_t> table;
    };
    std::vector<BlendTable> blends_;  // the last few opacities
    size_t nextBlend_ = 0;
    struct Entry {
        const uint8_t* data = nullptr;
        size_t size = 0;
        int32_t width = 0, height = 0;
        std::unique_ptr<gfx::Surface> surface;
    };
    std::unordered_map<const document::Picture*, Entry> entries_;
    ShapeStencils stencils_;
};

struct PaintContext {
    gfx::Canvas& canvas;
    Stage& stage;
    gfx::FontLibrary* fonts;  // null: text draws nothing
    PictureCache& pictures;
    const std::function<std::string(const std::string&)>* expandPath = nullptr;
    class VideoObjects* videos = nullptr;  // null: Video objects show their poster only
};

struct DrawTarget {
    ObjectRecord& object;
    ObjectRuntime& runtime;
    gfx::Rect eff;  // effective rectangle
    bool forClone = false;
};

std::shared_ptr<const gfx::Font> objectFont(PaintContext& pc, const document::Font& font);
std::shared_ptr<const gfx::Font> makeFont(PaintContext& pc, int32_t height, int32_t weight,
                                          uint8_t pitchAndFamily, const char* face);

// Shapes (paint_shapes.cpp).
void paintRectangle(PaintContext& pc, DrawTarget& t);
// A raised or sunken ellipse in `box`: outline colours 0 and 1 with fill colour 2 all round,
// then outline colours 3 and 4 again over the lower-right half (the twelve ellipses of the
// style, drawn one by one; paintEllipse paints them from a stencil where it can).
void drawRaisedEllipse(gfx::Canvas& c, const gfx::Rect& box, const gfx::ColorRef* colours);
void paintEllipse(PaintContext& pc, DrawTarget& t);
void paintLine(PaintContext& pc, DrawTarget& t);
void paintPolygon(PaintContext& pc, DrawTarget& t);
void paintAppWindowPanel(PaintContext& pc, DrawTarget& t);

// Text kinds (paint_text.cpp).
void paintText(PaintContext& pc, DrawTarget& t);
void paintTextButton(PaintContext& pc, DrawTarget& t);
void paintParagraph(PaintContext& pc, DrawTarget& t);
void paintEditBox(PaintContext& pc, DrawTarget& t);
void paintPluginPlaceholder(PaintContext& pc, DrawTarget& t);
// A plug-in that crashed or hung and was stopped says so in its rectangle.
void paintPluginStopped(PaintContext& pc, DrawTarget& t);
// A Flash object shown without a Flash player says so in its rectangle.
void paintFlashMissing(PaintContext& pc, DrawTarget& t);
// Sizes a Text or Edit box object for its text as drawing does, without drawing.
void measureTextObject(PaintContext& pc, ObjectRecord& object);

// An Audio visualization's picture, unscaled or stretched to the object (audio_visualizations.cpp).
void paintVisualization(PaintContext& pc, DrawTarget& t);

// Pictures (paint_pictures.cpp).
void paintBitmap(PaintContext& pc, DrawTarget& t);
void paintVideoPoster(PaintContext& pc, DrawTarget& t);
void paintBitmapButton(PaintContext& pc, DrawTarget& t);
void paintMatrix(PaintContext& pc, DrawTarget& t);
void paintAnimatedGif(PaintContext& pc, DrawTarget& t);
// Draws a picture at natural size: opaque, or leaving out the key colour.
void drawPicture(PaintContext& pc, const document::Picture& picture, int x, int y, bool keyed,
                 uint32_t key);
// Blends picture over what the canvas shows at (x, y) (mask: picture 3 of the object, if any).
void drawBlended(PaintContext& pc, const document::Picture& picture, const document::Picture* mask,
                 int x, int y, double opacity, bool keyed, uint32_t key);

}  // namespace kvr::presentation
