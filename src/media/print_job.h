// The two print jobs drawn with cairo into a PDF document: the text job (an object's text over
// as many sheets as it needs, with margins and page numbers) and the picture job (the page as
// shown, or the part under an object, on one sheet).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gfx/surface.h"
#include "media/print_layout.h"

namespace kvr::media {

// The paper: A4 at 300 dots per inch, printable to its edges.
struct Sheet {
    int width = 2480;
    int height = 3508;
    int dpi = 300;
};

// A font made from an object's font description: height in screen pixels as stored (< 0 the
// character height, > 0 the cell height, 0 the default), weight 100..900.
struct PrintFont {
    std::string face;
    int height = 0;
    int weight = 400;
    bool italic = false;
};

struct PrintOutcome {
    bool printed = false;
    int pages = 0;
    std::string error;  // one sentence when not printed
};

// The text job: 8-bit text in `codepage`; without a font, or with one named like the system's
// own font, the printer's default font (12 points).
PrintOutcome printText(const std::string& pdfPath, std::string_view text,
                       const std::string& codepage, const std::optional<PrintFont>& font,
                       const Sheet& sheet = {});

// Where the picture job puts the page on the sheet: the page `pageWidth` × `pageHeight` is
// scaled to `scalePercent` of the printable width (its height by the page's proportions) and
// centred across; an empty rectangle when nothing is drawn.
PrintRect pictureDestination(int sheetWidth, int pageWidth, int pageHeight, int scalePercent);

// The picture job: `page` scaled as above; a non-empty `crop` (page coordinates) prints that
// part of the page instead, stretched to the same place.
PrintOutcome printPicture(const std::string& pdfPath, const gfx::Surface& page, int scalePercent,
                          const PrintRect& crop, const Sheet& sheet = {});

}  // namespace kvr::media
