/*
 * Wraps a project with the current page's index and per-object state keyed by each record's
 * address and made on first request; the lookups pass the project and the current page to the
 * document's name functions.
 */
#include "presentation/stage.h"

#include <algorithm>

namespace kvr::presentation {

Stage::Stage(document::Project& project) : project_(project) {}

Page* Stage::currentPage() {
    // setCurrentIndex takes any value unchecked, so the range is tested here on every call.
    if (current_ < 0 || current_ >= pageCount()) return nullptr;
    return &project_.pages[static_cast<size_t>(current_)];
}

void Stage::setCurrentIndex(int index) { current_ = index; }

int Stage::indexOf(const Page* page) const {
    for (size_t i = 0; i < project_.pages.size(); ++i)
        if (&project_.pages[i] == page) return static_cast<int>(i);
    return -1;
}

Page* Stage::findPageByName(std::string_view name, bool ignoreCase) {
    return document::FindPageByName(project_, name, ignoreCase, previousPageName);
}

ObjectRecord* Stage::findObjectOnPage(Page& page, std::string_view name, bool ignoreCase) {
    return document::FindObjectOnPage(page, name, ignoreCase);
}

ObjectRecord* Stage::findObject(std::string_view qualifiedName) {
    return document::FindObject(project_, qualifiedName, currentPage());
}

Page* Stage::findPageOfName(std::string_view qualifiedName) {
    return document::FindPageOfName(project_, qualifiedName, currentPage());
}

Page* Stage::pageHolding(const ObjectRecord* object) {
    // Tests by address whether the pointer falls inside the page's object array, so only a pointer
    // to a stored record matches, never a copy of one.
    auto holds = [object](Page& page) {
        return !page.objects.empty() && object >= page.objects.data() &&
               object < page.objects.data() + page.objects.size();
    };
    if (object == nullptr) return nullptr;
    if (Page* current = currentPage(); current && holds(*current)) return current;
    if (holds(project_.masterPage)) return &project_.masterPage;
    if (holds(project_.masterLayer)) return &project_.masterLayer;
    for (Page& p : project_.pages)
        if (holds(p)) return &p;
    return nullptr;
}

ObjectRuntime& Stage::runtime(const ObjectRecord& object) {
    // An unseen address gets an empty slot, filled here; a record at another address therefore
    // starts with fresh state.
    auto& slot = runtime_[&object];
    if (!slot) slot = std::make_unique<ObjectRuntime>();
    return *slot;
}

}  // namespace kvr::presentation
