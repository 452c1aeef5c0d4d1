#include "ShellFixture.h"

#include "help/ui/ManualWindow.h"
#include "measurement/ui/StoredSpectraDialog.h"
#include "records/Database.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PromptDialog.h"
#include "ui/Screen.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The screen as the worker sees it: the main window's area of the display, dialogs included.
void Shoot(QWidget& window, const QString& file) {
    QTest::qWait(300);
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
}

} // namespace

namespace {

// The screenshots of the manual (docs/manual/*.png), taken from the demonstration build's real
// screens. Run under Xvfb: scripts/screenshots.sh.
class ScreenshotTour : public testing::Test {
    void TestBody() override;
};

// The tour exists only when its folder is given, so the normal test run does not list it.
const bool TourRegistered = [] {
    if (qEnvironmentVariableIsEmpty("TAVORIN_SCREENSHOTS"))
        return false;
    testing::RegisterTest("ScreenshotTour", "ScreensOfTheManual", nullptr, nullptr, __FILE__,
                          __LINE__, []() -> testing::Test* { return new ScreenshotTour; });
    return true;
}();

} // namespace

void ScreenshotTour::TestBody() {
    const QString out = qEnvironmentVariable("TAVORIN_SCREENSHOTS");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the tour runs under Xvfb (scripts/screenshots.sh)";
    ShellFixture f(1, true);
    f.writeNuclides();
    f.writeUsers({"Správce", "1111", "Laborant", "1000"});
    QFile::copy(QStringLiteral(TAVORIN_PROGRAM_DIR "/test.spk"),
                f.path(QStringLiteral("test.spk")));
    QDir().mkpath(f.path(QStringLiteral("manual")));
    const QDir manual(QStringLiteral(TAVORIN_PROGRAM_DIR "/manual"));
    for (const QString& file : manual.entryList(QDir::Files))
        QFile::copy(manual.filePath(file), f.path(QStringLiteral("manual/")) + file);
    f.dialogs->lenient = true;
    f.app->StartUp();
    MainWindow& w = f.app->mainWindow();
    w.move(0, 0);

    Database& data2 = f.subsystems().resultsDatabase();
    const QString today = f.clock->now().date().toString(QStringLiteral("yyyy-MM-dd"));
    const struct {
        const char* time;
        const char* user;
        const char* kit;
        int method;
    } rows[] = {{"07:45:02", "Laborant", " MAA", 1},
                {"08:20:57", "Správce", " HMPAO", 10},
                {"09:41:30", "Laborant", " MIBI", 11},
                {"10:15:09", "Laborant", " Nanocoll", 12},
                {"10:52:33", "Laborant", " Pyrofosfát", 5}};
    int id = 0;
    for (const auto& r : rows) {
        QSqlQuery q(data2.handle());
        q.prepare(QStringLiteral("INSERT INTO Result (ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, "
                                 "Metoda, Nuklid, Spod_1, Spod_2, Spod_3, Horn_1, Horn_2, Horn_3, "
                                 "Cistota, Necistota, Pozadi, Par_1, Par_2) VALUES (?, ?, ?, ?, ?, "
                                 "' Tc-99m', 3.1, 95.2, 2.4, 96.8, 4.1, 1.2, 90, 5, 0.8, 0, 0)"));
        q.addBindValue(++id);
        q.addBindValue(today + u' ' + QString::fromLatin1(r.time));
        q.addBindValue(QString::fromUtf8(r.user));
        q.addBindValue(QString::fromUtf8(r.kit));
        q.addBindValue(r.method);
        ASSERT_TRUE(q.exec());
    }
    f.loginAs(0);

    w.commandButton(Command::Results)->click();
    Shoot(w, out + QStringLiteral("/vysledky.png"));

    w.findChild<QPushButton*>(QStringLiteral("cmdExport"))->click();
    ASSERT_FALSE(f.dialogs->seen.empty());
    {
        PromptDialog prompt(&w);
        prompt.Apply(f.dialogs->seen.back().promptSpec);
        Screen::CentreOver(&prompt, &w);
        prompt.show();
        Shoot(w, out + QStringLiteral("/export.png"));
    }

    f.subsystems().setManualOpened([&](ManualWindow& window) {
        Shoot(w, out + QStringLiteral("/napoveda.png"));
        window.accept();
    });
    w.commandButton(Command::Help)->click();

    w.commandButton(Command::ServiceMca)->click();
    w.commandButton(Command::ControlStart)->click();
    Shoot(w, out + QStringLiteral("/servis.png"));

    // "Spektra" of a stored result: the counts as the measurement keeps them.
    std::vector<StoredCount> counts;
    for (int k = 0; k < 5; ++k) {
        StoredCount count;
        count.kind = k < 3 ? StoredCount::Kind::Background : StoredCount::Kind::Fraction;
        count.number = k < 3 ? k + 1 : k - 2;
        count.part = k < 3 ? QString() : QString::fromLatin1(k == 3 ? "Spod_1" : "Horn_1");
        count.realTime = count.liveTime = 10;
        count.firstChannel = 126;
        count.lastChannel = 154;
        count.spectrum = f.app->state().instrument.ShownSpectrum;
        for (int32_t& c : count.spectrum)
            c = c / (k < 3 ? 50 : 1);
        for (int c = count.firstChannel; c <= count.lastChannel; ++c)
            count.windowCounts += count.spectrum[size_t(c)];
        counts.push_back(count);
    }
    StoredSpectraDialog spectra(counts, &w, [](int) {});
    Screen::CentreOver(&spectra, &w);
    spectra.show();
    spectra.ShowCount(3);
    Shoot(w, out + QStringLiteral("/spektra.png"));
}
