/*
 * Writes print jobs as PDF files through cairo. printText lays text out page by page, and
 * printPicture places one page picture on a single sheet. Both open the document with
 * openDocument, whose user units are the sheet's device pixels, draw, and end with closeDocument,
 * whose result decides whether the job counts as printed. printText first measures the font for
 * each byte code and hands those metrics to layoutPage, which decides the lines of each page.
 */
#include "media/print_job.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cairo-pdf.h>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/ascii.h"
#include "gfx/codepage.h"
#include "media/utf8.h"

namespace kvr::media {

namespace {

// The face the platform's system font has: a font of that name prints in the default font.
constexpr const char* kSystemFace = "System";
// Used when no font is given or when the font is the system face.
constexpr const char* kDefaultFace = "Liberation Serif";
constexpr double kDefaultPoints = 12.0;

// Let unique_ptr release cairo objects, so every early return frees them.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// A PDF document of A4 sheets whose user units are the sheet's device pixels.
struct Document {
    SurfacePtr surface;
    ContextPtr cr;
    std::string error;
};

// The PDF page is the sheet in points, 72 per inch, and the context is scaled back so drawing uses
// device pixels. For example, at 300 dpi a 2480-pixel width becomes 2480 × 0.24 = 595.2 points. A
// failed surface is dropped, so a null cr tells the caller the job could not start.
Document openDocument(const std::string& path, const Sheet& sheet) {
    Document d;
    const double points = 72.0 / sheet.dpi;
    d.surface.reset(
        cairo_pdf_surface_create(path.c_str(), sheet.width * points, sheet.height * points));
    if (cairo_surface_status(d.surface.get()) != CAIRO_STATUS_SUCCESS) {
        d.error = "Could not start print job.";
        d.surface.reset();
        return d;
    }
    cairo_pdf_surface_set_metadata(d.surface.get(), CAIRO_PDF_METADATA_CREATOR, "kvrplayer");
    d.cr.reset(cairo_create(d.surface.get()));
    cairo_scale(d.cr.get(), points, points);
    return d;
}

// The context is destroyed before the surface is finished. Finishing writes out the file, so the
// status is read afterwards and reflects errors in writing.
bool closeDocument(Document& d) {
    d.cr.reset();
    cairo_surface_finish(d.surface.get());
    const bool ok = cairo_surface_status(d.surface.get()) == CAIRO_STATUS_SUCCESS;
    d.surface.reset();
    // The fonts cairo looked up for the job stay cached, with fontconfig's patterns, for the
    // whole process otherwise; jobs are rare, so they are let go of with the document.
    cairo_debug_reset_static_data();
    return ok;
}

// The font's em size in device pixels.
double fontPixels(const std::optional<PrintFont>& font, const Sheet& sheet) {
    // Without a font, or with height 0, the size is 12 points, 50 pixels at 300 dpi. A negative
    // height is taken as the em size and a positive one as a cell height divided by 1.15; at 300
    // dpi, -16 gives 50 and 16 gives about 43.5. The result stays between 1 pixel and half the
    // sheet height.
    const double fallback = kDefaultPoints * sheet.dpi / 72.0;
    if (!font || font->height == 0) return fallback;
    // Screen pixels are 96 per inch; a cell height holds about 1.15 em.
    double px = std::abs(static_cast<double>(font->height)) * sheet.dpi / 96.0;
    if (font->height > 0) px /= 1.15;
    return std::clamp(px, 1.0, sheet.height / 2.0);
}

}  // namespace

PrintOutcome printText(const std::string& pdfPath, std::string_view text,
                       const std::string& codepage, const std::optional<PrintFont>& font,
                       const Sheet& sheet) {
    PrintOutcome outcome;
    Document doc = openDocument(pdfPath, sheet);
    if (!doc.cr) {
        outcome.error = doc.error;
        return outcome;
    }
    cairo_t* cr = doc.cr.get();
    // A font with no face, or named after the system face in any case, prints in kDefaultFace at
    // the default size with no italic or bold; a weight of 600 or more prints bold.
    const bool ownFont =
        font && !font->face.empty() && !ascii::equalsNoCase(font->face, kSystemFace);
    const std::optional<PrintFont> used = ownFont ? font : std::nullopt;
    cairo_select_font_face(
        cr, used ? used->face.c_str() : kDefaultFace,
        used && used->italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        used && used->weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontPixels(used, sheet));
    cairo_set_source_rgb(cr, 0, 0, 0);

    // The 256 character codes: their text for cairo and their advance widths.
    gfx::CodepageDecoder decoder(codepage);
    std::array<std::string, 256> glyphText;
    PrintMetrics metrics;
    // Each byte from 32 to 255 except 127 is decoded with the job's codepage into UTF-8 and
    // measured. Lower codes and 127 get no text, so they print nothing.
    for (int c = 32; c < 256; ++c) {
        if (c == 127) continue;
        const char byte = static_cast<char>(c);
        const std::u32string u =
            decoder.decode(std::string_view(&byte, 1), decoder.defaultCodepage());
        for (char32_t ch : u) appendUtf8(glyphText[c], ch);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, glyphText[c].c_str(), &ext);
        metrics.widths[c] = static_cast<int>(std::lround(ext.x_advance));
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    // A line is the font's height rounded up, at least 1; a tab stop is eight widths of x, e.g.
    // 200 pixels when x advances 25.
    metrics.lineHeight = std::max(1, static_cast<int>(std::ceil(fe.height)));
    metrics.tabWidth = std::max(1, 8 * metrics.widths['x']);

    const SheetLayout layout = sheetLayout(sheet.width, sheet.height);
    size_t start = 0;
    int number = 0;
    std::string run;
    // A do-while, so an empty text still gives one page, numbered 1. Each pass lays out one page
    // from start, draws its lines and its number, and continues at page.next.
    do {
        ++number;
        const LaidPage page = layoutPage(text, start, layout.text, metrics);
        for (const LaidLine& line : page.lines) {
            const std::string_view piece = text.substr(line.offset, line.length);
            // Runs between tabs, each at its expanded position.
            size_t from = 0;
            while (from < piece.size()) {
                size_t to = from;
                while (to < piece.size() && piece[to] != '\t') ++to;
                if (to > from) {
                    run.clear();
                    for (size_t i = from; i < to; ++i)
                        run += glyphText[static_cast<unsigned char>(piece[i])];
                    const int x = layout.text.left + advanceOf(piece.substr(0, from), metrics);
                    // line.y is the line's top; the baseline lies ascent below it.
                    cairo_move_to(cr, x, line.y + fe.ascent);
                    cairo_show_text(cr, run.c_str());
                }
                // Steps over the tab itself; the next run's x comes from advanceOf over everything
                // before it, tabs included.
                from = to + 1;
            }
        }
        const std::string pageNumber = std::to_string(number);
        cairo_move_to(cr, layout.numberX, layout.numberY + fe.ascent);
        cairo_show_text(cr, pageNumber.c_str());
        cairo_show_page(cr);
        start = page.next;
    } while (start < text.size());
    if (!closeDocument(doc)) {
        outcome.error = "Could not start print job.";
        return outcome;
    }
    outcome.printed = true;
    outcome.pages = number;
    return outcome;
}

// The picture's width is scalePercent of the sheet width, and its height keeps the page's
// proportions. Any scale other than 100 centres it through the left edge, which turns negative
// above 100. For example, with sheet 2480, page 800×600 and 50 %, width is 1240, height 930, left
// 620 and right 1860. A non-positive argument gives the default rectangle.
PrintRect pictureDestination(int sheetWidth, int pageWidth, int pageHeight, int scalePercent) {
    PrintRect r;
    if (sheetWidth <= 0 || pageWidth <= 0 || pageHeight <= 0 || scalePercent <= 0) return r;
    const double f = scalePercent * 0.01;
    // Far beyond the sheet nothing more can be seen; the bound keeps the sizes in range.
    const double width = std::min(sheetWidth * f, 1.0e6);
    r.right = static_cast<int>(width);
    r.bottom =
        static_cast<int>(std::min(r.right * (static_cast<double>(pageHeight) / pageWidth), 1.0e6));
    const int left = scalePercent == 100 ? 0 : static_cast<int>((1.0 - f) * sheetWidth * 0.5);
    r.left = left;
    r.right += left;
    return r;
}

PrintOutcome printPicture(const std::string& pdfPath, const gfx::Surface& page, int scalePercent,
                          const PrintRect& crop, const Sheet& sheet) {
    PrintOutcome outcome;
    if (sheet.width <= 0 || sheet.height <= 0) {
        outcome.error = "Printer driver problem....";
        return outcome;
    }
    // The part to print, within the page picture.
    PrintRect source{0, 0, page.width(), page.height()};
    // A crop with positive width and height is clamped to the picture; if clamping leaves no area,
    // the sheet prints blank.
    if (crop.width() > 0 && crop.height() > 0) {
        source.left = std::clamp(crop.left, 0, page.width());
        source.top = std::clamp(crop.top, 0, page.height());
        source.right = std::clamp(crop.right, 0, page.width());
        source.bottom = std::clamp(crop.bottom, 0, page.height());
    }
    Document doc = openDocument(pdfPath, sheet);
    if (!doc.cr) {
        outcome.error = doc.error;
        return outcome;
    }
    cairo_t* cr = doc.cr.get();
    const PrintRect dest =
        pictureDestination(sheet.width, page.width(), page.height(), scalePercent);
    // When nothing can be drawn, the sheet still comes out empty and counts as one page.
    if (page.valid() && dest.width() > 0 && dest.height() > 0 && source.width() > 0 &&
        source.height() > 0) {
        // Rows are copied unchanged into a cairo RGB24 image; the flush before writing its data
        // and mark_dirty after it are what cairo requires for direct access.
        SurfacePtr image(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, source.width(), source.height()));
        if (cairo_surface_status(image.get()) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(image.get());
            unsigned char* data = cairo_image_surface_get_data(image.get());
            const int stride = cairo_image_surface_get_stride(image.get());
            for (int y = 0; y < source.height(); ++y)
                std::memcpy(data + static_cast<size_t>(y) * stride,
                            page.row(source.top + y) + source.left,
                            static_cast<size_t>(source.width()) * sizeof(gfx::Pixel));
            cairo_surface_mark_dirty(image.get());
            cairo_save(cr);
            cairo_rectangle(cr, dest.left, dest.top, dest.width(), dest.height());
            cairo_clip(cr);
            // Clipped to the destination, the source is scaled by destination size over source
            // size, e.g. 400×300 into 1240×930 is 3.1 both ways. Nearest filtering keeps pixels
            // hard-edged instead of blending them.
            cairo_translate(cr, dest.left, dest.top);
            cairo_scale(cr, static_cast<double>(dest.width()) / source.width(),
                        static_cast<double>(dest.height()) / source.height());
            cairo_set_source_surface(cr, image.get(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    }
    cairo_show_page(cr);
    if (!closeDocument(doc)) {
        outcome.error = "Could not start print job.";
        return outcome;
    }
    outcome.printed = true;
    outcome.pages = 1;
    return outcome;
}

}  // namespace kvr::media
