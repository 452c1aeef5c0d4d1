/*
 * Drives the real KitRegisterPanel inside a MainWindow with simulated clicks and keys, then checks
 * the kit table, the grid, the button captions and which panels are shown. SetUp provides one user
 * and two nuclides and creates the databases. It then builds the window and panel, routes beeps
 * and kit hand-overs into vectors, loads the grid, starts the panel and enters list mode. Press
 * clicks a button only when it is visible and enabled, so a test fails wherever a worker could not
 * act.
 */
#include "RecordsFixture.h"
#include "TouchSize.h"

#include "records/DatabaseFiles.h"
#include "records/KitTable.h"
#include "records/ui/KitRegisterPanel.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

// The register as the worker uses it: buttons through the dispatcher and its access gate, keys
// into the fields, double clicks on the grid, in the demonstration build.
class KitRegisterPanelTest : public RecordsFixture {
protected:
    void SetUp() override {
        state.shell.Users = {{"Novák", "1111"}};
        state.shell.CurrentUserIndex = 1;
        state.shell.CurrentUserName = "Novák";
        state.shell.Nuclides = {{1, "Tc-99m", 126, 154}, {9, "Cs-137", 596, 728}};
        DatabaseFiles(services).StartUp(data1, data2);
        window = std::make_unique<MainWindow>(state, clock, dialogs);
        panel = new KitRegisterPanel(*window, services, data1);
        // The beep and hand-over callbacks replace real sound and the real measurement, so tests
        // can read exactly what was requested.
        panel->setBeep([this](int hz, int ms) { beeps.push_back({hz, ms}); });
        panel->setKitHandOver([this](const KitRecord& kit) { handedOver.push_back(kit); });
        window->show();
        panel->LoadKitGrid();
        panel->StartUp();
        panel->NuclidesLoaded();
        window->panel(MainWindow::Panel::Hlavni)->show();
        panel->EnterListMode();
    }

