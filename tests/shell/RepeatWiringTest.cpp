// The repeated measurement in the whole demonstration program: OPAK.CFG read at start-up,
// "Opak.měř." opening Frm_opak modally, Combo1 choosing the service screen's nuclide, a short
// series, the settings written and the log kept, and "Návrat".

#include "ShellFixture.h"

#include "app/Subsystems.h"
#include "repeat/ui/RepeatDialog.h"
#include "repeat/ui/RepeatModule.h"
#include "shell/ui/MainWindow.h"

#include <QComboBox>
#include <QDataStream>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

TEST(RepeatWiring, OpakMerOpensTheScreenThatCountsInTheServiceWindow) {
    ShellFixture f(1, true);
    f.writeNuclides();
    f.writeUsers({"Správce", "1111"});
    {
        // Writes test.spk little-endian: an int16 of 1024, two int32 zeros, then 1024 int32
        // channels of 50 each.
        QFile spk(f.path(QStringLiteral("test.spk")));
        ASSERT_TRUE(spk.open(QIODevice::WriteOnly));
        QDataStream out(&spk);
        out.setByteOrder(QDataStream::LittleEndian);
        out << qint16(1024) << qint32(0) << qint32(0);
        for (int i = 1; i <= 1024; ++i)
            out << qint32(50);
    }
    // Start-up must show a message naming MCA.CFG and a modeless prompt containing "MCA- 1", which
    // is answered with 1.
    f.dialogs->expectMessage("MCA.CFG").expect(FakeDialogs::Kind::Modeless, 1, "MCA- 1");
    f.app->StartUp();
    ASSERT_TRUE(f.dialogs->allAnswered());
    EXPECT_EQ(f.app->state().repeat.RepeatCountTime, 10) << "OPAK.CFG read at start-up";
    EXPECT_EQ(f.app->state().repeat.RepeatWait[2], 5);

    MainWindow& w = f.app->mainWindow();
    f.loginAs(0);
    w.commandButton(Command::ServiceMca)->click();
    auto* combo2 = w.findChild<QComboBox*>(QStringLiteral("Combo2"));
    ASSERT_NE(combo2, nullptr);

    auto& repeat = static_cast<Subsystems*>(f.app->subsystems())->repeat();
    const QString snapshots = qEnvironmentVariable("TAVORIN_SNAPSHOT_DIR");
    bool inspected = false;
    // The repeat dialog is modal, so its checks run in a queued callback inside its loop and end
    // by pressing "Návrat".
    QTimer::singleShot(0, [&] {
        RepeatDialog* d = repeat.dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isModal());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->field(0)->text(), QStringLiteral("10"));
        EXPECT_EQ(d->field(3)->text(), QStringLiteral("05"));
        EXPECT_EQ(d->grid()->model()->rowCount(), 100);
        ASSERT_EQ(d->nuclideList()->count(), 2);
        d->nuclideList()->setCurrentIndex(1);
        // `setCurrentIndex` does not emit `activated`, which Qt sends only for user choices, so it
        // is emitted here to run the wiring to Combo2.
        emit d->nuclideList()->activated(1);
        EXPECT_EQ(combo2->currentIndex(), 1) << "Combo1 chooses the service screen's nuclide";
        EXPECT_EQ(f.app->state().plot.SelectedNuclide, 1);

        d->field(0)->setText(QStringLiteral("1"));
        d->field(3)->setText(QStringLiteral("00"));
        // With the time set to "1" and the wait to "00", a stop 3.5 seconds on falls during the
        // second count, as noted.
        const double stopAt = f.clock->elapsedSeconds() + 3.5; // during the second count
        f.clock->at(stopAt, [d] { d->button(RepeatScreen::StopButton)->click(); });
        d->button(RepeatScreen::StartButton)->click();
        // Table cell (2, 0) reads "2" and cell (2, 2) is filled.
        EXPECT_EQ(d->screen().table().Cell(2, 0), QStringLiteral("2"));
        EXPECT_FALSE(d->screen().table().Cell(2, 2).isEmpty());
        EXPECT_TRUE(d->button(RepeatScreen::Return)->isEnabled());
        // Only when a snapshot folder is set: a series of about 30 × 2.1 seconds fills the table,
        // and the wait field and status label are set before the grab.
        if (!snapshots.isEmpty()) {
            // A longer series (the table scrolled), then the screen as the worker sees it.
            f.clock->at(f.clock->elapsedSeconds() + 30 * 2.1,
                        [d] { d->button(RepeatScreen::StopButton)->click(); });
            d->button(RepeatScreen::StartButton)->click();
            d->field(3)->setText(QStringLiteral("05"));
            d->statusLabel(2)->setText(QStringLiteral("Čekám : 5 [s]"));
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            QScreen* screen = QGuiApplication::primaryScreen();
            (screen->grabWindow(0).isNull() ? d->grab() : screen->grabWindow(0))
                .save(snapshots + QStringLiteral("/repeat.png"));
        }
        d->button(RepeatScreen::Return)->click();
        inspected = true;
    });
    w.commandButton(Command::RepeatedMeasurement)->click();
    EXPECT_TRUE(inspected);
    // `dialog()` returns null after "Návrat", so the screen is gone rather than hidden.
    EXPECT_EQ(repeat.dialog(), nullptr) << "Návrat in Stopped closes the screen for good";
    EXPECT_EQ(f.app->state().repeat.RepeatNuclide, 1);
    const QStringList cfg = TextFile::ReadLines(f.path(QStringLiteral("OPAK.CFG"))).lines;
    ASSERT_EQ(cfg.size(), 10);
    EXPECT_EQ(cfg[1], QStringLiteral(" 1 "));
    EXPECT_EQ(cfg[7], QStringLiteral(" 1 "));
    if (snapshots.isEmpty()) {
        // Checked only without snapshots, since the longer series adds lines to TEMP.CSV.
        EXPECT_EQ(TextFile::ReadLines(f.path(QStringLiteral("TEMP.CSV"))).lines.size(), 2);
    }
    EXPECT_TRUE(f.dialogs->allAnswered());
}
