#include "ShellFixture.h"

#include "app/Subsystems.h"
#include "records/Database.h"
#include "shell/ui/MainWindow.h"

#include <QFrame>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include <gtest/gtest.h>

// The results archive in the whole program: "Výsledky měření" shows today's results from the
// program's own connection to Results.mdb, and "Zruš" deletes through it.
TEST(ResultsWiring, ToolbarOpensTodaysListAndZrusDeletesThroughData2) {
    ShellFixture f(1, true);
    f.writeNuclides();
    f.writeUsers({"Správce", "1111"});
    f.dialogs->lenient = true;
    f.app->StartUp();
    f.dialogs->lenient = false;

    Database& data2 = static_cast<Subsystems*>(f.app->subsystems())->resultsDatabase();
    ASSERT_TRUE(data2.isOpen());
    const QString today = f.clock->now().date().toString(QStringLiteral("yyyy-MM-dd"));
    for (const auto& [id, when] : {std::pair{1, QStringLiteral("2026-01-02 10:00:00")},
                                   std::pair{2, today + QStringLiteral(" 09:00:00")}}) {
        QSqlQuery q(data2.handle());
        q.prepare(QStringLiteral("INSERT INTO Result (ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, "
                                 "Metoda) VALUES (?, ?, 'Správce', ' MAA', 1)"));
        q.addBindValue(id);
        q.addBindValue(when);
        ASSERT_TRUE(q.exec());
    }

    f.loginAs(0);
    MainWindow& w = f.app->mainWindow();
    w.commandButton(Command::Results)->click();
    EXPECT_TRUE(w.panel(MainWindow::Panel::Vys_list)->isVisible());
    auto* grid = w.findChild<QTableView*>(QStringLiteral("Grid_v"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("2"));

    f.dialogs->expectPrompt(1, QStringLiteral("Měřil : Správce"));
    w.commandButton(Command::ResultDelete)->click();
    QSqlQuery count(data2.handle());
    count.exec(QStringLiteral("SELECT COUNT(*) FROM Result"));
    count.next();
    EXPECT_EQ(count.value(0).toInt(), 1);
    // Today has no result left: the list shows the placeholder row, not the deleted result.
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("?"));
}
