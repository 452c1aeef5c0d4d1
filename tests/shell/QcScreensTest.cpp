// The detector's checks in the whole demonstration program: the buttons in the service panel's
// free column, "Denní kontrola" to its outcome window, the trend screen over the panel with its
// "Zpět", and the locks while a check counts.

#include "ShellFixture.h"

#include "app/Subsystems.h"
#include "instrument/DemoInstrument.h"
#include "qc/ui/QcModule.h"
#include "qc/ui/TrendChartView.h"
#include "qc/ui/TrendPanel.h"
#include "qc/ui/TrendScreen.h"
#include "shell/ui/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// With TAVORIN_SCREENSHOTS set to a folder, the screens are saved there to be looked at.
void Keep(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("TAVORIN_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

struct QcProgram : ShellFixture {
    QcProgram() : ShellFixture(true, true) {
        writeNuclides();
        writeUsers({"Servisní technik", "0011", "Laborant", "1000"});
        for (const QString& file : {DemoInstrument::CheckSourceFile, DemoInstrument::BackgroundFile,
                                    DemoInstrument::FileName})
            QFile::copy(QStringLiteral(TAVORIN_PROGRAM_DIR "/") + file, path(file));
        writeFile(QStringLiteral("KONTROLA.CFG"),
                  {QStringLiteral("Cas_pozadi=10"), QStringLiteral("Cas_zdroje=10")});
        dialogs->lenient = true; // the start-up's messages
        app->StartUp();
        dialogs->lenient = false;
        app->state().mca.PeakCentre = 662;
        loginAs(0);
        window().commandButton(Command::ServiceMca)->click();
    }
    MainWindow& window() { return app->mainWindow(); }
    QcModule& qc() { return subsystems().qc(); }
    QPushButton* button(const char* name) {
        return window().findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

} // namespace

TEST(QcScreens, TheButtonsStandInTheServicePanelsFreeColumnFingerSized) {
    QcProgram f;
    QFrame* grafP = f.window().panel(MainWindow::Panel::Graf_P);
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"cmdTrendKontrol", "Trend kontrol"},
                   {"cmdDenniKontrola", "Denní kontrola"},
                   {"cmdChiKvadrat", "Test chí-kvadrát"},
                   {"cmdReference", "Nastavit\nreferenci"}};
    for (const auto& b : buttons) {
        QPushButton* button = f.button(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->parentWidget(), grafP);
        EXPECT_TRUE(button->isVisible()) << b.name;
        EXPECT_TRUE(button->isEnabled()) << b.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        EXPECT_GE(button->height(), 40) << b.name;
        EXPECT_GE(button->width(), 40) << b.name;
        // Every line of the caption fits the button.
        for (const QString& line : button->text().split(u'\n'))
            EXPECT_LE(button->fontMetrics().horizontalAdvance(line), button->width() - 4) << b.name;
        // Clear of every other control of the panel and of the fields' texts.
        for (QWidget* other : grafP->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == button || !other->isVisible())
                continue;
            QRect drawn = other->geometry();
            if (auto* label = qobject_cast<QLabel*>(other))
                drawn.setWidth(label->fontMetrics().horizontalAdvance(label->text()));
            EXPECT_FALSE(drawn.intersects(button->geometry()))
                << b.name << " over " << other->objectName().toStdString();
        }
    }
    // "Denní kontrola" beside "Kalibrace".
    EXPECT_EQ(f.button("cmdDenniKontrola")->y(),
              f.window().commandButton(Command::Calibration)->y());
    EXPECT_LT(f.button("cmdDenniKontrola")->geometry().right(),
              f.window().commandButton(Command::Calibration)->x());
    Keep(f.window().panel(MainWindow::Panel::Graf_P), QStringLiteral("servis_kontrola"));
}

