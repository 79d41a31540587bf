/*
 * Resolves the names used by commands, page links and lookups into pages and objects of a Project.
 * Each function applies its own rule for qualified "page::object" names, the master page and
 * layer, and letter case. The const forms do the searching and the mutable forms wrap them;
 * FindObject, FindPageOfName and FindScriptLinkObject (through FindObject) give the masters their
 * fixed names before looking. Command target names can first go through ApplyIndexSuffix, which
 * turns a bracketed index into a number appended to the name.
 */
#include "document/name_lookup.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/ascii.h"

namespace kvr::document {
namespace {

struct QualifiedName {
    std::string_view page;
    std::string_view object;
    bool qualified;
};

// Only the first "::" splits: "A::B::C" gives page "A" and object "B::C".
QualifiedName splitQualified(std::string_view name) {
    const size_t sep = name.find("::");
    if (sep == std::string_view::npos) return {{}, name, false};
    return {name.substr(0, sep), name.substr(sep + 2), true};
}

bool sameName(std::string_view a, std::string_view b, bool ignoreCase) {
    return ignoreCase ? ascii::equalsNoCase(a, b) : a == b;
}

bool namesMasterPageExactly(std::string_view pagePart) {
    return pagePart == kMasterPageName || pagePart == "Master Page";
}

bool namesMasterLayerExactly(std::string_view pagePart) {
    return pagePart == kMasterLayerName || pagePart == "Master Layer";
}

// The text after the first occurrence of `marker` in `name` (which holds it).
std::string_view after(std::string_view name, std::string_view marker) {
    return name.substr(name.find(marker) + marker.size());
}

// Turns a variable's value into an index. NaN gives 0, values beyond the long long range clamp to
// its ends, and others truncate toward zero, so 3.9 gives 3 and -2.5 gives -2. The upper bound
// becomes 2^63 as a double, hence the >= test, so every value that reaches the cast fits.
long long truncatedIndex(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLow = static_cast<double>(std::numeric_limits<long long>::min());
    constexpr double kHigh = static_cast<double>(std::numeric_limits<long long>::max());
    if (value <= kLow) return std::numeric_limits<long long>::min();
    if (value >= kHigh) return std::numeric_limits<long long>::max();
    return static_cast<long long>(value);
}

// The first of master layer, master page and current page holding an object named `name`.
ObjectRecord* findOnMastersThenPage(Project& project, std::string_view name, Page* currentPage,
                                    bool ignoreCase) {
    // The master layer is searched first, so an object there shadows a same-named one on the
    // master page or the current page.
    if (ObjectRecord* o = FindObjectOnPage(project.masterLayer, name, ignoreCase)) return o;
    if (ObjectRecord* o = FindObjectOnPage(project.masterPage, name, ignoreCase)) return o;
    return currentPage ? FindObjectOnPage(*currentPage, name, ignoreCase) : nullptr;
}

}  // namespace

const Page* FindPageByName(const Project& project, std::string_view name, bool ignoreCase,
                           std::string_view previousPageName) {
    if (name == kLastPageName) name = previousPageName;
    for (const Page& page : project.pages)
        if (sameName(page.pageName, name, ignoreCase)) return &page;
    return nullptr;
}

Page* FindPageByName(Project& project, std::string_view name, bool ignoreCase,
                     std::string_view previousPageName) {
    return const_cast<Page*>(
        FindPageByName(static_cast<const Project&>(project), name, ignoreCase, previousPageName));
}

// Always compares with ascii::equalsNoCase, whatever case the caller uses.
int FindPageIndex(const Project& project, std::string_view name) {
    for (size_t i = 0; i < project.pages.size(); ++i)
        if (ascii::equalsNoCase(project.pages[i].pageName, name)) return static_cast<int>(i);
    return -1;
}

const ObjectRecord* FindObjectOnPage(const Page& page, std::string_view name, bool ignoreCase) {
    for (const ObjectRecord& object : page.objects)
        if (sameName(object.name, name, ignoreCase)) return &object;
    return nullptr;
}

ObjectRecord* FindObjectOnPage(Page& page, std::string_view name, bool ignoreCase) {
    return const_cast<ObjectRecord*>(
        FindObjectOnPage(static_cast<const Page&>(page), name, ignoreCase));
}

const ObjectRecord* FindObject(const Project& project, std::string_view qualifiedName,
                               const Page* currentPage) {
    const QualifiedName q = splitQualified(qualifiedName);
    const Page* page = nullptr;
    if (!q.qualified) {
        page = currentPage;
    } else if (namesMasterPageExactly(q.page) || ascii::equalsNoCase(q.page, "master page")) {
        page = &project.masterPage;
    } else if (namesMasterLayerExactly(q.page) || ascii::equalsNoCase(q.page, "master layer")) {
        page = &project.masterLayer;
    } else {
        for (const Page& p : project.pages) {
            if (ascii::equalsNoCase(p.pageName, q.page)) {
                page = &p;
                break;
            }
        }
    }
    // A bare name with a null currentPage, or a page part that matches no page, gives null.
    return page ? FindObjectOnPage(*page, q.object, true) : nullptr;
}

ObjectRecord* FindObject(Project& project, std::string_view qualifiedName,
                         const Page* currentPage) {
    ResetMasterNames(project);
    return const_cast<ObjectRecord*>(
        FindObject(static_cast<const Project&>(project), qualifiedName, currentPage));
}

const Page* FindPageOfName(const Project& project, std::string_view qualifiedName,
                           const Page* currentPage) {
    const QualifiedName q = splitQualified(qualifiedName);
    if (!q.qualified) return currentPage;
    if (namesMasterPageExactly(q.page)) return &project.masterPage;
    if (namesMasterLayerExactly(q.page)) return &project.masterLayer;
    for (const Page& p : project.pages)
        if (p.pageName == q.page) return &p;
    return nullptr;
}

Page* FindPageOfName(Project& project, std::string_view qualifiedName, const Page* currentPage) {
    ResetMasterNames(project);
    return const_cast<Page*>(
        FindPageOfName(static_cast<const Project&>(project), qualifiedName, currentPage));
}

Page& FindPageForHide(Project& project, std::string_view name, Page* currentPage) {
    // Only a name holding "::" can pick another page; when that page is not found, the current
    // page (or, without one, the master page) is used. The const FindPageOfName is called so the
    // masters are not renamed.
    if (name.find("::") != std::string_view::npos) {
        if (const Page* named =
                FindPageOfName(static_cast<const Project&>(project), name, currentPage))
            return const_cast<Page&>(*named);
    }
    return currentPage ? *currentPage : project.masterPage;
}

std::string ApplyIndexSuffix(std::string_view name, const VariableNumber& variableNumber) {
    const size_t open = name.find('[');
    const size_t close = name.rfind(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::string(name);
    // Uses the first "[" and the last "]": "A[b[1]]" gives inner "b[1]". Anything after the "]" is
    // dropped, so "A[1]x" becomes "A1".
    const std::string inner(name.substr(open + 1, close - open - 1));
    long long index = 0;
    // A variable's value is preferred; when there is no callback, or it returns nothing, the text
    // is parsed as a decimal. "2" gives 2, and text with no leading digits gives 0.
    if (std::optional<double> value = variableNumber ? variableNumber(inner) : std::nullopt)
        index = truncatedIndex(*value);
    else
        index = std::strtoll(inner.c_str(), nullptr, 10);
    return std::string(name.substr(0, open)) + std::to_string(index);
}

ObjectRecord* FindCommandTarget(Project& project, std::string_view name, Page* currentPage) {
    // The checks run in this order as exact substring tests anywhere in the name, so "Master
    // Layer::" wins over "CBK_" and a page part; the object name is the text after the first
    // occurrence of the marker.
    if (name.find("Master Layer::") != std::string_view::npos)
        return FindObjectOnPage(project.masterLayer, after(name, "Master Layer::"), true);
    if (name.find("Master Page::") != std::string_view::npos)
        return FindObjectOnPage(project.masterPage, after(name, "Master Page::"), true);
    if (name.find("CBK_") != std::string_view::npos)
        return FindMirrorObject(project, name, currentPage);
    const size_t sep = name.find("::");
    // The sep >= 1 test sends "::Name" to the current page with the whole text as the object name.
    // Only the first page whose name matches is searched; a miss there, or no matching page, gives
    // null with no fallback to the current page.
    if (sep != std::string_view::npos && sep >= 1) {
        const std::string_view pagePart = name.substr(0, sep);
        for (Page& page : project.pages)
            if (ascii::equalsNoCase(page.pageName, pagePart))
                return FindObjectOnPage(page, name.substr(sep + 2), true);
        return nullptr;
    }
    return currentPage ? FindObjectOnPage(*currentPage, name, true) : nullptr;
}

std::optional<std::string> MatrixTargetName(std::string_view name) {
    // With two or more "]" the whole name is kept: "M[1][2]" stays as it is, "M[3]" gives "M", and
    // "M" gives nothing.
    size_t closes = 0;
    for (char c : name) closes += (c == ']');
    if (closes > 1) return std::string(name);
    const size_t open = name.find('[');
    if (open == std::string_view::npos) return std::nullopt;
    return std::string(name.substr(0, open));
}

ObjectRecord* FindMirrorObject(Project& project, std::string_view name, Page* currentPage) {
    return findOnMastersThenPage(project, name, currentPage, true);
}

ObjectRecord* FindReservedObject(Project& project, std::string_view name, Page* currentPage) {
    // Same search order as FindMirrorObject, but names must match in case.
    return findOnMastersThenPage(project, name, currentPage, false);
}

ObjectRecord* FindScriptLinkObject(Project& project, std::string_view name, Page* currentPage) {
    const size_t sep = name.find("::");
    // A name starting with "::" is looked up whole on the current page; any other qualified name
    // follows FindObject's rules, which also renames the masters.
    if (sep == std::string_view::npos || sep == 0)
        return currentPage ? FindObjectOnPage(*currentPage, name, true) : nullptr;
    return FindObject(project, name, currentPage);
}

void ResetMasterNames(Project& project) {
    project.masterPage.pageName = kMasterPageName;
    project.masterLayer.pageName = kMasterLayerName;
}

}  // namespace kvr::document
