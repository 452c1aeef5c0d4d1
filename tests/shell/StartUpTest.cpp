/*
 * Tests of start-up, the status line and the main window's clock, all run through ShellFixture on
 * virtual time. Callbacks queued with clock->at() run while start-up waits, so a test can log in,
 * look at widgets or answer the modeless warning at a chosen second. Each FakeDialogs expectation
 * must be set before StartUp runs. Hooks replace or observe single steps (ReadMcaConfig,
 * WriteMcaConfig, ConnectMca, NuclidesLoaded), and the application's trace of step names shows the
 * order the steps ran in. The last three tests do not run start-up at all; they only move the
 * virtual clock.
 */
#include "ShellFixture.h"

#include "shell/ui/MainWindow.h"
#include "shell/ui/Splash.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace {
// Returns the position of the first trace entry equal to the step, or -1 when that step never ran.
int IndexOf(const std::vector<QString>& trace, const char* step) {
    const auto it = std::find(trace.begin(), trace.end(), QString::fromLatin1(step));
    return it == trace.end() ? -1 : int(it - trace.begin());
}
} // namespace

// Start-up must keep waiting on the warning across an unrelated login, and must connect to the MCA
// only after the warning's own answer.
TEST(StartUp, StepsRunInOrderAndTheWarningWaitsForTheMainWindow) {
    ShellFixture f;
    f.writeUsers({"Novák", "1111"});
    f.writeNuclides();
    // The warning stays unanswered until the worker presses "Ok" at 5 s.
    f.dialogs->expect(FakeDialogs::Kind::Modeless, 0, "zkontrolujte");
    // Stays -1 if ConnectMca never runs, so the later check that it ran after 5 s fails in that
    // case too.
    double connectedAt = -1;
    bool mainWindowVisibleAtWarning = false;
    f.app->hooks().ConnectMca = [&] { connectedAt = f.clock->elapsedSeconds(); };
    // A login at 3 s does not end the wait; only the warning's own "Ok" does.
    f.clock->at(3.0, [&] { f.loginAs(0); });
    // The main window is read before the warning is answered, so the check shows that the window
    // was visible while the warning was still open.
    f.clock->at(5.0, [&] {
        mainWindowVisibleAtWarning = f.app->mainWindow().isVisible();
        f.dialogs->answerModeless(1);
    });
    f.app->StartUp();

    const auto& trace = f.app->trace();
    const char* order[] = {
        "ReadRepeatConfig",  "Splash",       "FillMethodNames",     "CreateDatabases",
        "MainWindow",        "LoadKitGrid",  "ReadMcaConfig",       "WriteMcaConfig",
        "ReadUsers",         "ReadNuclides", "KitRegisterListMode", "WaitForWarning",
        "InstrumentWarning", "ConnectMca"};
    // Compares each step with the one after it, 13 pairs for 14 names. A missing step gives -1, so
    // it fails as the later step of its pair; only a missing "ReadRepeatConfig" would go
    // unnoticed.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(IndexOf(trace, order[i - 1]), IndexOf(trace, order[i]))
            << order[i - 1] << " before " << order[i];
    EXPECT_TRUE(mainWindowVisibleAtWarning);
    EXPECT_GT(connectedAt, 4.999); // only after "Ok"
    // loginAs goes past the login dialog through the RunLoginDialog hook, so the warning is the
    // only dialog recorded.
    ASSERT_EQ(f.dialogs->seen.size(), 1u);
    EXPECT_EQ(f.dialogs->seen[0].promptRequest.title, QStringLiteral("Upozornění"));
    EXPECT_EQ(f.dialogs->seen[0].promptRequest.text,
              QStringLiteral("\r\nJe navolena trasa MCA- 1\r\n zkontrolujte připojený detektor !"));
    EXPECT_FALSE(f.dialogs->seen[0].promptRequest.button2Visible);
    EXPECT_FALSE(f.app->splash()->isVisible());
    // Start-up creates the SPEKTRA folder inside the temporary program folder.
    EXPECT_TRUE(QFileInfo(f.path("SPEKTRA")).isDir());
}

