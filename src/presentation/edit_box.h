// An Edit box hands its text to its bound variables: the text variable takes the text, the
// number variable its integer or real value when the box has a number mode.
#pragma once

#include <string>

#include "document/project.h"

namespace kvr::script {
class VariableStore;
}

namespace kvr::presentation {

void publishEditBoxText(script::VariableStore& vars, const document::ObjectRecord& box,
                        const std::string& text);

}  // namespace kvr::presentation
