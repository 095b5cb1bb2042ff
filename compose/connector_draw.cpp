#include "compose/connector_draw.h"

#include "platform/exit.h"

namespace kin {

namespace {

constexpr int JUNCTION_ROW = 16;
constexpr int LAST_ROW_BEFORE_JUNCTION = 14;
constexpr int FIRST_ROW_AFTER_JUNCTION = 18;

// A connector generation that has a column of its own; 0 is reported by the
// callers as an internal error before this is asked.
bool has_connector_column(int16_t g) { return g >= 1 && g < GENERATIONS; }

struct Piece {
  TileCode row15, row16, row17;
  bool to_previous, to_next;
};

// Indexed by ConnectorKind 1..7.
constexpr Piece PIECES[] = {
    {TILE_VLINE_LEFT, TILE_TEE, TILE_VLINE_LEFT, true, true},                   // JOIN_MIDDLE
    {TILE_CLEAR, TILE_CORNER_TOP_LEFT, TILE_VLINE_LEFT, false, true},          // JOIN_FIRST
    {TILE_VLINE_LEFT, TILE_CORNER_BOTTOM_LEFT, TILE_CLEAR, true, false},       // JOIN_LAST
    {TILE_VLINE_LEFT, TILE_VLINE_LEFT, TILE_VLINE_LEFT, true, true},           // PASS_THROUGH
    {TILE_CLEAR, TILE_HLINE, TILE_CLEAR, false, false},                        // ONLY_CHILD
    {TILE_CLEAR, TILE_VLINE_LEFT_LOWER, TILE_VLINE_LEFT, false, true},         // LINE_START
    {TILE_VLINE_LEFT, TILE_VLINE_LEFT_UPPER, TILE_CLEAR, true, false},         // LINE_END
};

}  // namespace

void draw_connector(UnitGrid& grid, GapRow& gap, const GapShape& shape, int16_t g,
                    ConnectorKind kind) {
  if (g == 0) fatal_error(20);
  if (!has_connector_column(g) || kind < JOIN_MIDDLE || kind > LINE_END) return;
  const int k = connector_column(g);
  const Piece& piece = PIECES[kind - JOIN_MIDDLE];
  grid.at(k, JUNCTION_ROW - 1) = piece.row15;
  grid.at(k, JUNCTION_ROW) = piece.row16;
  grid.at(k, JUNCTION_ROW + 1) = piece.row17;
  if (piece.to_previous) draw_line_to_previous_unit(grid, g);
  if (piece.to_next) draw_line_to_next_unit(grid, gap, shape, g);
}

void draw_line_to_previous_unit(UnitGrid& grid, int16_t g) {
  if (g == 0) fatal_error(21);
  if (!has_connector_column(g)) return;
  const int k = connector_column(g);
  for (int r = 0; r <= LAST_ROW_BEFORE_JUNCTION; ++r) grid.at(k, r) = TILE_VLINE_LEFT;
}

void draw_line_to_next_unit(UnitGrid& grid, GapRow& gap, const GapShape& shape, int16_t g) {
  if (g == 0) fatal_error(22);
  if (!has_connector_column(g)) return;
  const int k = connector_column(g);
  for (int r = FIRST_ROW_AFTER_JUNCTION; r < CELL_ROWS; ++r) grid.at(k, r) = TILE_VLINE_LEFT;
  // The piece that carries the line across the gap strip to the next unit.
  const int depth = shape.depth < 0 ? 0 : (shape.depth > SUB_ROWS ? SUB_ROWS : shape.depth);
  for (int sub = 0; sub < depth; ++sub) gap.cell[k][sub] = shape.piece[sub];
}

}  // namespace kin
