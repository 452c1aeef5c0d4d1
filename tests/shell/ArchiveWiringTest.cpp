/*
 * Runs the whole program's start-up in a ShellFixture folder with users and nuclides and checks
 * how ARCHIV.CFG decides the archive wiring. With no file, or a damaged one, there is no
 * ArchiveSync and no archive reading, and Outbox::IsPresent reports false for both databases. A
 * damaged file is named in exactly one start-up message. A valid file starts ArchiveSync without
 * waiting for the server, adds the outbox to both databases and offers all stations in the
 * selection dialog. With no server reachable, that choice reports so and keeps this station's
 * list. Closing the databases stops the worker.
 */
#include "ShellFixture.h"

#include "app/Subsystems.h"
#include "archive/ResultsList.h"
#include "archive/ui/ResultsPanel.h"
#include "archive/ui/SelectionDialog.h"
#include "archivesync/ArchiveSync.h"
#include "outbox/Outbox.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The whole program in a folder with users and nuclides.
struct Program : ShellFixture {
    Program() : ShellFixture(1, true) {
        writeNuclides();
        // One user with every rights position set.
        writeUsers({"Správce", "1111"});
    }
};

// Start-up up to the warning's "Ok", with whatever ARCHIV.CFG the folder holds; the messages it
// showed that speak of the archive.
std::vector<QString> StartUp(ShellFixture& f) {
    // Lenient dialogs let start-up show its messages unscripted; strict checking returns before
    // the test's own messages.
    f.dialogs->lenient = true;
    // ConnectMca is replaced with a no-op, so start-up does not try to reach an instrument.
    f.app->hooks().ConnectMca = [] {};
    f.app->StartUp();
    f.dialogs->lenient = false;
    std::vector<QString> messages;
    // Only messages that mention the archive are returned, so other start-up warnings do not
    // affect the count.
    for (const auto& seen : f.dialogs->seen) {
        if (seen.text.contains(QStringLiteral("ARCHIV")) ||
            seen.text.contains(QStringLiteral("archiv")))
            messages.push_back(seen.text);
    }
    return messages;
}

TEST(ArchiveWiring, WithoutArchivCfgTheStationWorksAsBefore) {
    Program f;
    EXPECT_TRUE(StartUp(f).empty());
    EXPECT_EQ(f.subsystems().archive(), nullptr);
    EXPECT_EQ(Outbox::IsPresent(f.subsystems().resultsDatabase().handle()),
              std::optional<bool>(false));
    EXPECT_EQ(Outbox::IsPresent(f.subsystems().kitDatabase().handle()), std::optional<bool>(false));
    // Form11 offers no "Všechna pracoviště".
    EXPECT_EQ(f.subsystems().archiveReading(), nullptr);
    EXPECT_EQ(f.subsystems().results().archive(), nullptr);
}

TEST(ArchiveWiring, ADamagedArchivCfgIsNamedAtStartUpAndTheStationRunsWithoutTheArchive) {
    Program f;
    f.writeFile(QStringLiteral("ARCHIV.CFG"),
                {QStringLiteral("server=host=archiv"), QStringLiteral("pracoviste=A"),
                 QStringLiteral("heslo=tajne")});
    const std::vector<QString> messages = StartUp(f);
    // The damaged file yields one message and nothing more.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(
        QStringLiteral("ARCHIV.CFG je poškozen: neznámý klíč „heslo“ na řádku 3")));
    EXPECT_EQ(f.subsystems().archive(), nullptr);
    EXPECT_EQ(Outbox::IsPresent(f.subsystems().resultsDatabase().handle()),
              std::optional<bool>(false));
}

TEST(ArchiveWiring, AValidArchivCfgStartsTheDeliveryWithoutWaitingForTheServer) {
    Program f;
    // Nothing listens there: the worker finds out on its own thread.
    f.writeFile(QStringLiteral("ARCHIV.CFG"),
                {QStringLiteral("server=host=127.0.0.1 port=1 dbname=tavorin user=stanice"),
                 QStringLiteral("pracoviste=A")});
    EXPECT_TRUE(StartUp(f).empty());
    ArchiveSync* archive = f.subsystems().archive();
    ASSERT_NE(archive, nullptr);
    ASSERT_NE(f.subsystems().results().archive(), nullptr);
    // "Všechna pracoviště" without a server says so, and the list stays this station's; the
    // export exports this station's results only.
    ResultsPanel& results = f.subsystems().results();
    // The message must appear while the selection dialog is open, or allAnswered stays false.
    f.dialogs->expectMessage(
        QStringLiteral("Archiv výsledků všech pracovišť je nedostupný (server nelze zastihnout)"));
    // The callback runs when the dialog opens. It ticks all stations and presses lvButtons_H1,
    // then polls every 20 ms, up to 15 s of real time, for the worker's answer from its own
    // thread, and finally clicks tla2.
    results.setSelectionOpened([&](SelectionDialog& dialog) {
        ASSERT_TRUE(dialog.allStationsBox());
        QTest::mouseClick(dialog.allStationsBox(), Qt::LeftButton);
        EXPECT_TRUE(dialog.allStations());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("lvButtons_H1")),
                          Qt::LeftButton);
        QElapsedTimer waited;
        waited.start();
        while (!f.dialogs->allAnswered() && waited.elapsed() < 15000)
            QTest::qWait(20);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("tla2")), Qt::LeftButton);
    });
    results.Select();
    EXPECT_TRUE(f.dialogs->allAnswered());
    EXPECT_FALSE(results.showsArchive());
    // The grid still shows the logic's own model, not archive data.
    EXPECT_EQ(results.grid()->model(), &results.logic().grid());
    EXPECT_EQ(Outbox::IsPresent(f.subsystems().resultsDatabase().handle()),
              std::optional<bool>(true));
    EXPECT_EQ(Outbox::IsPresent(f.subsystems().kitDatabase().handle()), std::optional<bool>(true));
    // The closing of the databases stops the worker first.
    f.app->hooks().CloseDatabases();
    EXPECT_EQ(archive->state(), ArchiveSync::State::Stopped);
}

} // namespace
