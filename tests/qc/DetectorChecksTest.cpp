// The detector's checks behind the service screen's buttons, in the demonstration build: its
// instrument replays the Cs-137 check source and the room background the build writes
// (cs137.spk, pozadi.spk), in virtual time, into a real Results.mdb.

#include "qc/DetectorChecks.h"

#include "core/AuditAction.h"
#include "instrument/DemoInstrument.h"
#include "instrument/McaLink.h"
#include "qc/QcView.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"
#include "shell/AccessRights.h"

#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>

namespace {

// The screens as the flow drives them.
class RecordingView final : public QcView {
public:
    void SetLocked(bool locked) override { locks.push_back(locked); }
    void ShowReading(const PlotMath::PlotFrame& frame, const QString&, const QString&) override {
        ++readings;
        lastWindow = frame.clipped;
    }
    void ShowOutcome(const CheckRow& row, const QStringList& problems) override {
        outcomes.push_back({row, problems});
    }
    void ShowTrend(const TrendData& data) override { trends.push_back(data); }

    struct Outcome {
        CheckRow row;
        QStringList problems;
    };
    std::vector<bool> locks;
    int readings = 0;
    PlotMath::ChannelRange lastWindow;
    std::vector<Outcome> outcomes;
    std::vector<TrendData> trends;
};

QString PlaceSource() {
    return QString::fromUtf8("Vlož kontrolní zářič Cs-137 na detektor");
}
QString RemoveSource() {
    return QString::fromUtf8("Odstraň kontrolní zářič z detektoru");
}

} // namespace

class DetectorChecksTest : public ServicesTest {
protected:
    void SetUp() override {
        for (const QString& file : {DemoInstrument::CheckSourceFile, DemoInstrument::BackgroundFile,
                                    DemoInstrument::FileName})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TAVORIN_PROGRAM_DIR "/") + file, path(file)))
                << file.toStdString();
        state.shell.Users = {{QString::fromUtf8("Servisní technik"), QStringLiteral("1111")}};
        state.shell.CurrentUserIndex = 1;
        state.shell.CurrentUserName = QString::fromUtf8("Servisní technik");
        state.shell.Program = QStringLiteral("Tavorin_2k_DEMO 1.0.0");
        state.mca.PeakCentre = 662; // the sample MCA.CFG's, as the check spectra were made for
        state.mca.CountTime = 10;
        state.instrument.ShownSpectrum.assign(1025, 0);
        writeFile(QStringLiteral("KONTROLA.CFG"),
                  {QStringLiteral("Cas_pozadi=20"), QStringLiteral("Cas_zdroje=20"),
                   QStringLiteral("Cas_chi2=5"), QStringLiteral("Pocet_chi2=10")});
        Database data1;
        DatabaseFiles files(services);
        files.CreateResultsDatabase(data2);
        files.UpgradeDatabases(data1, data2);
        ASSERT_TRUE(data2.isOpen());
        dialogs.passModelessTitle = DetectorChecks::DailyTitle;
    }

    void ExpectDailyCheck() {
        dialogs.expectPrompt(1, RemoveSource()).expectPrompt(1, PlaceSource());
    }
    int Rows(const QString& table, const QString& where = QString()) {
        QSqlQuery q(data2.handle());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM ") + table + where));
        return q.next() ? q.value(0).toInt() : -1;
    }

    Database data2;
    McaLink link{services, [] { return std::unique_ptr<SerialPort>(); },
                 std::make_unique<DemoInstrument>(folder.path())};
    RecordingView view;
    DetectorChecks checks{services, link, data2, view, [this](int position) {
                              return AccessRights::HasRight(state.shell, position);
                          }};
};

