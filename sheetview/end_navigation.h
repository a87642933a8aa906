#pragma once
// End+arrow movement: from the cursor to the next boundary between empty and
// occupied cells of the current document, in the direction of the arrow.

namespace krv {

// A cell is occupied when it exists and holds more than attributes.
bool EndMoveStep(int row, int col);

// key: VK_LEFT, VK_UP, VK_RIGHT or VK_DOWN; any other key leaves (col, row)
// as they are. A move left with nothing occupied on the way ends one column
// left of minCol, which the grid's MoveTo clamps with its beep.
void EndMove(int key, int minRow, int minCol, int& col, int& row, int maxCol, int maxRow);

} // namespace krv
