#include "ShellFixture.h"

#include "shell/ui/MainWindow.h"
#include "shell/ui/Subsystems.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// The whole demonstration program in a temporary program folder.
struct ProgramFixture {
    ProgramFixture() {
        Application::Options options;
        options.demoMode = 1;
        options.programFolder = dir.path();
        auto virtualClock = std::make_unique<VirtualClock>();
        clock = virtualClock.get();
        options.clock = std::move(virtualClock);
        options.makeDialogs = [this](ShellState& shell) {
            auto fake = std::make_unique<FakeDialogs>(shell);
            dialogs = fake.get();
            return fake;
        };
        options.fastPinHashing = true;
        options.withSubsystems = true;
        app = std::make_unique<Application>(std::move(options));
        app->hooks().Beep = [](int, int) {};
    }
    QTemporaryDir dir;
    VirtualClock* clock = nullptr;
    FakeDialogs* dialogs = nullptr;
    std::unique_ptr<Application> app;
};

} // namespace

TEST(Program, DemonstrationBuildStartsWithEverySubsystemInPlace) {
    ProgramFixture f;
    auto write = [&](const QString& name, const QStringList& lines) {
        QFile file(f.dir.path() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString& line : lines)
            file.write(TextFile::Encode(line) + "\r\n");
    };
    write("NUKLIDY.DAT", {"1", "Tc-99m", "126", "154", "9", "Cs-137", "596", "728"});
    write("uzivatel.txt", {"hlavička", "Správce", "1111"});

    // No MCA.CFG yet: reported once, then the warning.
    f.dialogs->expectMessage("MCA.CFG").expect(FakeDialogs::Kind::Modeless, 1, "MCA- 1");
    f.app->StartUp();
    EXPECT_TRUE(f.dialogs->allAnswered());

    const AppState& s = f.app->state();
    EXPECT_EQ(s.MethodNames.size(), 14);
    EXPECT_EQ(s.MethodNames[0], QStringLiteral("?"));
    EXPECT_NE(s.MethodNames[1], QStringLiteral("?"));
    EXPECT_EQ(s.mca.Fwhm, 50);
    EXPECT_NE(s.instrument.McaConnected, 0); // the demonstration build counts every command as answered
    for (const char* file : {"kit.mdb", "Results.mdb", "MCA.CFG", "SPEKTRA"})
        EXPECT_TRUE(QFileInfo::exists(f.dir.path() + u'/' + QLatin1String(file))) << file;

    MainWindow& w = f.app->mainWindow();
    EXPECT_NE(w.findChild<QTableView*>(QStringLiteral("Grid")), nullptr);
    for (int index : {3, 7, 8, 9, 12, 15, 16, 17})
        EXPECT_NE(w.commandButton(index), nullptr) << index;
    auto* nuclides = w.findChild<QComboBox*>(QStringLiteral("Combo2"));
    ASSERT_NE(nuclides, nullptr);
    EXPECT_EQ(nuclides->count(), 2);

    // Logged in, the service screen opens with its buttons live.
    f.app->state().shell.PromptResult = 1;
    f.app->hooks().RunLoginDialog = [&] {
        f.app->state().shell.PromptResult = 1;
        return 0;
    };
    w.commandButton(18)->click();
    w.commandButton(2)->click();
    EXPECT_TRUE(w.panel(MainWindow::Panel::Graf_P)->isVisible());
    EXPECT_TRUE(w.commandButton(12)->isEnabled());
}