// "Denní kontrola" in the demonstration build: the background, then the check source, each
// counted for its time and shown on the service plot with the Cs-137 window, the values judged
// and stored with both spectra and the trail's entry. Without a reference the rate is not
// judged; "Nastavit referenci" takes it from that check, and the next check passes.
TEST_F(DetectorChecksTest, TheDailyCheckOfTheDemonstrationBuildIsJudgedStoredAndShown) {
    ExpectDailyCheck();
    checks.RunDailyCheck();
    ASSERT_TRUE(dialogs.allAnswered());
    ASSERT_EQ(view.outcomes.size(), 1u);
    const CheckRow& first = view.outcomes[0].row;
    EXPECT_GT(first.id, 0);
    EXPECT_EQ(first.peakVerdict, CheckVerdict::Pass);
    EXPECT_EQ(first.fwhmVerdict, CheckVerdict::Pass);
    EXPECT_EQ(first.backgroundVerdict, CheckVerdict::Pass);
    EXPECT_EQ(first.rateVerdict, CheckVerdict::NotJudged);
    EXPECT_EQ(first.overall, CheckVerdict::NotJudged);
    ASSERT_TRUE(first.peakEnergy && first.netRate && first.backgroundRate);
    EXPECT_NEAR(*first.peakEnergy, 661.59, 3);
    EXPECT_GT(*first.netRate, 100);
    EXPECT_LT(*first.backgroundRate, 1);
    // Both counts ran for their times, each reading drawn with the check's window.
    EXPECT_EQ(view.readings, 2 * (2 * 20 + 1));
    EXPECT_EQ(view.lastWindow.first, DailyCheck::Window(QcSettings{}, 662).first);
    EXPECT_EQ(view.locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(state.mca.CountTime, 10);
    EXPECT_EQ(Rows(QStringLiteral("Kontrola_Spektrum"),
                   QStringLiteral(" WHERE ID_Kontroly = %1").arg(first.id)),
              2);
    EXPECT_EQ(Rows(QStringLiteral("Audit"),
                   QStringLiteral(" WHERE Akce = '%1' AND Objekt = 'Kontrola ID=%2'")
                       .arg(AuditAction::CheckStored)
                       .arg(first.id)),
              1);

    dialogs.expectText(QStringLiteral("Cs-137 č. 42"), QString::fromUtf8("Označení"))
        .expectQuestion(true, QString::fromUtf8("Nastavit ji jako referenci ?"))
        .expectPrompt(1, QString::fromUtf8("Reference je nastavena."));
    checks.SetReference();
    ASSERT_TRUE(dialogs.allAnswered());
    const QString config = QString::fromLatin1(ReadAll(path(QStringLiteral("KONTROLA.CFG"))));
    EXPECT_TRUE(config.contains(QStringLiteral("Reference_cetnost="))) << config.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("Audit"),
                   QStringLiteral(" WHERE Akce = '%1'").arg(AuditAction::ReferenceSet)),
              1);

    clock.advance(600);
    ExpectDailyCheck();
    checks.RunDailyCheck();
    ASSERT_EQ(view.outcomes.size(), 2u);
    const CheckRow& second = view.outcomes[1].row;
    EXPECT_EQ(second.rateVerdict, CheckVerdict::Pass) << second.rateDeviation.value_or(0);
    EXPECT_EQ(second.overall, CheckVerdict::Pass);
    EXPECT_TRUE(view.outcomes[1].problems.isEmpty());
    EXPECT_EQ(CheckStore(data2).TodaysCheck(clock.now()).status, CheckStore::Today::Status::Passed);

    // The trend shows today's point in each of its charts.
    checks.ShowTrend();
    ASSERT_EQ(view.trends.size(), 1u);
    for (const TrendSeries* series :
         {&view.trends[0].peak, &view.trends[0].fwhm, &view.trends[0].rate}) {
        ASSERT_EQ(series->points.size(), 2u);
        EXPECT_EQ(series->points.back().checkId, second.id);
        EXPECT_EQ(series->points.back().time.date(), clock.now().date());
    }
}

