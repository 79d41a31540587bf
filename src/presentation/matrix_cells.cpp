#include "presentation/matrix_cells.h"

#include <cstddef>

namespace kvr::presentation {

namespace {
// A matrix larger than this is a damaged record; it gets no cells rather than a huge allocation.
constexpr long long kMaxCells = 1 << 24;
}  // namespace

void MatrixCells::ensure(int columns, int rows, uint8_t initial) {
    if (columns == columns_ && rows == rows_ && !cells_.empty()) return;
    columns_ = columns;
    rows_ = rows;
    cells_.clear();
    if (columns <= 0 || rows <= 0 || static_cast<long long>(columns) * rows > kMaxCells) return;
    cells_.assign(static_cast<size_t>(columns) * rows, initial);
}

void MatrixCells::set(int column, int row, uint8_t value) {
    if (cells_.empty()) return;
    if (column < 0 || row < 0 || column > columns_ || row > rows_) return;
    const int c0 = column == 0 ? 1 : column, c1 = column == 0 ? columns_ : column;
    const int r0 = row == 0 ? 1 : row, r1 = row == 0 ? rows_ : row;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            cells_[static_cast<size_t>(r - 1) * columns_ + (c - 1)] = value;
}

int MatrixCells::get(int column, int row) const {
    if (cells_.empty() || column < 1 || row < 1 || column > columns_ || row > rows_) return -1;
    return cells_[static_cast<size_t>(row - 1) * columns_ + (column - 1)];
}

CellPosition matrixCellAt(int x, int y, int left, int top, int offsetX, int offsetY, int cellW,
                          int cellH, int columns, int rows) {
    if (cellW <= 0 || cellH <= 0) return {-1, -1};
    const long long dx = static_cast<long long>(x) + offsetX - left;
    const long long dy = static_cast<long long>(y) + offsetY - top;
    long long c = dx / cellW + 1;
    long long r = dy / cellH + 1;
    // Integer division truncates toward zero, so a point just left of the grid would count as
    // column 1; only points at or right of the left edge are in the grid.
    if (dx < 0 || c < 1 || c > columns) c = -1;
    if (dy < 0 || r < 1 || r > rows) r = -1;
    return {static_cast<int>(c), static_cast<int>(r)};
}

}  // namespace kvr::presentation
