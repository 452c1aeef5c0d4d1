#include "ArchiveFixture.h"
#include "PrivateCups.h"
#include "RunTool.h"

#include "archive/ui/ResultsPanel.h"
#include "core/RealClock.h"
#include "shell/ui/MainWindow.h"

#include <QDir>
#include <QFrame>
#include <QTimer>

namespace {

// "Tisk" on a print server of the test's own (cupsd with a cups-pdf queue as the default
// printer), in real time.
class ResultsPrintingTest : public ArchiveFixture {
protected:
    ResultsPrintingTest()
        : window(state, clock, dialogs),
          panel(
              window, realServices, data2, [](int) {}, [] { return QStringList(); }) {}

    void SetUp() override {
        QString whyNot;
        if (!cups.start(&whyNot))
            GTEST_SKIP() << whyNot.toStdString();
    }

    PrivateCups cups;
    RealClock realClock;
    Services realServices{state, realClock, dialogs, status, folder.path()};
    MainWindow window;
    ResultsPanel panel;
};

// The report goes to the default printer whole and the worker is told it was printed; while the
// print server is asked, the screen's events run and the panel takes no second command.
TEST_F(ResultsPrintingTest, TheReportIsPrintedOnTheDefaultPrinterAndConfirmed) {
    for (int i = 1; i <= 19; ++i)
        Store(i, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd ")) +
                     QStringLiteral("%1:00:00").arg(i, 2, 10, QChar('0')));
    panel.LoadToday();
    bool disabledMeanwhile = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!window.panel(MainScreen::Panel::Vys_list)->isEnabled())
            disabledMeanwhile = true;
    });
    probe.start(20);
    dialogs.expectPrompt(1, QStringLiteral("Sestava byla vytištěna na tiskárně ") + cups.queue());
    panel.Print();
    probe.stop();
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(window.panel(MainScreen::Panel::Vys_list)->isEnabled());
    EXPECT_FALSE(QDir(panel.pdfFolder()).exists());
    const ToolRun text =
        RunTool(QStringLiteral("pdftotext"), {cups.jobDocument(1), QStringLiteral("-")});
    EXPECT_EQ(text.out.count(u'\f'), 2);
    EXPECT_TRUE(text.out.contains(QStringLiteral("Radiochemická čistota / účinnost značení")));
}

} // namespace
