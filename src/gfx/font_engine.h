// FreeType state shared by a FontLibrary and the fonts it created (internal).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

#include "gfx/codepage.h"

namespace kvr::gfx {

struct FontEngine {
    FT_Library library = nullptr;
    std::shared_ptr<CodepageDecoder> decoder;
    ~FontEngine() {
        if (library) FT_Done_FreeType(library);
    }
};

}  // namespace kvr::gfx