    QPushButton* button(Command command) const { return window->commandButton(command); }
    void Press(Command command) {
        // Failed asserts here return from Press only. The command index is printed to tell which
        // button failed.
        ASSERT_TRUE(button(command)->isVisible()) << Commands::Index(command);
        ASSERT_TRUE(button(command)->isEnabled()) << Commands::Index(command);
        QTest::mouseClick(button(command), Qt::LeftButton);
        // Lets the events queued by the click run before the test checks the result.
        QCoreApplication::processEvents();
    }
    QComboBox* list(const char* name) const {
        return window->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    QModelIndex Cell(int gridRow, int column) const {
        // Tests count grid rows from 1 while the model counts from 0, so gridRow 1 is model row 0.
        return panel->grid()->model()->index(gridRow - 1, column);
    }
    void DoubleClick(int gridRow) {
        QTableView* grid = panel->grid();
        const QPoint at = grid->visualRect(Cell(gridRow, 1)).center();
        // A plain click comes before the double click, as a real mouse sends them.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    void AddKit(const QString& name, int method, const QString& limit) {
        Press(Command::KitStartOrNew); // "Nový"
        EXPECT_TRUE(window->panel(MainWindow::Panel::klav)->isVisible());
        EXPECT_FALSE(button(Command::KitMeasurement)
                         ->isEnabled()); // the tool bar waits until the kit is saved
        QTest::keyClicks(panel->field(0), name);
        QComboBox* methods = list("Combo3");
        ASSERT_TRUE(methods->isEnabled());
        // Pressing Down `method` times moves the list to that index, which is stored as Metoda:
        // AddKit("DTPA", 3, ...) stores 3.
        for (int i = 0; i < method; ++i)
            QTest::keyClick(methods, Qt::Key_Down);
        QTest::mouseClick(panel->field(2), Qt::LeftButton);
        QTest::keyClicks(panel->field(2), limit);
        Press(Command::KitSave); // "Ulož"
        EXPECT_FALSE(button(Command::KitSave)->isEnabled());
        EXPECT_FALSE(window->panel(MainWindow::Panel::klav)->isVisible());
        EXPECT_TRUE(button(Command::KitMeasurement)->isEnabled());
    }
    // Each kit is printed as ID:name:method:Cistota, with Cistota as a double, so 95.5 reads 95.5.
    QString Stored() {
        QStringList out;
        for (const KitRecord& kit : KitTable(data1).LoadAll().kits)
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(kit.ID)
                       .arg(kit.Nazev_Kitu)
                       .arg(kit.Metoda)
                       .arg(double(kit.Cistota));
        return out.join(' ');
    }

    Database data1, data2;
    std::unique_ptr<MainWindow> window;
    KitRegisterPanel* panel = nullptr; // owned by the window
    std::vector<std::pair<int, int>> beeps;
    std::vector<KitRecord> handedOver;
};

TEST_F(KitRegisterPanelTest, WorkerAddsReordersDeletesAndStartsKits) {
    EXPECT_EQ(button(Command::KitStartOrNew)->text(), "Start");
    EXPECT_EQ(button(Command::KitSelect)->text(), "Vyber");
    EXPECT_FALSE(button(Command::KitSave)->isVisible());
    // A fresh register shows 9 grid rows with no kits stored.
    EXPECT_EQ(panel->grid()->model()->rowCount(), 9);
    ExpectTouchScrolling(panel->grid());

    dialogs.expectPrompt(1, "Metodu nelze identifikovat.");
    Press(Command::KitSelect);
    // Choosing with nothing picked gives the prompt and two 100 ms beeps, first 200 Hz and then 50
    // Hz.
    EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>{{200, 100}, {50, 100}}));
    EXPECT_FALSE(panel->grid()->isVisible());
    EXPECT_EQ(button(Command::KitStartOrNew)->text(), "Nový");
    EXPECT_EQ(button(Command::KitSelect)->text(), "Výběr");

    AddKit("MAA", 1, "95.5");
    AddKit("DTPA", 3, "90,5");
    AddKit("mibi", 10, "92");
    // "90,5", typed with a comma, is stored as 90.5, so both decimal separators are accepted.
    EXPECT_EQ(Stored(), "1:MAA:1:95.5 2:DTPA:3:90.5 3:mibi:10:92");
    EXPECT_EQ(window->findChild<QLabel*>("Label2_21")->text(), "Ostatní hydrofilní nečistoty :");

    Press(Command::KitSelect); // "Výběr": the grid again
    ASSERT_TRUE(panel->grid()->isVisible());
    EXPECT_EQ(panel->grid()->model()->rowCount(), 3);
    EXPECT_FALSE(panel->field(2)->isVisible());

    DoubleClick(1);
    DoubleClick(3);
    // Double-clicking row 1 and then row 3 swaps those two kits. mibi moves to ID 1, MAA to ID 3,
    // and DTPA keeps 2.
    EXPECT_EQ(Stored(), "1:mibi:10:92 2:DTPA:3:90.5 3:MAA:1:95.5");
    EXPECT_EQ(panel->grid()->model()->data(Cell(1, 1)).toString(), "mibi");

    QTest::mouseClick(panel->grid()->viewport(), Qt::LeftButton, {},
                      panel->grid()->visualRect(Cell(2, 1)).center());
    Press(Command::KitSelect);
    EXPECT_EQ(panel->field(0)->text(), "DTPA");
    dialogs.expectPrompt(1, "Název : DTPA ?");
    Press(Command::KitDelete);
    // After DTPA is deleted, IDs 1 and 3 remain; the others are not renumbered.
    EXPECT_EQ(Stored(), "1:mibi:10:92 3:MAA:1:95.5");

    Press(Command::KitSelect);
    QTest::mouseClick(panel->grid()->viewport(), Qt::LeftButton, {},
                      panel->grid()->visualRect(Cell(2, 1)).center());
    Press(Command::KitStartOrNew); // "Start"
    QWidget* merP = window->panel(MainWindow::Panel::Mer_P);
    EXPECT_TRUE(merP->isVisible());
    EXPECT_FALSE(window->panel(MainWindow::Panel::Hlavni)->isVisible());
    ASSERT_EQ(handedOver.size(), 1u); // the kit goes to the measurement, not into its labels
    EXPECT_EQ(handedOver[0].ID, 3);
    EXPECT_EQ(handedOver[0].Nazev_Kitu, "MAA");
    EXPECT_FLOAT_EQ(handedOver[0].Cistota, 95.5f);
    EXPECT_TRUE(merP->findChildren<QLabel*>().isEmpty());
    // The shared state also records the started kit as the selected one.
    EXPECT_EQ(state.kits.SelectedKit.ID, 3);
}

