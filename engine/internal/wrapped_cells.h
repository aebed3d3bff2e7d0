// INTERNAL to engine/: finds the cells of a table whose text wraps over lines that the
// row's other cells stand between, so that the cell is read within its row.
//
// A web page's table (and many others) stands its cells in the middle of their row: a
// cell that wraps over two lines has its first line above the row's other cells and its
// second below them, each sharing too little height with them to be on their row. Read
// row by row, the cell's text falls apart around its row ("easy-to-use client-side URL
// transfer / libcurl4 7.88.1-10 1,012 kB / library"). A cell's lines are a stack: boxes
// on consecutive rows, their left ends aligned, closer to each other than rows are. When
// a row's other boxes stand beside such a stack, between its first and its last line,
// the stack's rows are that row's cell. A cell that wraps below a row whose cells stand
// at the top (its first line on the row) has no row between its lines, and its further
// lines stay rows of their own.
//
// Pure functions; safe on any thread.
#ifndef SORVANEL_ENGINE_INTERNAL_WRAPPED_CELLS_H_
#define SORVANEL_ENGINE_INTERNAL_WRAPPED_CELLS_H_

#include <cstddef>
#include <vector>

#include "engine/internal/reading_order.h"

namespace sorvanel::engine {

// One row's cells, left to right; a cell is its boxes, top to bottom (one box, or the
// lines of a wrapped cell).
using CellRow = std::vector<std::vector<size_t>>;

// `rows` (indices into `boxes`, top to bottom, each left to right) with the rows that
// hold only further lines of a wrapped cell joined into the row whose other cells stand
// between the cell's lines. Every index stays exactly once.
std::vector<CellRow> JoinWrappedCells(const std::vector<LineBox>& boxes,
                                      const std::vector<std::vector<size_t>>& rows);

}  // namespace sorvanel::engine

#endif  // SORVANEL_ENGINE_INTERNAL_WRAPPED_CELLS_H_
