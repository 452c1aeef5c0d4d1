#include "FakeDialogs.h"
#include "PrivateCups.h"
#include "RunTool.h"
#include "TestServices.h"

#include "core/AppState.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "printing/PdfPagePainter.h"
#include "printing/ReportDelivery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A report of two pages as the program hands it over.
QByteArray Report() {
    PdfPagePainter painter({QStringLiteral("Radiochemická čistota"), QStringLiteral("Laborant")});
    for (int page = 1; page <= 2; ++page) {
        painter.newPage();
        painter.setFont(true, 12);
        painter.text(0, 0, QStringLiteral("Radiochemická čistota / účinnost značení"));
        painter.setFont(false, 9);
        painter.text(1, 10, QStringLiteral("Pyrofosfát – Čížek, strana %1").arg(page));
    }
    painter.endJob();
    return painter.documents().at(0);
}

QString PdfText(const QString& file) {
    const ToolRun run = RunTool(QStringLiteral("pdftotext"),
                                {QStringLiteral("-layout"), file, QStringLiteral("-")});
    return run.exitCode == 0 ? run.out : QString();
}

// Delivery on a print server of the test's own (cupsd with a cups-pdf queue as the default
// printer), in real time: the server's answers take real time.
class ReportDeliveryTest : public ::testing::Test, public TestFolder {
protected:
    void SetUp() override {
        QString whyNot;
        if (!cups.start(&whyNot))
            GTEST_SKIP() << whyNot.toStdString();
    }
    void TearDown() override { EXPECT_TRUE(dialogs.allAnswered()); }

    void Deliver(const QByteArray& document) {
        ReportDelivery::Options options;
        options.folder = path(QStringLiteral("TISK"));
        options.filePrefix = QStringLiteral("Vysledky");
        options.jobName = QStringLiteral("Radiochemická čistota");
        options.promptTitle = QStringLiteral("Tisk výsledků");
        options.lookupSeconds = 3;
        options.submitSeconds = 5;
        options.followSeconds = 20;
        ReportDelivery delivery(services, options);
        delivery.Deliver({document});
    }
    QStringList Saved() const {
        return QDir(path(QStringLiteral("TISK"))).entryList(QDir::Files | QDir::Hidden);
    }
    QString Told() const { return dialogs.seen.empty() ? QString() : dialogs.seen.back().text; }

    PrivateCups cups;
    AppState state;
    RealClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
};

// The printer gets the report whole: the job's document on the server is the report to the byte
// (its text as in the PDF that TISK would hold), and cups-pdf prints every page of it. (cups-pdf
// goes through PostScript, which loses the text layer of the Czech letters, so the printed file
// is compared by its pages.)
TEST_F(ReportDeliveryTest, APrintedReportIsConfirmedAndComesOutWhole) {
    const QByteArray report = Report();
    dialogs.expectPrompt(1, QStringLiteral("Sestava byla vytištěna na tiskárně ") + cups.queue());
    Deliver(report);
    EXPECT_TRUE(Saved().isEmpty());
    EXPECT_EQ(ReadAll(cups.jobDocument(1)), report);
    const QString original = path(QStringLiteral("report.pdf"));
    WriteAll(original, report);
    EXPECT_TRUE(
        PdfText(cups.jobDocument(1)).contains(QStringLiteral("Pyrofosfát – Čížek, strana 2")));
    EXPECT_EQ(PdfText(cups.jobDocument(1)), PdfText(original));
    const QStringList printed = QDir(cups.outputFolder()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(printed.size(), 1);
    const ToolRun info =
        RunTool(QStringLiteral("pdfinfo"), {QDir(cups.outputFolder()).filePath(printed[0])});
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
        << info.out.toStdString();
}

// A queue that refuses jobs, and one that is stopped: the report is kept in TISK and the worker
// is told which and where.
TEST_F(ReportDeliveryTest, ARefusingOrStoppedPrinterLosesNoReportAndSaysSo) {
    const struct {
        const char* tool;
        const char16_t* told;
        const char16_t* saved;
    } cases[] = {
        {"cupsreject", u"nepřijímá tiskové úlohy,", u"sestava je uložena do souboru :"},
        {"cupsdisable", u"je zastavena, sestava čeká v její frontě.",
         u"Pro jistotu je uložena i do souboru :"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        QDir(path(QStringLiteral("TISK"))).removeRecursively();
        ASSERT_TRUE(cups.run(QString::fromLatin1(c.tool), {cups.queue()}));
        const QByteArray report = Report();
        dialogs.expectPrompt(1, QString::fromUtf16(c.told));
        Deliver(report);
        EXPECT_TRUE(Told().contains(QStringLiteral("Tiskárna ") + cups.queue()))
            << Told().toStdString();
        EXPECT_TRUE(Told().contains(QString::fromUtf16(c.saved)));
        ASSERT_EQ(Saved().size(), 1);
        EXPECT_TRUE(Told().contains(Saved()[0]));
        EXPECT_EQ(ReadAll(path(QStringLiteral("TISK/")) + Saved()[0]), report);
        ASSERT_TRUE(cups.run(QStringLiteral("cupsaccept"), {cups.queue()}));
    }
    EXPECT_TRUE(QDir(cups.outputFolder()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

// A server that takes the connection and answers nothing (stopped with SIGSTOP): the screen's
// events keep running the whole time (a timer ticks), and after the time-out the report is saved
// with the reason.
TEST_F(ReportDeliveryTest, AServerThatDoesNotAnswerNeitherFreezesTheScreenNorLosesTheReport) {
    cups.freeze();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    dialogs.expectPrompt(1, QStringLiteral("Tiskový server (CUPS) neodpovídá,"));
    Deliver(Report());
    ticker.stop();
    cups.thaw();
    EXPECT_GE(ticks, 10);
    ASSERT_EQ(Saved().size(), 1);
    EXPECT_TRUE(Told().contains(Saved()[0]));
}

// No default printer, and no server at all: each named as it is, the report saved.
TEST_F(ReportDeliveryTest, NoPrinterSetUpAndNoServerAreToldApart) {
    ASSERT_TRUE(cups.run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), cups.queue()}));
    dialogs.expectPrompt(1, QStringLiteral("Tiskárna není nastavena,\r\nsestava je uložena"));
    Deliver(Report());
    cups.stop();
    dialogs.expectPrompt(1, QStringLiteral("Tiskový server (CUPS) neběží,\r\nsestava je uložena"));
    Deliver(Report());
    EXPECT_EQ(Saved().size(), 2);
}

} // namespace