// The chi-square test counts the check source N times; the demonstration instrument counts with
// Poisson noise, so its counts pass the test as a sound detector's do.
TEST_F(DetectorChecksTest, TheChiSquareTestOfTheDemonstrationBuildPasses) {
    dialogs.passModelessTitle = DetectorChecks::ChiSquareTitle;
    dialogs.expectPrompt(1, PlaceSource());
    checks.RunChiSquareTest();
    ASSERT_TRUE(dialogs.allAnswered());
    ASSERT_EQ(view.outcomes.size(), 1u);
    const CheckRow& row = view.outcomes[0].row;
    EXPECT_EQ(row.kind, CheckKind::ChiSquare);
    EXPECT_EQ(row.countNumber, 10);
    ASSERT_TRUE(row.chiSquare);
    EXPECT_NEAR(*row.chiSquareLow, 2.700, 0.001);
    EXPECT_NEAR(*row.chiSquareHigh, 19.023, 0.001);
    EXPECT_EQ(row.overall, CheckVerdict::Pass) << *row.chiSquare;
    EXPECT_EQ(Rows(QStringLiteral("Kontrola_Spektrum"),
                   QStringLiteral(" WHERE ID_Kontroly = %1").arg(row.id)),
              10);
}

// "STOP" of the counting window ends the check: nothing judged, nothing stored; the screen is
// unlocked and the instrument counts samples again.
TEST_F(DetectorChecksTest, StopDuringTheSourceCountStoresNothing) {
    dialogs.expectPrompt(1, RemoveSource()).expectPrompt(1, PlaceSource());
    dialogs.expectPrompt(1, QString::fromUtf8("Měření bylo zastaveno příkazem STOP !"));
    clock.at(25, [&] { dialogs.answerModeless(1); }); // 5 s into the source's count
    checks.RunDailyCheck();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_TRUE(view.outcomes.empty());
    EXPECT_EQ(Rows(QStringLiteral("Kontrola")), 0);
    EXPECT_EQ(view.locks, (std::vector<bool>{true, false}));
    EXPECT_FALSE(checks.running());
    EXPECT_FALSE(state.instrument.CountRunning);
}

// The checks count like "Kalibrace" (4th rights character), the reference changes the settings
// like the service screen (3rd): a user without the right gets the dispatcher's refusal and
// nothing is counted.
TEST_F(DetectorChecksTest, EachButtonAsksForItsRight) {
    state.shell.Users[0].Rights = QStringLiteral("1110");
    dialogs.expect(FakeDialogs::Kind::NoRights).expect(FakeDialogs::Kind::NoRights);
    checks.RunDailyCheck();
    checks.RunChiSquareTest();
    state.shell.Users[0].Rights = QStringLiteral("1101");
    dialogs.expect(FakeDialogs::Kind::NoRights);
    checks.SetReference();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_TRUE(view.locks.empty());
    EXPECT_EQ(Rows(QStringLiteral("Kontrola")), 0);
}

// The reference comes only from today's daily check whose peak and FWHM passed, and only when
// the worker confirms it; a cancelled identification changes nothing.
TEST_F(DetectorChecksTest, TheReferenceNeedsTodaysCheckAndTheWorkersWord) {
    const QByteArray before = ReadAll(path(QStringLiteral("KONTROLA.CFG")));
    dialogs.expectPrompt(1, QString::fromUtf8("Dnes nebyla provedena denní kontrola."));
    checks.SetReference();

    CheckRow drifted;
    drifted.time = clock.now();
    drifted.netRate = 500;
    drifted.peakVerdict = CheckVerdict::Fail;
    drifted.fwhmVerdict = CheckVerdict::Pass;
    ASSERT_TRUE(CheckStore(data2).Store(drifted, {}));
    dialogs.expectPrompt(1, QString::fromUtf8("proveďte kalibraci"));
    checks.SetReference();

    CheckRow good = drifted;
    good.time = clock.now().addSecs(60);
    good.peakVerdict = CheckVerdict::Pass;
    ASSERT_TRUE(CheckStore(data2).Store(good, {}));
    dialogs.expectText(std::nullopt);
    checks.SetReference();
    dialogs.expectText(QStringLiteral("Cs-137 č. 7")).expectQuestion(false);
    checks.SetReference();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(ReadAll(path(QStringLiteral("KONTROLA.CFG"))), before);
    EXPECT_EQ(Rows(QStringLiteral("Audit"),
                   QStringLiteral(" WHERE Akce = '%1'").arg(AuditAction::ReferenceSet)),
              0);
}

