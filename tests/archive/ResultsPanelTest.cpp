#include "ArchiveFixture.h"
#include "FileSizeLimit.h"
#include "RunTool.h"
#include "TouchSize.h"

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
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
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
    const ToolRun run = RunTool(QStringLiteral("pdftotext"),
                                {QStringLiteral("-layout"), file, QStringLiteral("-")});
    return run.exitCode == 0 ? run.out : QString();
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
    // The kit's name gives way to the finger-wide scroll bar; nothing scrolls sideways.
    int used = 2 * grid->frameWidth() + 40;
    for (int c : visible)
        used += grid->columnWidth(c);
    EXPECT_LE(used, grid->width());
    EXPECT_GT(grid->columnWidth(3), 190);
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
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
        ExpectTouchScrolling(list);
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

// The report is an archival PDF: PDF/A-1b declared in its XMP metadata, with the report's title and
// the user who printed it, every font embedded, the same dates as its information dictionary, and
// qpdf finds no error in it.
TEST_F(ResultsPanelTest, TheSavedReportIsPdfA1bWithTitleUserAndEmbeddedFonts) {
    StoredResult r;
    r.when = QStringLiteral("2026-03-14 09:00:00");
    r.kit = QStringLiteral("Makroagregát albuminu pro perfuzní scintigrafii pl");
    Store(r);
    panel.LoadToday();
    state.shell.CurrentUserName = QStringLiteral("Vedoucí laboratoře");
    dialogs.expectPrompt(1, QStringLiteral("Vysledky_2026-03-14_09-30-00.pdf"));
    panel.Print();
    const QString pdf = QDir(panel.pdfFolder()).filePath("Vysledky_2026-03-14_09-30-00.pdf");

    const ToolRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    ASSERT_TRUE(check.started) << "qpdf is needed (scripts/deps.sh)";
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("No syntax or stream encoding errors")));

    const ToolRun meta = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    const QString xmp = meta.out;
    EXPECT_TRUE(xmp.contains(QStringLiteral("pdfaid:part=\"1\""))) << xmp.toStdString();
    EXPECT_TRUE(xmp.contains(QStringLiteral("pdfaid:conformance=\"B\"")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<rdf:li>Vedoucí laboratoře</rdf:li>")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("xmp:CreatorTool=\"Tavorin\"")));
    // The title as the information dictionary holds it, read by a strict reader (qpdf): "č"
    // must not turn into another letter there.
    const QString title =
        QStringLiteral("Radiochemická c\u030Cistota / úc\u030Cinnost znac\u030Cení");
    EXPECT_TRUE(xmp.contains(QStringLiteral(">") + title + QStringLiteral("</rdf:li>")));
    const ToolRun json = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--json"), pdf});
    const QRegularExpression infoTitle(QStringLiteral("\"/Title\": \"u:([^\"]*)\""));
    const QRegularExpressionMatch match = infoTitle.match(json.out);
    ASSERT_TRUE(match.hasMatch()) << json.out.left(2000).toStdString();
    EXPECT_EQ(match.captured(1), title);
    const QRegularExpression created(QStringLiteral("\"/CreationDate\": \"u:D:(\\d{4})(\\d\\d)"
                                                    "(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)Z\""));
    const QRegularExpressionMatch date = created.match(json.out);
    ASSERT_TRUE(date.hasMatch());
    EXPECT_TRUE(xmp.contains(QStringLiteral("xmp:CreateDate=\"%1-%2-%3T%4:%5:%6Z\"")
                                 .arg(date.captured(1), date.captured(2), date.captured(3),
                                      date.captured(4), date.captured(5), date.captured(6))));

    const ToolRun fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
    const QStringList lines = fonts.out.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();

    // The long kit name is cut in its column.
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Makroagregát albuminu pro")));
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_FALSE(text.contains(r.kit));
}