TEST(StartUp, SplashTimerFiresAfterTwoSeconds) {
    ShellFixture f;
    f.writeNuclides();
    double warnedAt = -1;
    // Answer 0 leaves the warning open, so the callback at 2.5 s has to answer it, and the wait
    // then ends.
    f.dialogs->expect(FakeDialogs::Kind::Modeless, 0);
    f.clock->at(1.0, [&] {
        EXPECT_TRUE(f.dialogs->seen.empty());
        EXPECT_TRUE(f.app->splash()->isVisible());
    });
    f.clock->at(2.5, [&] {
        // warnedAt is set only if the warning appeared between 1 s and 2.5 s; otherwise it stays
        // -1 and the check fails.
        if (!f.dialogs->seen.empty())
            warnedAt = 2.5;
        f.dialogs->answerModeless(1);
    });
    f.app->StartUp();
    EXPECT_EQ(warnedAt, 2.5);
}

// The read hook stores zeros, and the write hook records what start-up would write. Fwhm 0 becomes
// 50 and ActiveMca 0 becomes 1 between the read and the write, and the MCA switch then reads
// "MCA-1".
TEST(StartUp, NormalisesTheConfigurationBeforeWritingIt) {
    ShellFixture f;
    f.writeNuclides();
    f.dialogs->expect(FakeDialogs::Kind::Modeless, 1);
    f.app->hooks().ReadMcaConfig = [&] {
        f.app->state().mca.Fwhm = 0;
        f.app->state().mca.ActiveMca = 0;
    };
    int16_t writtenFwhm = -1, writtenActive = -1;
    f.app->hooks().WriteMcaConfig = [&] {
        writtenFwhm = f.app->state().mca.Fwhm;
        writtenActive = f.app->state().mca.ActiveMca;
    };
    f.app->StartUp();
    EXPECT_EQ(writtenFwhm, 50);
    EXPECT_EQ(writtenActive, 1);
    EXPECT_EQ(f.app->mainWindow().mcaSwitch()->text(), QStringLiteral("MCA-1"));
}

// No uzivatel.txt is written, so the only dialog expected is the warning.
TEST(StartUp, EndStateWithoutUserTable) {
    ShellFixture f;
    f.writeNuclides();
    f.dialogs->expect(FakeDialogs::Kind::Modeless, 1);
    f.app->StartUp();
    const AppState& s = f.app->state();
    EXPECT_EQ(s.shell.UserCount(), 0);
    EXPECT_EQ(s.shell.CurrentUserName, QStringLiteral("Neznamy"));
    EXPECT_EQ(f.app->mainWindow().userNameBox()->text(), QStringLiteral("Neznamy"));
    EXPECT_EQ(s.mca.CountTime, 10);
    EXPECT_EQ(s.plot.CursorChannel, 512);
    EXPECT_EQ(s.instrument.ShownSpectrum.size(), 1025u);
    // writeNuclides writes two records of four lines each.
    EXPECT_EQ(s.shell.Nuclides.size(), 2u);
    EXPECT_TRUE(f.app->mainWindow().panel(MainWindow::Panel::Hlavni)->isVisible());
    EXPECT_FALSE(f.app->mainWindow().panel(MainWindow::Panel::Mer_P)->isVisible());
    EXPECT_FALSE(f.app->mainWindow().statusLine()->isVisible());
}

TEST(StartUp, BrokenTablesGiveOneMessageEachAndStartUpGoesOn) {
    ShellFixture f;
    // The third name has no line after it, so the table counts as broken, yet the complete first
    // entry is still loaded.
    f.writeUsers({"A", "1111", "B"});
    // NUKLIDY.DAT is never written, so its message is for a missing file. The messages are
    // expected in this order: users, then nuclides, then the warning.
    f.dialogs->expectMessage("uzivatel.txt")
        .expectMessage("NUKLIDY.DAT")
        .expect(FakeDialogs::Kind::Modeless, 1);
    bool connected = false;
    f.app->hooks().ConnectMca = [&] { connected = true; };
    f.app->StartUp();
    EXPECT_TRUE(connected);
    EXPECT_EQ(f.app->state().shell.UserCount(), 1);
    EXPECT_TRUE(f.dialogs->allAnswered());
}

// FIFOs in place of the data files read at start-up (a FIFO read waits for a writer for good):
// each is named as not a regular file, and start-up goes on.
TEST(StartUp, FifosInPlaceOfTheDataFilesNeverHoldStartUp) {
    ShellFixture f;
    for (const char* name : {"uzivatel.pin", "uzivatel.txt", "NUKLIDY.DAT"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(f.path(name)).constData(), 0600), 0) << name;
    f.dialogs->expectMessage("uzivatel.txt")
        .expectMessage("NUKLIDY.DAT")
        .expectMessage("Soubor uzivatel.pin je poškozený nebo neúplný (není to obyčejný soubor)")
        .expect(FakeDialogs::Kind::Modeless, 1);
    f.app->StartUp();
    EXPECT_TRUE(f.dialogs->allAnswered());
    // The final trace entry shows that start-up ran all the way to the MCA connection after the
    // three messages.
    EXPECT_EQ(f.app->trace().back(), QStringLiteral("ConnectMca"));
}

