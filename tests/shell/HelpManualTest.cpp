#include "ShellFixture.h"
#include "TouchSize.h"

#include "help/ui/ManualWindow.h"
#include "shell/ui/MainWindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// The manual the build made, laid into the test's program folder.
void CopyManual(const QString& programFolder) {
    const QDir built(QStringLiteral(TAVORIN_PROGRAM_DIR "/manual"));
    ASSERT_TRUE(built.exists(QStringLiteral("index.html")));
    QDir().mkpath(programFolder + QStringLiteral("/manual"));
    for (const QString& file : built.entryList(QDir::Files))
        ASSERT_TRUE(
            QFile::copy(built.filePath(file), programFolder + QStringLiteral("/manual/") + file));
}

} // namespace

// "?" without MANUAL.chm opens the program's manual at the chapter of the screen it was pressed
// on; without the manual it only beeps, as before.
TEST(HelpManual, HelpOpensTheChapterOfTheCurrentScreen) {
    ShellFixture f(1, true);
    f.writeNuclides();
    f.writeUsers({"Správce", "1111"});
    f.dialogs->lenient = true;
    f.app->StartUp();
    MainWindow& w = f.app->mainWindow();

    w.commandButton(Command::Help)->click();
    EXPECT_EQ(f.beeps.size(), 1u) << "no manual in the program folder";

    CopyManual(f.folder.path());
    QStringList shown;
    int bigButtons = 0;
    f.subsystems().setManualOpened([&](ManualWindow& window) {
        shown << window.shownPage();
        EXPECT_FALSE(window.browser()->toPlainText().isEmpty());
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->height() >= 40 && button->isVisible())
                ++bigButtons;
        window.accept();
    });
    w.commandButton(Command::Help)->click(); // before a login
    f.loginAs(0);
    w.commandButton(Command::KitMeasurement)->click();
    w.commandButton(Command::Help)->click();
    w.commandButton(Command::Results)->click();
    w.commandButton(Command::Help)->click();
    w.commandButton(Command::ServiceMca)->click();
    w.commandButton(Command::Help)->click();
    // The detector checks' trend over the service panel has a chapter of its own.
    w.findChild<QPushButton*>(QStringLiteral("cmdTrendKontrol"))->click();
    w.commandButton(Command::Help)->click();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("spusteni.html"), QStringLiteral("kity.html"),
                                  QStringLiteral("vysledky.html"), QStringLiteral("servis.html"),
                                  QStringLiteral("kontrola.html")}));
    EXPECT_EQ(bigButtons, 3 * 5);
    EXPECT_EQ(f.beeps.size(), 1u);
}

TEST(HelpManual, ContentsAndBackInTheManualWindow) {
    QTemporaryDir folder;
    CopyManual(folder.path());
    ManualWindow window(folder.filePath(QStringLiteral("manual/mereni.html")));
    EXPECT_EQ(window.shownPage(), QStringLiteral("mereni.html"));
    auto* back = window.findChild<QPushButton*>(QStringLiteral("cmdZpet"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    window.findChild<QPushButton*>(QStringLiteral("cmdObsah"))->click();
    EXPECT_EQ(window.shownPage(), QStringLiteral("index.html"));
    EXPECT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(window.shownPage(), QStringLiteral("mereni.html"));
    // A finger scrolls the page like the program's lists.
    ExpectTouchScrolling(window.findChild<QTextBrowser*>(QStringLiteral("Manual")));
}