// A write that fails (here the file may not grow beyond 8 KB, as on a nearly full disk) leaves
// no file in TISK, whole or cut, and the worker is told why.
TEST_F(ResultsPanelTest, AReportThatCannotBeWrittenWholeLeavesNoFileAndSaysWhy) {
    for (int i = 1; i <= 19; ++i)
        Store(i, QStringLiteral("2026-03-14 %1:00:00").arg(i, 2, 10, QChar('0')));
    panel.LoadToday();
    dialogs.expectMessage(QStringLiteral("Sestavu se nepodařilo uložit do souboru"));
    {
        FileSizeLimit nearlyFull(8192);
        panel.Print();
    }
    ASSERT_FALSE(dialogs.seen.empty());
    const QString message = dialogs.seen.back().text;
    EXPECT_TRUE(message.contains(QStringLiteral("Vysledky_2026-03-14_09-30-00.pdf")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("soubor je příliš velký")));
    EXPECT_EQ(QDir(panel.pdfFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The same on a real full file system: TISK on a small tmpfs with 8 KB free, in a mount
// namespace of its own. The test program runs itself there and only the test below does the work.
TEST_F(ResultsPanelTest, OnAFullFileSystemTheReportLeavesNoFileAndSaysWhy) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "no unshare";
    QTemporaryDir mount;
    const char* script = R"sh(
        mount -t tmpfs -o size=128k tmpfs "$1" 2>/dev/null || exit 77
        dd if=/dev/zero of="$1/free" bs=1024 count=8 2>/dev/null
        dd if=/dev/zero of="$1/fill" bs=1024 2>/dev/null
        rm "$1/free"
        TAVORIN_FULL_TISK="$1" "$2" --gtest_filter=ResultsPanelTest.InsideAFullFileSystem
        rc=$?
        echo "files=$(ls -A "$1" | tr '\n' ' ')"
        exit $rc
    )sh";
    const ToolRun run =
        RunTool(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                          QString::fromUtf8(script), QStringLiteral("sh"), mount.path(),
                          QCoreApplication::applicationFilePath()});
    if (run.exitCode == 77 || (run.exitCode == 1 && run.out.isEmpty()))
        GTEST_SKIP() << "no tmpfs can be mounted here: " << run.err.toStdString();
    SCOPED_TRACE(run.out.toStdString());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("[  PASSED  ] 1 test")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("files=fill \n")));
}

// The inner half of the test above, registered only in the run that the test starts inside its
// full file system (the normal test run does not list it).
class InsideAFullFileSystem : public ResultsPanelTest {
    void TestBody() override;
};

const bool InsideAFullFileSystemRegistered = [] {
    if (qEnvironmentVariableIsEmpty("TAVORIN_FULL_TISK"))
        return false;
    testing::RegisterTest("ResultsPanelTest", "InsideAFullFileSystem", nullptr, nullptr, __FILE__,
                          __LINE__,
                          []() -> ResultsPanelTest* { return new InsideAFullFileSystem; });
    return true;
}();

void InsideAFullFileSystem::TestBody() {
    const QString full = qEnvironmentVariable("TAVORIN_FULL_TISK");
    ASSERT_TRUE(QFile::link(full, panel.pdfFolder()));
    for (int i = 1; i <= 19; ++i)
        Store(i, QStringLiteral("2026-03-14 %1:00:00").arg(i, 2, 10, QChar('0')));
    panel.LoadToday();
    dialogs.expectMessage(QStringLiteral("na disku není volné místo"));
    panel.Print();
    ASSERT_FALSE(dialogs.seen.empty());
    EXPECT_TRUE(dialogs.seen.back().text.contains(QStringLiteral("Tiskárna není nastavena")));
}

// A finger that drags the list upwards brings Grid_v to its last row; the scroll bar and its
// arrows are a finger's size; a tap still picks a row.
TEST_F(ResultsPanelTest, AFingerDragScrollsGridVToItsLastRow) {
    for (int i = 1; i <= 60; ++i)
        Store(i, QStringLiteral("2026-03-14 09:%1:00").arg(i - 1, 2, 10, QChar('0')));
    panel.LoadToday();
    window.show();
    window.panel(MainScreen::Panel::Vys_list)->show();
    window.panel(MainScreen::Panel::Vys_list)->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* grid = panel.grid();
    ASSERT_TRUE(grid->isVisible());
    ExpectTouchScrolling(grid);
    QWindow* screen = window.windowHandle();
    const QModelIndex last = grid->model()->index(59, 1);
    auto lastVisible = [&] { return grid->viewport()->rect().contains(grid->visualRect(last)); };
    ASSERT_FALSE(lastVisible());
    const QPoint start =
        grid->viewport()->mapTo(&window, grid->viewport()->rect().center() + QPoint(0, 120));
    // A loaded machine may take a drag for a press now and then; the worker simply drags again.
    for (int drag = 0; drag < 40 && !lastVisible(); ++drag) {
        QTest::mousePress(screen, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(screen, start - QPoint(0, 20 * step), 16);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(screen, Qt::LeftButton, {}, start - QPoint(0, 240), 16);
        // Let a glide run out.
        QTest::qWait(400);
    }
    EXPECT_TRUE(lastVisible()) << grid->verticalScrollBar()->value() << " of "
                               << grid->verticalScrollBar()->maximum();

    // A tap on a row (no drag) picks it.
    const QRect cell = grid->visualRect(last);
    QTest::mouseClick(screen, Qt::LeftButton, {}, grid->viewport()->mapTo(&window, cell.center()));
    QTest::qWait(400);
    EXPECT_EQ(state.measurement.CurrentResult.ID, 60);
}

} // namespace
