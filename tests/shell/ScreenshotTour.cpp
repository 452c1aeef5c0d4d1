/*
 * Screenshot tours registered with gtest at static initialisation, each only when its environment
 * variable names a folder. Each tour runs under the xcb platform, starts the program through
 * ShellFixture and seeds the kit and result databases with SQL after `StartUp`. It then clicks
 * through the screens after `loginAs`, saving the main window's area of the display after each
 * step. Dialogs whose modal call would block are built directly and shown modelessly, so the shot
 * can be taken without their own event loop.
 */
#include "ShellFixture.h"

#include "core/OnScreenKeys.h"
#include "help/ui/ManualWindow.h"
#include "measurement/ui/StoredSpectraDialog.h"
#include "records/Database.h"
#include "repeat/ui/RepeatDialog.h"
#include "repeat/ui/RepeatModule.h"
#include "shell/ui/KeyboardPanel.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/MessageDialog.h"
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
    // Waiting 300 ms lets pending layout and painting finish before the grab.
    QTest::qWait(300);
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    // Grabbing window 0 over the main window's rectangle also catches any dialog lying over it.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
}

// A tour under Xvfb that shoots screens into the folder its variable names. It exists only when
// that variable is set, so the normal test run does not list it.
class Tour : public testing::Test {
public:
    Tour(void (*body)(const QString&), const char* variable) : body_(body), variable_(variable) {}
    // The body receives the variable's value, the output folder, at run time.
    void TestBody() override {
        // Skipped on any platform other than "xcb", because the grab needs a real display.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the tour runs under Xvfb (QT_QPA_PLATFORM=xcb)";
        body_(qEnvironmentVariable(variable_));
    }

private:
    void (*body_)(const QString&);
    const char* variable_;
};

// Returning a bool lets the call initialise a namespace-scope constant, so registration happens
// before `RUN_ALL_TESTS`; gtest owns each Tour its factory creates.
bool RegisterTour(const char* name, const char* variable, void (*body)(const QString&)) {
    if (qEnvironmentVariableIsEmpty(variable))
        return false;
    testing::RegisterTest(
        "ScreenshotTour", name, nullptr, nullptr, __FILE__, __LINE__,
        [body, variable]() -> testing::Test* { return new Tour(body, variable); });
    return true;
}

// Declared ahead because the registering constants come before these definitions.
void ScreensOfTheManual(const QString& out);
void ScreensToCompareBetweenBuilds(const QString& out);

// The screenshots of the manual (docs/manual/*.png), taken from the demonstration build's real
// screens: scripts/screenshots.sh.
const bool ManualTour =
    RegisterTour("ScreensOfTheManual", "TAVORIN_SCREENSHOTS", ScreensOfTheManual);
// The screens of two builds to compare pixel by pixel: scripts/screen-compare.sh.
const bool CompareTour = RegisterTour("ScreensToCompareBetweenBuilds", "TAVORIN_SCREEN_COMPARE",
                                      ScreensToCompareBetweenBuilds);

