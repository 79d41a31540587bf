// The pages as the player shows them: which page is current, the page before it, the master
// page and master layer, the name lookups, and the per-object state that only exists while the
// project plays (pointer state, matrix cells, paragraph layout).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/kinds.h"
#include "document/name_lookup.h"
#include "document/project.h"
#include "presentation/matrix_cells.h"

namespace kvr::presentation {

using document::ObjectRecord;
using document::Page;

using document::kMasterLayerName;
using document::kMasterPageName;

// The object kinds, by the document's names (presentation::KIND_TEXT is document::KIND_TEXT).
using document::Kind;
using enum document::Kind;

// State an object has only while the project plays.
struct ObjectRuntime {
    int pointerState = 0;  // 0 normal, 1 hot, 2 pressed
    MatrixCells cells;
    // Paragraph layout, rebuilt when the area or the text changes.
    bool layoutValid = false;
    int layoutWidth = -1, layoutHeight = -1;
    std::vector<std::string> paragraphLines;
    int paragraphFirstLine = 0;
    // A Bitmap whose picture was read from a file on page entry (released on page leave).
    bool externalPicture = false;
};

class Stage {
public:
    explicit Stage(document::Project& project);

    document::Project& project() { return project_; }
    const document::Project& project() const { return project_; }

    // The page shown, or null for a project without pages.
    Page* currentPage();
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    Page& masterPage() { return project_.masterPage; }
    Page& masterLayer() { return project_.masterLayer; }
    Page* firstPage() { return project_.pages.empty() ? nullptr : &project_.pages.front(); }
    int pageCount() const { return static_cast<int>(project_.pages.size()); }
    int indexOf(const Page* page) const;

    std::string previousPageName;

    // First page whose name equals `name` ("LASTPAGE": the previous page's name), lower-cased on
    // both sides with `ignoreCase`. The master page and master layer are not searched.
    Page* findPageByName(std::string_view name, bool ignoreCase);
    // First object of the page whose name equals `name`.
    static ObjectRecord* findObjectOnPage(Page& page, std::string_view name, bool ignoreCase);
    // A qualified name (page "::" object) or a bare name on the current page; master names
    // "Master Page", "master page", "Master Page 000" (and the layer's) find the masters.
    ObjectRecord* findObject(std::string_view qualifiedName);
    // The page part of a qualified name, case-sensitively; the current page for a bare name.
    Page* findPageOfName(std::string_view qualifiedName);
    // The page that holds `object` (current page, masters, or any page), or null.
    Page* pageHolding(const ObjectRecord* object);

    ObjectRuntime& runtime(const ObjectRecord& object);
    // Forgets the runtime state of every object (a new document was loaded).
    void clearRuntime() { runtime_.clear(); }

private:
    document::Project& project_;
    int current_ = 0;
    std::unordered_map<const ObjectRecord*, std::unique_ptr<ObjectRuntime>> runtime_;
};

}  // namespace kvr::presentation
