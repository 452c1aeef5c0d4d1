/*
 * Gives a table view the common grid look. SetUp sets the font, the selection rules, fixed headers
 * and the green style sheet, then hands the view to TouchScroll. SetColumnWidths sizes or hides
 * the columns from the model's widths in twips.
 */
#include "ui/Grid.h"

#include "ui/Screen.h"
#include "ui/TouchScroll.h"

#include <QHeaderView>
#include <QTableView>

namespace Grid {

void SetUp(QTableView* grid, const Look& look) {
    grid->setFont(Screen::UiFont(look.pointSize));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (look.selectRows)
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(look.selectionMode);
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The vertical header is hidden, but its default section size still sets every row's height.
    grid->verticalHeader()->setDefaultSectionSize(look.rowHeightPx);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    // The selection colours come from look, and name() writes the text colour as #rrggbb.
    grid->setStyleSheet(
        QStringLiteral("QTableView { background: rgb(192,255,192); gridline-color: rgb(0,96,0); "
                       "selection-background-color: rgb(%1,%2,%3); selection-color: %4; }"
                       "QHeaderView::section { background: rgb(0,128,0); color: white; "
                       "border: 1px solid rgb(0,96,0); font-weight: bold; }")
            .arg(look.selectionBackground.red())
            .arg(look.selectionBackground.green())
            .arg(look.selectionBackground.blue())
            .arg(look.selectionText.name()));
    TouchScroll::Apply(grid);
}

void SetColumnWidths(QTableView* grid, int columns, const std::function<int(int)>& widthTwips) {
    for (int c = 0; c < columns; ++c) {
        const int width = widthTwips(c);
        // A width of 0 hides the column, and a negative width leaves it shown at its current
        // width. For example, 1500 twips gives (1500 + 7) / 15 = 100 pixels.
        grid->setColumnHidden(c, width == 0);
        if (width > 0)
            grid->setColumnWidth(c, Screen::Twips(width));
    }
}

} // namespace Grid