void ScreensOfTheManual(const QString& out) {
    ShellFixture f(1, true);
    f.writeNuclides();
    f.writeUsers({"Správce", "1111", "Laborant", "1000"});
    QFile::copy(QStringLiteral(TAVORIN_PROGRAM_DIR "/test.spk"),
                f.path(QStringLiteral("test.spk")));
    QDir().mkpath(f.path(QStringLiteral("manual")));
    // The manual folder is copied so that "Help" has pages to open.
    const QDir manual(QStringLiteral(TAVORIN_PROGRAM_DIR "/manual"));
    for (const QString& file : manual.entryList(QDir::Files))
        QFile::copy(manual.filePath(file), f.path(QStringLiteral("manual/")) + file);
    // Lenient dialogs accept whatever start-up reports.
    f.dialogs->lenient = true;
    f.app->StartUp();
    MainWindow& w = f.app->mainWindow();
    // Puts the window at the screen's origin so its whole area lies on the grabbed screen.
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
        // The rows are dated today so that the results list shows them, for example today plus "
        // 07:45:02".
        q.addBindValue(today + u' ' + QString::fromLatin1(r.time));
        q.addBindValue(QString::fromUtf8(r.user));
        q.addBindValue(QString::fromUtf8(r.kit));
        q.addBindValue(r.method);
        ASSERT_TRUE(q.exec());
    }
    f.loginAs(0);

    w.commandButton(Command::Results)->click();
    Shoot(w, out + QStringLiteral("/vysledky.png"));

    // FakeDialogs only records the export prompt in `seen`, so its request is applied to a real
    // PromptDialog, shown for the shot and destroyed at the end of the block.
    w.findChild<QPushButton*>(QStringLiteral("cmdExport"))->click();
    ASSERT_FALSE(f.dialogs->seen.empty());
    {
        PromptDialog prompt(&w);
        prompt.Apply(f.dialogs->seen.back().promptRequest);
        Screen::CentreOver(&prompt, &w);
        prompt.show();
        Shoot(w, out + QStringLiteral("/export.png"));
    }

    // The shot is taken while the manual is up; `accept` then closes it so the "Help" click
    // returns.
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
    // Counts 0–2 are backgrounds numbered 1–3 with no part; counts 3 and 4 are fractions 1 and 2
    // for "Spod_1" and "Horn_1".
    for (int k = 0; k < 5; ++k) {
        StoredCount count;
        count.kind = k < 3 ? StoredCount::Kind::Background : StoredCount::Kind::Fraction;
        count.number = k < 3 ? k + 1 : k - 2;
        count.part = k < 3 ? QString() : QString::fromLatin1(k == 3 ? "Spod_1" : "Horn_1");
        count.realTime = count.liveTime = 10;
        count.firstChannel = 126;
        count.lastChannel = 154;
        count.spectrum = f.app->state().instrument.ShownSpectrum;
        // Background spectra are scaled down by 50, while fractions keep the shown spectrum's
        // counts.
        for (int32_t& c : count.spectrum)
            c = c / (k < 3 ? 50 : 1);
        // `windowCounts` sums channels 126 to 154 inclusive, which is 29 channels.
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

// The screens as the worker meets them, shot one by one so that two builds can be compared pixel
// by pixel (a change that must not change how a screen looks): the start, the kit register (list,
// detail, a new kit with the keyboard), the measurement panel, the service screen, the repeated
// measurement and the results list. Run under Xvfb with TAVORIN_SCREEN_COMPARE=<folder> (e.g.
// scripts/screen-compare.sh).
void ScreensToCompareBetweenBuilds(const QString& out) {
    ShellFixture f(1, true);
    f.writeNuclides();
    f.writeUsers({"Správce", "1111", "Laborant", "1000"});
    QFile::copy(QStringLiteral(TAVORIN_PROGRAM_DIR "/test.spk"),
                f.path(QStringLiteral("test.spk")));
    f.dialogs->lenient = true;
    f.app->StartUp();
    MainWindow& w = f.app->mainWindow();
    w.move(0, 0);

    Database& data1 = f.subsystems().kitDatabase();
    const struct {
        int id;
        const char* name;
        int method;
    } kits[] = {{1, "MAA", 1}, {2, "HMPAO", 10}, {3, "MIBI", 11}, {4, "Nanocoll", 12}};
    for (const auto& k : kits) {
        QSqlQuery q(data1.handle());
        q.prepare(QStringLiteral("INSERT INTO Kit VALUES (?, ?, ?, 1, 95, 5, 0, 0)"));
        q.addBindValue(k.id);
        q.addBindValue(QString::fromUtf8(k.name));
        q.addBindValue(k.method);
        ASSERT_TRUE(q.exec());
    }
    Database& data2 = f.subsystems().resultsDatabase();
    const QString today = f.clock->now().date().toString(QStringLiteral("yyyy-MM-dd"));
    for (int id = 1; id <= 3; ++id) {
        QSqlQuery q(data2.handle());
        q.prepare(QStringLiteral("INSERT INTO Result (ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, "
                                 "Metoda, Nuklid, Spod_1, Spod_2, Spod_3, Horn_1, Horn_2, Horn_3, "
                                 "Cistota, Necistota, Pozadi, Par_1, Par_2) VALUES (?, ?, "
                                 "'Laborant', ' MAA', 1, ' Tc-99m', 3.1, 95.2, 2.4, 96.8, 4.1, "
                                 "1.2, 90, 5, 0.8, 0, 0)"));
        q.addBindValue(id);
        // " 0%1:15:00" with id + 6 gives 07:15:00, 08:15:00 and 09:15:00 for ids 1 to 3.
        q.addBindValue(today + QStringLiteral(" 0%1:15:00").arg(id + 6));
        ASSERT_TRUE(q.exec());
    }
    // Loads the seeded kits into the grid and shows the list, so the start shot already has them.
    f.app->hooks().LoadKitGrid();
    f.app->hooks().KitRegisterListMode();
    Shoot(w, out + QStringLiteral("/01-start.png"));

    f.loginAs(0);
    Shoot(w, out + QStringLiteral("/02-register.png"));
    w.commandButton(Command::KitSelect)->click();
    Shoot(w, out + QStringLiteral("/03-register-detail.png"));
    w.commandButton(Command::KitStartOrNew)->click();
    Shoot(w, out + QStringLiteral("/04-register-new-kit.png"));
    f.subsystems().keyboard().key(OnScreenKeys::Caps)->click();
    Shoot(w, out + QStringLiteral("/04b-keyboard-caps.png"));
    // The second Caps click undoes the first before the screen changes.
    f.subsystems().keyboard().key(OnScreenKeys::Caps)->click();
    w.commandButton(Command::KitStartOrNew)->click();
    w.commandButton(Command::KitSelect)->click();
    w.commandButton(Command::KitStartOrNew)->click();
    Shoot(w, out + QStringLiteral("/05-measurement.png"));
    w.commandButton(Command::MeasurementCancel)->click();

    w.commandButton(Command::ServiceMca)->click();
    Shoot(w, out + QStringLiteral("/06-service.png"));
    // "Opak.měř." opens its dialog modally: shown here without its own event loop.
    RepeatDialog* repeat = f.subsystems().repeat().Prepare();
    repeat->show();
    Shoot(w, out + QStringLiteral("/07-repeat.png"));
    repeat->hide();

    w.commandButton(Command::Results)->click();
    Shoot(w, out + QStringLiteral("/08-results.png"));
    // "KitMeasurement" returns from the results list to the register.
    w.commandButton(Command::KitMeasurement)->click();
    Shoot(w, out + QStringLiteral("/09-back-to-register.png"));

    // The dialogs' buttons: the instrument warning and a message.
    {
        PromptRequest warning = PromptRequest::Notice(
            QStringLiteral("Upozornění"),
            QStringLiteral("\r\nJe navolena trasa MCA- 1\r\n zkontrolujte připojený detektor !"));
        warning.background = QColor(255, 192, 192);
        PromptDialog prompt(&w);
        prompt.Apply(warning);
        Screen::CentreOver(&prompt, &w);
        prompt.show();
        Shoot(w, out + QStringLiteral("/10-warning.png"));
    }
    {
        // `adjustSize` gives the box its final size before `CentreOver` places it.
        MessageDialog box(MessageIcon::Error, QStringLiteral("Soubor MCA.CFG nelze zapsat."),
                          QStringLiteral("Tavorin"), &w);
        box.adjustSize();
        Screen::CentreOver(&box, &w);
        box.show();
        Shoot(w, out + QStringLiteral("/11-message.png"));
    }
}

} // namespace
