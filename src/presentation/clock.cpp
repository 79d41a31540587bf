// The clock objects: every half second the clock values whose mirror objects are on the page
// are written to their variables and shown.
#include <clocale>

#include "presentation/clock_values.h"
#include "presentation/presenter.h"
#include "script/evaluator.h"

namespace kvr::presentation {

void Presenter::refreshClock() {
    const std::tm local = clock().localTime();
    // Month and weekday names follow the user's language while formatting.
    std::string previous;
    if (const char* current = std::setlocale(LC_TIME, nullptr)) previous = current;
    std::setlocale(LC_TIME, "");
    const std::vector<ClockValue> values = clockValues(local);
    std::setlocale(LC_TIME, previous.empty() ? "C" : previous.c_str());

    script::VariableStore* vars = services_.evaluator ? &services_.evaluator->variables() : nullptr;
    for (const ClockValue& value : values) {
        if (findMirror(value.name) == nullptr) continue;  // only clocks the page shows
        if (vars != nullptr) {
            if (value.isText)
                vars->setText(value.name, value.text);
            else
                vars->setNumber(value.name, value.number);
        }
        writeMirror(value.name, value.text);
    }
}

}  // namespace kvr::presentation
