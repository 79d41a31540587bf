/*
 * Resolves page and object names to pointers into a Project, splitting qualified names at the
 * first "::" and comparing with ASCII-only lower-casing. The const forms do the searching, and the
 * mutable forms cast the result back; the mutable FindObject and FindPageOfName reset the master
 * names first. Each lookup returns the first match in list order, or null.
 */
#include "document/lookup.h"

#include <string>

namespace kvr::document {
namespace {

struct Split {
    std::string_view page;
    std::string_view object;
    bool qualified;
};

// Only the first "::" splits, so "A::B::C" gives page "A" and object "B::C"; a bare name has an
// empty page part.
Split split(std::string_view name) {
    size_t sep = name.find("::");
    if (sep == std::string_view::npos) return {{}, name, false};
    return {name.substr(0, sep), name.substr(sep + 2), true};
}

bool equalsMaybeIgnoringCase(std::string_view a, std::string_view b, bool ignoreCase) {
    // Lower-casing keeps the length, so strings of different sizes can never match.
    if (a.size() != b.size()) return false;
    if (!ignoreCase) return a == b;
    return lowerCopy(a) == lowerCopy(b);
}

}  // namespace

// Only bytes A to Z change; every other byte, including the bytes of multi-byte characters, is
// copied unchanged.
std::string lowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

const Page* FindPageByName(const Project& project, std::string_view name, bool ignoreCase,
                           std::string_view previousPageName) {
    // The LASTPAGE test is exact even when ignoreCase is set, so "lastpage" is looked up as an
    // ordinary page name.
    if (name == kLastPageName) name = previousPageName;
    for (const Page& page : project.pages)
        if (equalsMaybeIgnoringCase(page.pageName, name, ignoreCase)) return &page;
    return nullptr;
}

const ObjectRecord* FindObjectOnPage(const Page& page, std::string_view name, bool ignoreCase) {
    for (const ObjectRecord& object : page.objects)
        if (equalsMaybeIgnoringCase(object.name, name, ignoreCase)) return &object;
    return nullptr;
}

const ObjectRecord* FindObject(const Project& project, std::string_view qualifiedName,
                               const Page* currentPage) {
    Split s = split(qualifiedName);
    const Page* page = nullptr;
    if (!s.qualified) {
        page = currentPage;
    } else {
        std::string lower = lowerCopy(s.page);
        // The master page is named by its fixed name, by "Master Page", or by any case of "master
        // page"; "master page 000" matches none of these and is looked for in the page list
        // instead. Objects are then matched ignoring case.
        if (s.page == kMasterPageName || s.page == "Master Page" || lower == "master page") {
            page = &project.masterPage;
        } else if (s.page == kMasterLayerName || s.page == "Master Layer" || lower == "master layer") {
            page = &project.masterLayer;
        } else {
            for (const Page& p : project.pages) {
                if (lowerCopy(p.pageName) == lower) {
                    page = &p;
                    break;
                }
            }
        }
    }
    if (!page) return nullptr;
    return FindObjectOnPage(*page, s.object, true);
}

const Page* FindPageOfName(const Project& project, std::string_view qualifiedName,
                           const Page* currentPage) {
    Split s = split(qualifiedName);
    if (!s.qualified) return currentPage;
    // Unlike FindObject, this compares exactly, so "master page::X" or a page name in another case
    // gives null.
    if (s.page == kMasterPageName || s.page == "Master Page") return &project.masterPage;
    if (s.page == kMasterLayerName || s.page == "Master Layer") return &project.masterLayer;
    for (const Page& p : project.pages)
        if (p.pageName == s.page) return &p;
    return nullptr;
}

Page* FindPageByName(Project& project, std::string_view name, bool ignoreCase,
                     std::string_view previousPageName) {
    // The const_cast is sound because the page belongs to a non-const Project; this form does not
    // reset the master names.
    return const_cast<Page*>(
        FindPageByName(static_cast<const Project&>(project), name, ignoreCase, previousPageName));
}
ObjectRecord* FindObjectOnPage(Page& page, std::string_view name, bool ignoreCase) {
    return const_cast<ObjectRecord*>(FindObjectOnPage(static_cast<const Page&>(page), name, ignoreCase));
}
ObjectRecord* FindObject(Project& project, std::string_view qualifiedName, const Page* currentPage) {
    ResetMasterNames(project);
    return const_cast<ObjectRecord*>(
        FindObject(static_cast<const Project&>(project), qualifiedName, currentPage));
}
Page* FindPageOfName(Project& project, std::string_view qualifiedName, const Page* currentPage) {
    ResetMasterNames(project);
    return const_cast<Page*>(FindPageOfName(static_cast<const Project&>(project), qualifiedName, currentPage));
}

void ResetMasterNames(Project& project) {
    project.masterPage.pageName = kMasterPageName;
    project.masterLayer.pageName = kMasterLayerName;
}

}  // namespace kvr::document