// "Tisk" of the trend screen: the month's report as a PDF/A-1b document in TISK (no printer
// here), its chart drawn on the page by the trend's chart code and every check of the month in
// its table; a check of another month is not there.
TEST_F(DetectorChecksTest, TheMonthlyReportIsAPdfAWithTheChartAndTheMonthsChecks) {
    const QDate today = clock.now().date();
    CheckRow daily;
    daily.time = QDateTime(QDate(today.year(), today.month(), 2), QTime(7, 30));
    daily.user = QString::fromUtf8("Servisní technik");
    daily.peakEnergy = 661.84;
    daily.fwhmPercent = 6.97;
    daily.netRate = 812.5;
    daily.backgroundRate = 0.75;
    daily.overall = CheckVerdict::Pass;
    daily.limits = QcSettings{}.Json();
    CheckRow failed = daily;
    failed.time = failed.time.addDays(1);
    failed.peakEnergy = 640.2;
    failed.peakVerdict = CheckVerdict::Fail;
    failed.overall = CheckVerdict::Fail;
    CheckRow chi;
    chi.kind = CheckKind::ChiSquare;
    chi.time = daily.time.addSecs(3600);
    chi.chiSquare = 17.25;
    chi.chiSquareLow = 8.907;
    chi.chiSquareHigh = 32.852;
    chi.countNumber = 20;
    chi.overall = chi.chiSquareVerdict = CheckVerdict::Pass;
    CheckRow earlier = daily;
    earlier.time = daily.time.addMonths(-1);
    for (const CheckRow& row : {daily, failed, chi, earlier})
        ASSERT_TRUE(CheckStore(data2).Store(row, {}));

    checks.setPdfOnly(true);
    dialogs.expectPrompt(1, QString::fromUtf8("uložena do souboru"));
    checks.PrintMonthlyReport(today.year(), today.month());
    ASSERT_TRUE(dialogs.allAnswered());
    const QStringList saved = QDir(path(QStringLiteral("TISK"))).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].startsWith(QStringLiteral("Kontrola_"))) << saved[0].toStdString();
    const QString pdf = path(QStringLiteral("TISK/")) + saved[0];

    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    if (!check.waitForFinished(20000) && check.error() == QProcess::FailedToStart)
        GTEST_SKIP() << "qpdf is not installed";
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    const QByteArray bytes = ReadAll(pdf);
    EXPECT_TRUE(bytes.contains("<pdfaid:part>1</pdfaid:part>") ||
                bytes.contains("pdfaid:part=\"1\""));
    EXPECT_TRUE(bytes.contains("pdfaid:conformance=\"B\"") ||
                bytes.contains("<pdfaid:conformance>B</pdfaid:conformance>"));

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains(QString::fromUtf8("Kontrola detektoru zářičem Cs-137 – ")))
        << words.toStdString();
    // The three charts' titles, drawn by TrendChart on the page.
    EXPECT_TRUE(words.contains(QString::fromUtf8("Poloha píku [keV], povoleno 661,59 ± 2 %")));
    EXPECT_TRUE(words.contains(QString::fromUtf8("FWHM [%], nejvýše 10 %")));
    EXPECT_TRUE(words.contains(QString::fromUtf8("Čistá četnost")));
    // The month's three checks, the other month's not.
    EXPECT_TRUE(words.contains(daily.time.toString(QStringLiteral("d.M.yyyy H:mm"))));
    EXPECT_TRUE(words.contains(QStringLiteral("640,2")));
    EXPECT_TRUE(words.contains(QString::fromUtf8("chí-kvadrát")));
    EXPECT_TRUE(words.contains(QString::fromUtf8("17,25 (8,91 – 32,85), N = 20")));
    EXPECT_TRUE(words.contains(QStringLiteral("NEVYHOVUJE")));
    EXPECT_FALSE(words.contains(earlier.time.toString(QStringLiteral("d.M.yyyy H:mm"))));
    EXPECT_TRUE(words.contains(QString::fromUtf8("Denních kontrol: 2, vyhovělo 1.")));
    EXPECT_TRUE(words.contains(QString::fromUtf8("Kontroloval(a):")));
}