// "Denní kontrola" pressed on the panel: both counts on the service plot, everything locked
// meanwhile, then the outcome window with every value's verdict; "Trend kontrol" shows today's
// point over the panel, "Zpět" returns, and another screen takes the trend away with the panel.
TEST(QcScreens, TheDailyCheckShowsItsOutcomeAndTheTrendItsPoint) {
    QcProgram f;
    f.dialogs->passModelessTitle = DetectorChecks::DailyTitle;
    f.dialogs->expectPrompt(1, QString::fromUtf8("Odstraň kontrolní zářič"))
        .expectPrompt(1, QString::fromUtf8("Vlož kontrolní zářič Cs-137"));
    std::vector<bool> lockedDuring;
    f.clock->at(f.clock->elapsedSeconds() + 15, [&] {
        for (Command c : {Command::ControlStart, Command::ControlStop, Command::Calibration,
                          Command::Results, Command::ServiceMca})
            lockedDuring.push_back(!f.window().commandButton(c)->isEnabled());
        for (const char* name : {"cmdTrendKontrol", "cmdDenniKontrola", "cmdReference"})
            lockedDuring.push_back(!f.button(name)->isEnabled());
        lockedDuring.push_back(!f.window().mcaSwitch()->isEnabled());
    });
    QStringList verdicts;
    QString overall;
    f.qc().setOutcomeShown([&](QWidget& dialog) {
        for (int i = 0; i < 4; ++i)
            if (auto* v = dialog.findChild<QLabel*>(QStringLiteral("Verdikt_%1").arg(i)))
                verdicts << v->text();
        overall = dialog.findChild<QLabel*>(QStringLiteral("Label1_7"))->text();
        EXPECT_LE(dialog.width(), 800);
        EXPECT_LE(dialog.height(), 600);
        Keep(&dialog, QStringLiteral("kontrola_vysledek"));
        dialog.findChild<QPushButton*>(QStringLiteral("tla1"))->click();
    });
    f.button("cmdDenniKontrola")->click();
    EXPECT_TRUE(f.dialogs->allAnswered());
    EXPECT_EQ(lockedDuring, std::vector<bool>(9, true));
    EXPECT_EQ(verdicts, (QStringList{QStringLiteral("VYHOVUJE"), QStringLiteral("VYHOVUJE"),
                                     QStringLiteral("neposouzeno"), QStringLiteral("VYHOVUJE")}));
    EXPECT_EQ(overall, QStringLiteral("Denní kontrolu NELZE VYHODNOTIT !"));
    // Unlocked as before the check: the panel's "Stop" has nothing to stop.
    EXPECT_TRUE(f.button("cmdDenniKontrola")->isEnabled());
    EXPECT_TRUE(f.window().commandButton(Command::ControlStart)->isEnabled());
    EXPECT_FALSE(f.window().commandButton(Command::ControlStop)->isEnabled());
    EXPECT_TRUE(f.window().commandButton(Command::Results)->isEnabled());

    f.button("cmdTrendKontrol")->click();
    TrendScreen* trend = f.qc().trendScreen();
    ASSERT_TRUE(trend->isVisible());
    EXPECT_EQ(trend->geometry(), f.window().panel(MainWindow::Panel::Graf_P)->rect());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(trend->panel()->chart(i)->series().points.size(), 1u);
    for (const char* name : {"cmdTrendPredchozi", "cmdTrendDalsi", "cmdTrendTisk", "cmdTrendZpet"})
        EXPECT_GE(f.button(name)->height(), 40) << name;
    const QDate today = f.clock->now().date();
    EXPECT_EQ(trend->month(), QDate(today.year(), today.month(), 1));
    EXPECT_FALSE(f.button("cmdTrendDalsi")->isEnabled()); // no month after this one
    f.button("cmdTrendPredchozi")->click();
    EXPECT_EQ(trend->month(), QDate(today.year(), today.month(), 1).addMonths(-1));
    Keep(trend, QStringLiteral("trend"));
    f.button("cmdTrendZpet")->click();
    EXPECT_FALSE(trend->isVisible());
    EXPECT_TRUE(f.window().panel(MainWindow::Panel::Graf_P)->isVisible());

    f.button("cmdTrendKontrol")->click();
    ASSERT_TRUE(trend->isVisible());
    f.window().commandButton(Command::Results)->click();
    EXPECT_FALSE(trend->isVisible());
    f.window().commandButton(Command::ServiceMca)->click();
    EXPECT_TRUE(f.window().panel(MainWindow::Panel::Graf_P)->isVisible());
    EXPECT_FALSE(trend->isVisible());
}

// A worker without the calibration right gets the program's refusal, and nothing counts.
TEST(QcScreens, TheDailyCheckNeedsTheCalibrationRight) {
    QcProgram f;
    f.loginAs(1); // Laborant, 1000
    // The service screen stays open from the technician's login; the button asks for itself.
    f.dialogs->expect(FakeDialogs::Kind::NoRights);
    f.button("cmdDenniKontrola")->click();
    EXPECT_TRUE(f.dialogs->allAnswered());
    EXPECT_FALSE(f.app->state().instrument.CountRunning);
}