TEST_F(KitRegisterPanelTest, RightsDecideByTheRegistersMode) {
    KitTable(data1).Insert(KitRecord{1, "MAA", 1, 95, 0, 0, 0, 0});
    panel->EnterListMode();
    state.shell.Users[0].Rights = "0111"; // may edit kits, may not measure
    // One NoRights dialog is expected, for Start in list mode. "Nový" in edit mode passes with the
    // same rights.
    dialogs.expect(FakeDialogs::Kind::NoRights);
    Press(Command::KitStartOrNew);
    EXPECT_FALSE(window->panel(MainWindow::Panel::Mer_P)->isVisible());
    Press(Command::KitSelect);
    Press(Command::KitStartOrNew); // "Nový" is allowed
    EXPECT_EQ(button(Command::KitStartOrNew)->text(), "Storno");
    // The button now reads Storno; pressing it cancels back to Nový.
    Press(Command::KitStartOrNew);
    EXPECT_EQ(button(Command::KitStartOrNew)->text(), "Nový");
}

TEST_F(KitRegisterPanelTest, HardwareKeysAndCopy) {
    KitTable(data1).Insert(KitRecord{1, "MAA", 1, 95, 0, 0, 0, 0});
    KitTable(data1).Insert(KitRecord{2, "DTPA", 3, 90, 5, 1, 0, 0});
    panel->EnterListMode();
    QTableView* grid = panel->grid();
    grid->setFocus();
    grid->selectionModel()->setCurrentIndex(Cell(1, 1), QItemSelectionModel::ClearAndSelect);
    grid->selectionModel()->select(QItemSelection(Cell(1, 1), Cell(2, 3)),
                                   QItemSelectionModel::Select);
    // Ctrl+C copies rows 1..2 and columns 1..3 as tab-separated cells, with a tab and CRLF ending
    // each row.
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "MAA\tCHROMATOGRAFIE I\tTc-99m\t\r\nDTPA\tCHROMATOGRAFIE III\tCs-137\t\r\n");

    // Return on row 1, then Down, then Return on row 2 swaps the two kits like the double clicks
    // do, so ID 1 now holds DTPA.
    QTest::keyClick(grid, Qt::Key_Return); // the swap, from the keyboard
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(KitTable(data1).Find(1)->kit.Nazev_Kitu, "DTPA");

    Press(Command::KitSelect);
    Press(Command::KitChange); // "Změň"
    QLineEdit* name = panel->field(0);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Backspace);
    // A key event with no key code but with the text ř types that text into the field, as a Czech
    // hardware layout would.
    QKeyEvent czech(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ř"));
    QApplication::sendEvent(name, &czech);
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(name->text(), "MAř");
    EXPECT_EQ(state.kits.ActiveKitField, 1);
    QTest::keyClicks(panel->field(3), "x7");
    // Field 3 refuses the letter and takes only the digit, leaving 07.
    EXPECT_EQ(panel->field(3)->text(), "07");
    Press(Command::KitSave);
    // The save goes to ID 2, the kit that reached row 2 through the swap.
    EXPECT_EQ(KitTable(data1).Find(2)->kit.Nazev_Kitu, "MAř");
}
