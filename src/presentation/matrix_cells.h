// The cell grid of a Matrix object: columns × rows bytes, row-major, 1-based addressing.
#pragma once

#include <cstdint>
#include <vector>

namespace kvr::presentation {

class MatrixCells {
public:
    // Builds the grid when it is missing or its size no longer matches columns × rows
    // (negative or absurd sizes give an empty grid).
    void ensure(int columns, int rows, uint8_t initial);

    // Column 0 means every column of the row, row 0 every row of the column, both 0 every cell.
    // Any index outside 0..columns / 0..rows changes nothing.
    void set(int column, int row, uint8_t value);
    // The value at (column, row), or −1 outside 1..columns, 1..rows.
    int get(int column, int row) const;

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool empty() const { return cells_.empty(); }
    const std::vector<uint8_t>& cells() const { return cells_; }

private:
    int columns_ = 0;
    int rows_ = 0;
    std::vector<uint8_t> cells_;
};

// The cell under page point (x, y) of a matrix at (left, top) whose cells are cellW × cellH:
// {column, row}, each −1 when outside the grid or when the cell size is zero.
struct CellPosition {
    int column;
    int row;
};
CellPosition matrixCellAt(int x, int y, int left, int top, int offsetX, int offsetY, int cellW,
                          int cellH, int columns, int rows);

}  // namespace kvr::presentation
