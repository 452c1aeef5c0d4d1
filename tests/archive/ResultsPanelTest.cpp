#include "ArchiveFixture.h"

#include "archive/ResultsList.h"
#include "archive/ui/ResultsPanel.h"
#include "archive/ui/SelectionDialog.h"
#include "shell/ui/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

class ResultsPanelTest : public ArchiveFixture {
protected:
    ResultsPanelTest()
        : window(state, clock, dialogs),
          panel(
              window, services, data2, [this](int code) { shown.push_back(code); },
              [] {
                  return QStringList({"MAA", "Pyrofosfát"});
              }) {
        panel.setPdfOnly(true);
    }

    MainWindow window;
    std::vector<int> shown;
    ResultsPanel panel;
};

// Text of a PDF as pdftotext reads it (poppler-utils), pages separated by form feeds.
QString PdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ResultsPanelTest, GridShowsFourColumnsAndHoldsTheRest) {
    Store(1, "2026-03-14 09:00:00");
    panel.LoadToday();
    QTableView* grid = window.findChild<QTableView*>(QStringLiteral("Grid_v"));
    ASSERT_EQ(grid, panel.grid());
    std::vector<int> visible;
    for (int c = 0; c < 17; ++c)
        if (!grid->isColumnHidden(c))
            visible.push_back(c);
    EXPECT_EQ(visible, std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(grid->columnWidth(1), 140);
    EXPECT_EQ(grid->columnWidth(3), 207);
    EXPECT_EQ(grid->model()->index(0, 15).data().toString(), QStringLiteral("0"));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    for (Command c :
         {Command::ResultInfo, Command::ResultSelect, Command::ResultDelete, Command::ResultPrint})
        ASSERT_TRUE(window.commandButton(c)) << Commands::Index(c);
    EXPECT_EQ(window.commandButton(Command::ResultDelete)->text(), QStringLiteral("Zruš"));
    EXPECT_EQ(window.commandButton(Command::ResultDelete)->objectName(),
              QStringLiteral("lvButtons_H1_22"));
}

TEST_F(ResultsPanelTest, TouchedRowIsPickedAndDeletedAfterThePrompt) {
    Store(1, "2026-03-14 09:00:00");
    Store(2, "2026-03-14 09:00:00", " DTPA");
    panel.LoadToday();
    window.show();
    QTableView* grid = panel.grid();
    const QRect cell = grid->visualRect(grid->model()->index(1, 3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(state.measurement.CurrentResult.ID, 2);

    dialogs.expectPrompt(1, QStringLiteral("Měřeno : 14.03.2026 09:00:00"));
    panel.Delete();
    EXPECT_EQ(StoredCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 3).data().toString(), QStringLiteral(" MAA"));
    EXPECT_FALSE(grid->isHidden());
}

TEST_F(ResultsPanelTest, SelectionDialogLoadsTheListAndClosesOnlyByStorno) {
    Store(1, "2026-03-10 09:00:00", " Pyrofosfát");
    Store(2, "2026-03-11 09:00:00", " MAA");
    Store(3, "2026-03-14 09:00:00", " Pyrofosfát");
    panel.LoadToday();
    bool checked = false;
    panel.setSelectionOpened([&](SelectionDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("Form11"));
        EXPECT_NEAR(dialog.windowOpacity(), 220.0 / 255.0, 0.01);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label6"))->text(),
                  QStringLiteral("Výběr výsledků pro tisk"));
        // Start day 14 down to 10 by presses of the lower arrow.
        auto* down = dialog.findChild<QPushButton*>(QStringLiteral("lvButtons_H2_1"));
        ASSERT_TRUE(down);
        for (int i = 0; i < 4; ++i) {
            QTest::mousePress(down, Qt::LeftButton);
            QTest::mouseRelease(down, Qt::LeftButton);
        }
        EXPECT_EQ(dialog.field(0)->text(), QStringLiteral("10"));
        EXPECT_EQ(dialog.field(3)->text(), QStringLiteral("14"));
        QListWidget* list = dialog.kitList();
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentRow(), 0);
        list->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("tla1")), Qt::LeftButton);
        EXPECT_EQ(panel.logic().grid().recordCount(), 2);
        EXPECT_EQ(panel.logic().grid().cell(2, 0), QStringLiteral("3"));

        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("lvButtons_H1")),
                          Qt::LeftButton);
        EXPECT_EQ(panel.logic().grid().recordCount(), 3);

        // Esc and the window system's close leave it open.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        checked = true;
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("tla2")), Qt::LeftButton);
    });
    panel.Select();
    EXPECT_TRUE(checked);
    EXPECT_EQ(panel.logic().grid().recordCount(), 3);
}

TEST_F(ResultsPanelTest, TwoPagesToAPdfInTisk) {
    for (int i = 1; i <= 19; ++i) {
        StoredResult r;
        r.id = i;
        r.when = QStringLiteral("2026-03-14 %1:00:00").arg(i, 2, 10, QChar('0'));
        r.kit = i == 19 ? QStringLiteral(" Pyrofosfát – Čížek") : QStringLiteral(" MAA");
        Store(r);
    }
    panel.LoadToday();
    dialogs.expectPrompt(1, QStringLiteral("Vysledky_2026-03-14_09-30-00.pdf"));
    panel.Print();
    const QString pdf = QDir(panel.pdfFolder()).filePath("Vysledky_2026-03-14_09-30-00.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(QDir(panel.pdfFolder()).entryList(QDir::Files),
              QStringList({QFileInfo(pdf).fileName()}));
    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) is needed";
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("Radiochemická čistota / účinnost značení")));
        EXPECT_TRUE(page.contains(QStringLiteral("Název Kitu / Metoda")));
        EXPECT_TRUE(page.contains(QStringLiteral("Požadavek")));
    }
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Čížek")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Pyrofosfát – Čížek")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Rad. čistota")));

    // A second report in the same second gets a name of its own.
    dialogs.expectPrompt(1, QStringLiteral("Vysledky_2026-03-14_09-30-00_2.pdf"));
    panel.Print();
}

TEST_F(ResultsPanelTest, EmptyListPrintsNoFile) {
    panel.LoadToday();
    panel.Print();
    EXPECT_EQ(status.messages,
              std::vector<QString>({QStringLiteral("Nejsou žádná data k tisku !")}));
    EXPECT_FALSE(QDir(panel.pdfFolder()).exists());
}

} // namespace
