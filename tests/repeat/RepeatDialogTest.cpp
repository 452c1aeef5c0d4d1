// Frm_opak's widgets: names, the table over its model, what fits, what closes it.

#include "RepeatFixture.h"
#include "TouchSize.h"

#include "repeat/ui/RepeatDialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// Builds every service a RepeatDialog needs from fakes and a virtual clock, opens its screen, then
// checks its controls' object names, limits, sizes and tooltips, as well as how it closes.
TEST(RepeatDialogWidgets, NamedControlsTheTableAndWhatFitsItsColumns) {
    QTemporaryDir dir;
    AppState state;
    VirtualClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, dir.path()};
    FakeMca mca{state, clock};
    AcquisitionCycle cycle{services, mca};
    QuietServiceView service;
    TimerStuff timers{clock};
    state.shell.Nuclides = {NuclideRecord{1, QStringLiteral("Tc-99m"), 100, 110}};
    state.instrument.ShownSpectrum.assign(1025, 0);
    RepeatDialog dialog(nullptr, services, cycle, service, timers, RepeatHost{});
    dialog.screen().Open();

    EXPECT_EQ(dialog.objectName(), QStringLiteral("Frm_opak"));
    EXPECT_LE(dialog.width(), 800);
    EXPECT_LE(dialog.height(), 600);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label6"))->text(),
              QStringLiteral("Opakovaná měření"));
    // Maximum lengths of the fields Text1_0 to Text1_4, in that order.
    const int maxLength[5] = {4, 2, 2, 2, 7};
    for (int i = 0; i < 5; ++i) {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
        ASSERT_NE(field, nullptr) << i;
        EXPECT_EQ(field->maxLength(), maxLength[i]);
    }
    // Only digits are taken.
    QLineEdit* count = dialog.field(0);
    count->clear();
    // Only the digits of the typed text are kept: 1a2,5 becomes 125.
    QTest::keyClicks(count, QStringLiteral("1a2,5"));
    EXPECT_EQ(count->text(), QStringLiteral("125"));
    for (int i = 0; i < 8; ++i) {
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("jcbutton1_%1").arg(i));
        ASSERT_NE(button, nullptr) << i;
        // Each of the eight buttons must be at least 44 px high and carry a tooltip.
        EXPECT_GE(button->height(), 44) << "big enough for a finger";
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    EXPECT_EQ(dialog.button(0)->toolTip(), QStringLiteral("Návrat"));
    EXPECT_EQ(dialog.nuclideList()->objectName(), QStringLiteral("Combo1"));

    QTableView* grid = dialog.findChild<QTableView*>(QStringLiteral("Grid_o"));
    ASSERT_NE(grid, nullptr);
    ExpectTouchScrolling(grid);
    // The grid must lie within the dialog's width.
    EXPECT_LE(grid->geometry().right(), dialog.width());
    EXPECT_EQ(grid->model()->rowCount(), 100);
    EXPECT_EQ(grid->model()->columnCount(), 5);
    // The form's widths, but the time column's, which gives 10 px to the finger-wide scroll bar.
    const int widths[5] = {40, 123, 77, 77, 53};
    const QString widest[5] = {QStringLiteral("20000"), QStringLiteral("28.12.2026 23:58:48"),
                               QStringLiteral("9999999"), QStringLiteral("99999999"),
                               QStringLiteral("9999,9")};
    const QFontMetrics cells(grid->font());
    const QFontMetrics headers(grid->horizontalHeader()->font());
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid->columnWidth(c), widths[c]) << c;
        // The widest text expected in each column, and its header, must fit with 6 px to spare.
        EXPECT_LE(cells.horizontalAdvance(widest[c]) + 6, widths[c]) << c;
        EXPECT_LE(headers.horizontalAdvance(RepeatTable::Headers()[size_t(c)]) + 6, widths[c]) << c;
    }
    // Fixed row heights.
    EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    // Esc does not close it; only "Návrat" does.
    dialog.show();
    // Escape leaves the dialog shown. closedForGood tells a close by Return apart from a plain
    // hide.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    dialog.button(RepeatScreen::Return)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.closedForGood());
}
