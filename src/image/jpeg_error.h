// libjpeg's error handling for this library: errors unwind with longjmp to the caller's setjmp,
// so a corrupt stream never reaches libjpeg's default exit(); nothing is printed.
#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

namespace kvr::image::jpeg {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Points `cinfo.err` at `err`, with error exits that jump to `err.jump` and silent messages.
void install(jpeg_common_struct& cinfo, ErrorManager& err);

}  // namespace kvr::image::jpeg
