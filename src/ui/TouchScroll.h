#pragma once

class QAbstractScrollArea;
class QScrollBar;
class QTableView;

// Lists and grids for a finger: scroll bars 40 px wide with arrow buttons of 40 x 40 px, and
// kinetic scrolling (the content follows a finger's drag and glides on after a flick). A tap
// still picks a row; the press reaches the list a moment later, once it is clear that the finger
// does not drag.
namespace TouchScroll {

constexpr int BarWidth = 40;

// Every scroll bar of the area, and scrolling by dragging its content (item views scroll by
// pixels, so the content follows the finger).
void Apply(QAbstractScrollArea* area);

// A grid of fixed columns keeps them within its width beside the wider scroll bar: the given
// column (the one whose texts are cut best, a name) gives up what is missing, and the grid never
// scrolls sideways.
void FitColumns(QTableView* grid, int yieldingColumn);

// A scroll bar used as a slider (the hardware dialog's): arrows and thumb of a finger's size.
void ApplyToBar(QScrollBar* bar);

} // namespace TouchScroll
