// Objects as the commands see them: finding a command's target by name, showing and hiding
// (groups included), moving, and the mirror objects that show built-in values.
#include <cstdlib>
#include <unordered_set>

#include "presentation/presenter.h"
#include "script/evaluator.h"

namespace kvr::presentation {

namespace {

// Member groups are followed at most this deep, and every object is visited once per
// operation: a group that contains itself (directly or through other groups) is not followed
// again.
constexpr int kMaxGroupDepth = 32;

// "Btn[i]" → "Btn3" with the numeric variable i = 3, "Btn[2]" → "Btn2"; other names unchanged.
std::string applyIndexSuffix(const std::string& name, const script::VariableStore* vars) {
    const size_t open = name.find('[');
    const size_t close = name.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return name;
    const std::string inner = name.substr(open + 1, close - open - 1);
    long long index = 0;
    if (vars != nullptr) {
        if (const script::Variable* v = vars->find(inner)) {
            index = static_cast<long long>(v->number);
        } else {
            index = std::strtoll(inner.c_str(), nullptr, 10);
        }
    } else {
        index = std::strtoll(inner.c_str(), nullptr, 10);
    }
    return name.substr(0, open) + std::to_string(index);
}

bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

ObjectRecord* Presenter::findTarget(const std::string& rawName) {
    script::VariableStore* vars = services_.evaluator ? &services_.evaluator->variables() : nullptr;
    std::string name = applyIndexSuffix(rawName, vars);
    if (vars != nullptr) name = vars->objectArgument(name);
    const auto after = [&](const char* prefix) {
        return name.substr(name.find(prefix) + std::char_traits<char>::length(prefix));
    };
    if (contains(name, "Master Layer::"))
        return Stage::findObjectOnPage(stage_.masterLayer(), after("Master Layer::"), true);
    if (contains(name, "Master Page::"))
        return Stage::findObjectOnPage(stage_.masterPage(), after("Master Page::"), true);
    if (contains(name, "CBK_")) return findMirror(name);
    const size_t sep = name.find("::");
    if (sep != std::string::npos && sep >= 1) {
        const std::string pagePart = lowerCopy(name.substr(0, sep));
        for (Page& page : project().pages)
            if (lowerCopy(page.pageName) == pagePart)
                return Stage::findObjectOnPage(page, name.substr(sep + 2), true);
        return nullptr;
    }
    Page* page = stage_.currentPage();
    return page ? Stage::findObjectOnPage(*page, name, true) : nullptr;
}

ObjectRecord* Presenter::findMatrixTarget(const std::string& rawName) {
    size_t closes = 0;
    for (char c : rawName) closes += (c == ']');
    if (closes > 1) return findTarget(rawName);
    const size_t open = rawName.find('[');
    if (open == std::string::npos) return nullptr;
    return findTarget(rawName.substr(0, open));
}

ObjectRecord* Presenter::findMirror(const std::string& name) {
    if (ObjectRecord* o = Stage::findObjectOnPage(stage_.masterLayer(), name, true)) return o;
    if (ObjectRecord* o = Stage::findObjectOnPage(stage_.masterPage(), name, true)) return o;
    Page* page = stage_.currentPage();
    return page ? Stage::findObjectOnPage(*page, name, true) : nullptr;
}

void Presenter::writeMirror(const std::string& name, const std::string& text) {
    ObjectRecord* object = findMirror(name);
    if (object == nullptr) return;
    object->text = text;
    stage_.runtime(*object).layoutValid = false;
    invalidate(gfx::inflate(objectBounds(*object), 2, 2));
}

Page& Presenter::pageForHide(const std::string& name) {
    const size_t sep = name.find("::");
    if (sep != std::string::npos) {
        const std::string pagePart = name.substr(0, sep);
        if (pagePart == "Master Page" || pagePart == kMasterPageName) return stage_.masterPage();
        if (pagePart == "Master Layer" || pagePart == kMasterLayerName) return stage_.masterLayer();
        for (Page& page : project().pages)
            if (page.pageName == pagePart) return page;
    }
    if (Page* current = stage_.currentPage()) return *current;
    return stage_.masterPage();
}

void Presenter::setHidden(Page& page, ObjectRecord& object, bool hidden) {
    VisitedObjects visited;
    setHiddenGuarded(page, object, hidden, 0, visited);
}

void Presenter::setHiddenGuarded(Page& page, ObjectRecord& object, bool hidden, int depth,
                                 VisitedObjects& visited) {
    visited.insert(&object);
    if (object.kind == KIND_GROUP && depth < kMaxGroupDepth) {
        for (const std::string& member : object.lines) {
            ObjectRecord* m = Stage::findObjectOnPage(page, member, false);
            if (m == nullptr || visited.count(m) != 0) continue;
            setHiddenGuarded(page, *m, hidden, depth + 1, visited);
            invalidate(gfx::inflate(objectBounds(*m), 2, 2));
        }
    }
    object.hidden = hidden ? 1 : 0;
}

void Presenter::moveObject(Page& page, ObjectRecord& object, int left, int top, bool sizeChanged) {
    VisitedObjects visited;
    moveGuarded(page, object, left, top, sizeChanged, 0, visited);
}

void Presenter::moveGuarded(Page& page, ObjectRecord& object, int left, int top, bool sizeChanged,
                            int depth, VisitedObjects& visited) {
    visited.insert(&object);
    if (object.kind == KIND_GROUP) {
        if (object.lines.empty()) return;
        if (depth < kMaxGroupDepth) {
            for (const std::string& member : object.lines) {
                ObjectRecord* m = Stage::findObjectOnPage(page, member, false);
                if (m == nullptr || visited.count(m) != 0) continue;
                const long long ml = static_cast<long long>(m->rect.left) + left - object.rect.left;
                const long long mt = static_cast<long long>(m->rect.top) + top - object.rect.top;
                invalidate(gfx::inflate(objectBounds(*m), 1, 1));
                moveGuarded(page, *m, gfx::clampCoord(ml), gfx::clampCoord(mt), false, depth + 1, visited);
                invalidate(gfx::inflate(objectBounds(*m), 1, 1));
            }
        }
    }
    const long long width = static_cast<long long>(object.rect.right) - object.rect.left;
    const long long height = static_cast<long long>(object.rect.bottom) - object.rect.top;
    object.rect.left = left;
    object.rect.top = top;
    object.rect.right = gfx::clampCoord(left + width);
    object.rect.bottom = gfx::clampCoord(top + height);
    (void)sizeChanged;  // picture views and hosted windows follow once those components exist
    stage_.runtime(object).layoutValid = false;
}

gfx::Rect Presenter::objectBounds(ObjectRecord& object) {
    return gfx::normalized(gfx::Rect{object.rect.left, object.rect.top, object.rect.right, object.rect.bottom});
}

void Presenter::invalidate(const gfx::Rect& area) {
    const gfx::Size size = clientSize();
    const gfx::Rect clipped = gfx::intersect(area, gfx::Rect{0, 0, size.cx, size.cy});
    invalid_ = gfx::unite(invalid_, clipped);
}

void Presenter::invalidateAll() {
    const gfx::Size size = clientSize();
    invalid_ = gfx::Rect{0, 0, size.cx, size.cy};
}

gfx::Size Presenter::clientSize() const {
    if (clientSize_) return *clientSize_;
    const auto& s = stage_.project().settings;
    return gfx::Size{std::max(0, s.windowWidth), std::max(0, s.windowHeight)};
}

}  // namespace kvr::presentation
