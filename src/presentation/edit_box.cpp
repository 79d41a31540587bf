/*
 * Writes an Edit box's text into the variables its binding names: the text variable only when one
 * is named, the number variable only when the binding yields a number for the text.
 */
#include "presentation/edit_box.h"

#include <optional>

#include "document/object_views.h"
#include "script/variables.h"

namespace kvr::presentation {

void publishEditBoxText(script::VariableStore& vars, const document::ObjectRecord& box,
                        const std::string& text) {
    const document::EditBinding binding(box);
    if (!binding.textVariable().empty()) vars.setText(binding.textVariable(), text);
    if (std::optional<double> number = binding.numberFor(text))
        vars.setNumber(binding.numberVariable(), *number);
}

}  // namespace kvr::presentation