// A PIN file that others may read is made owner-only, and the status line says so.
TEST(StartUp, APinFileOpenToOthersIsMadeOwnerOnlyAndSaidOnTheStatusLine) {
    ShellFixture f;
    f.writeUsers({"Novák", "1111"});
    f.writeNuclides();
    QFile pins(f.path("uzivatel.pin"));
    ASSERT_TRUE(pins.open(QIODevice::WriteOnly));
    pins.write("Tm92w6Fr $argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
               "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g\n");
    pins.close();
    // This adds read access for group and others, giving mode 0644.
    ASSERT_TRUE(pins.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    f.dialogs->expect(FakeDialogs::Kind::Modeless, 1);
    QString shown;
    // Takes the status line's text at the moment the nuclides finish loading, which is during
    // start-up.
    f.app->hooks().NuclidesLoaded = [&] { shown = f.app->mainWindow().statusLine()->text(); };
    f.app->StartUp();
    EXPECT_EQ(shown, QStringLiteral(
                         "Soubor uzivatel.pin mohli číst i jiní uživatelé; nyní jen vlastník."));
    // ReadUser and WriteUser are masked out because Qt sets them for the current user's own
    // access. What is left must be exactly the owner bits, with no group or other bits.
    EXPECT_EQ(pins.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(WaitSeconds, ZeroLetsEventsRunOnce) {
    ShellFixture f;
    const long before = f.clock->eventRuns;
    // Even a wait of zero processes events once, which raises eventRuns by exactly one.
    f.clock->waitSeconds(0);
    EXPECT_EQ(f.clock->eventRuns, before + 1);
    bool fired = false;
    f.clock->at(0.7, [&] { fired = true; });
    f.clock->waitSeconds(1.0);
    EXPECT_TRUE(fired);
    // The 0.7 s event fires inside the 1 s wait, and the virtual clock still ends exactly on 1.0.
    EXPECT_NEAR(f.clock->elapsedSeconds(), 1.0, 1e-9);
}

TEST(StatusLine, ShowsThenHidesAndANewMessageRestartsTheCountdown) {
    ShellFixture f;
    MainWindow& w = f.app->mainWindow();
    w.show();
    w.ShowStatusMessage(QStringLiteral("POZOR, chyba při komunikaci s MCA ! (GA)"), 2);
    EXPECT_TRUE(w.statusLine()->isVisible());
    EXPECT_EQ(w.statusLine()->text(), QStringLiteral("POZOR, chyba při komunikaci s MCA ! (GA)"));
    f.clock->waitSeconds(1.5);
    // At 1.5 s a new 1 s message replaces the first one, whose 2 s countdown would have ended at
    // 2.0 s.
    w.ShowStatusMessage(QStringLiteral("druhá"), 1);
    f.clock->waitSeconds(0.8);
    // At 2.3 s, 0.8 s into the new countdown, the line still shows "druhá". The first message's
    // end at 2.0 s has not hidden it.
    EXPECT_TRUE(w.statusLine()->isVisible());
    EXPECT_EQ(w.statusLine()->text(), QStringLiteral("druhá"));
    f.clock->waitSeconds(0.3);
    // At 2.6 s, 1.1 s after the new message, its one second has passed and the line is hidden.
    EXPECT_FALSE(w.statusLine()->isVisible());
}

TEST(MainWindowClock, ShowsDateAndTimeAndPaintsTheActiveKitField) {
    ShellFixture f;
    MainWindow& w = f.app->mainWindow();
    std::array<QLineEdit*, 6> fields{};
    for (auto& field : fields)
        field = new QLineEdit(&w);
    w.setKitFields(fields);
    // Field 2 is marked active, so only that field is painted yellow and the others stay white.
    f.app->state().kits.ActiveKitField = 2;
    f.clock->waitSeconds(1.0);
    // The expected text is the virtual clock's starting moment plus the one second waited.
    EXPECT_EQ(w.clockLabel()->text(), QStringLiteral("14.03.2026 09:30:01"));
    EXPECT_EQ(fields[2]->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(fields[0]->palette().color(QPalette::Base), QColor(255, 255, 255));
}
