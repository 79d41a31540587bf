#include "presentation/stage.h"

#include <algorithm>
#include <cctype>

namespace kvr::presentation {

std::string lowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trimCopy(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
    return std::string(text.substr(b, e - b));
}

Stage::Stage(document::Project& project) : project_(project) {}

Page* Stage::currentPage() {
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
    std::string wanted(name);
    if (wanted == "LASTPAGE") wanted = previousPageName;
    if (ignoreCase) wanted = lowerCopy(wanted);
    for (Page& page : project_.pages) {
        if (ignoreCase ? lowerCopy(page.pageName) == wanted : page.pageName == wanted) return &page;
    }
    return nullptr;
}

ObjectRecord* Stage::findObjectOnPage(Page& page, std::string_view name, bool ignoreCase) {
    const std::string wanted = ignoreCase ? lowerCopy(name) : std::string(name);
    for (ObjectRecord& object : page.objects) {
        if (ignoreCase ? lowerCopy(object.name) == wanted : object.name == wanted) return &object;
    }
    return nullptr;
}

namespace {

struct QualifiedName {
    std::string pagePart;
    std::string objectPart;
    bool qualified = false;
};

QualifiedName splitQualified(std::string_view name) {
    const size_t sep = name.find("::");
    if (sep == std::string_view::npos) return {{}, std::string(name), false};
    return {std::string(name.substr(0, sep)), std::string(name.substr(sep + 2)), true};
}

}  // namespace

ObjectRecord* Stage::findObject(std::string_view qualifiedName) {
    QualifiedName q = splitQualified(qualifiedName);
    project_.masterPage.pageName = kMasterPageName;
    project_.masterLayer.pageName = kMasterLayerName;
    Page* page = nullptr;
    if (!q.qualified) {
        page = currentPage();
    } else {
        const std::string lower = lowerCopy(q.pagePart);
        if (q.pagePart == kMasterPageName || q.pagePart == "Master Page" || lower == "master page") {
            page = &project_.masterPage;
        } else if (q.pagePart == kMasterLayerName || q.pagePart == "Master Layer" || lower == "master layer") {
            page = &project_.masterLayer;
        } else {
            for (Page& p : project_.pages)
                if (lowerCopy(p.pageName) == lower) { page = &p; break; }
        }
    }
    if (page == nullptr) return nullptr;
    return findObjectOnPage(*page, q.objectPart, true);
}

Page* Stage::findPageOfName(std::string_view qualifiedName) {
    QualifiedName q = splitQualified(qualifiedName);
    project_.masterPage.pageName = kMasterPageName;
    project_.masterLayer.pageName = kMasterLayerName;
    if (!q.qualified) return currentPage();
    if (q.pagePart == kMasterPageName || q.pagePart == "Master Page") return &project_.masterPage;
    if (q.pagePart == kMasterLayerName || q.pagePart == "Master Layer") return &project_.masterLayer;
    for (Page& p : project_.pages)
        if (p.pageName == q.pagePart) return &p;
    return nullptr;
}

Page* Stage::pageHolding(const ObjectRecord* object) {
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
    auto& slot = runtime_[&object];
    if (!slot) slot = std::make_unique<ObjectRuntime>();
    return *slot;
}

}  // namespace kvr::presentation
