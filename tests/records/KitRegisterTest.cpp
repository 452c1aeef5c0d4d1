/*
 * Drives the kit register screen through its commands, grid events and key presses against kits
 * the fixture stores, and checks the grid text, the List, Detail and Editing modes, the button
 * row, the stored rows and the dialogs it raises. Each test seeds kits with AddKit or SQL, calls
 * Open, then runs commands in the order a worker would press them. Dialog answers are queued with
 * dialogs.expectPrompt or expectMessage before the command that raises the dialog. Stored() and
 * table.Find read back what reached the table, while state and host show what the register handed
 * on.
 */
#include "KitRegisterFixture.h"

#include "core/OnScreenKeys.h"
#include "methods/MethodCatalogue.h"

using Mode = KitRegister::Mode;

class KitRegisterTest : public KitRegisterFixture {};

TEST_F(KitRegisterTest, GridRowsHeaderAndCells) {
    const struct {
        int kits;
        int rows;
    } cases[] = {{0, 9}, {1, 9}, {2, 2}, {12, 12}};
    for (const auto& c : cases) {
        // Each case starts from an empty Kit table so kits don't pile up from the case before.
        ASSERT_TRUE(data1.exec("DELETE FROM Kit"));
        for (int i = 1; i <= c.kits; ++i)
            AddKit(i, QStringLiteral("Kit %1").arg(i), 10, 1, 95.5f);
        reg.LoadKitGrid();
        const KitGridModel& grid = reg.grid();
        EXPECT_EQ(grid.gridRows(), c.rows) << c.kits << " kits";
        EXPECT_EQ(grid.headers(),
                  QStringList({"č", "Název kitu", "Metoda", "Nuklid", "", "", "", ""}));
        for (int r = 1; r <= grid.gridRows(); ++r) {
            // Every kit was added with method 10, nuclide 1 and 95.5, which the grid shows as
            // "CHROMATOGRAFIE VII", "I-131" and "95,5" with a decimal comma; rows past the last
            // kit are placeholders with "?" in all eight columns.
            const QStringList expected = r <= c.kits ? QStringList{QString::number(r),
                                                                   QStringLiteral("Kit %1").arg(r),
                                                                   "CHROMATOGRAFIE VII",
                                                                   "I-131",
                                                                   "95,5",
                                                                   "0",
                                                                   "0",
                                                                   "0"}
                                                     : QStringList(8, "?");
            QStringList cells;
            for (int col = 0; col < grid.gridColumns(); ++col)
                cells << grid.cell(r, col);
            EXPECT_EQ(cells, expected) << "row " << r;
        }
    }
    // Column 4 holds the 95,5 value and an empty header, yet its width is 0, while the name column
    // is 3400 twips wide.
    EXPECT_EQ(KitGridModel::ColumnWidthTwips(1), 3400);
    EXPECT_EQ(KitGridModel::ColumnWidthTwips(4), 0);
}

TEST_F(KitRegisterTest, UnknownMethodAndNuclideShowAQuestionMark) {
    // Method 0 and method 14 have no name in the grid, and nor does nuclide 7, so those cells show
    // "?"; nuclide 2 still shows "Ga-67" beside an unknown method.
    AddKit(1, "A", 0, 7);
    AddKit(2, "B", 14, 2);
    reg.LoadKitGrid();
    EXPECT_EQ(reg.grid().cell(1, 2), "?");
    EXPECT_EQ(reg.grid().cell(1, 3), "?");
    EXPECT_EQ(reg.grid().cell(2, 2), "?");
    EXPECT_EQ(reg.grid().cell(2, 3), "Ga-67");
}

TEST_F(KitRegisterTest, ModesFollowTheStateTable) {
    AddKit(1, "MAA", 3);
    Open();
    struct Expect {
        Mode mode;
        // Buttons are read in the order of KitRegister::Buttons, so each string has five places.
        const char* captions; // buttons 3..7 as shown, "-" for hidden
        const char* enabled;  // buttons 3..7: 1 enabled, 0 disabled, "-" hidden
        bool keyboard;
        int toolbar;
    };
    auto check = [&](const Expect& e, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(reg.mode(), e.mode);
        QStringList captions, enabled;
        for (Command command : KitRegister::Buttons) {
            const auto& b = reg.button(command);
            captions << (b.visible ? b.caption : "-");
            enabled << (b.visible ? (b.enabled ? "1" : "0") : "-");
        }
        EXPECT_EQ(captions.join(' '), e.captions);
        EXPECT_EQ(enabled.join(""), e.enabled);
        EXPECT_EQ(reg.gridVisible(), e.mode == Mode::List);
        EXPECT_EQ(reg.listsVisible(), e.mode != Mode::List);
        EXPECT_EQ(reg.listsLocked(), e.mode != Mode::Editing);
        EXPECT_EQ(reg.halfHeight(), e.mode != Mode::List);
        EXPECT_EQ(host.keyboard, e.keyboard);
        EXPECT_EQ(host.toolbar, e.toolbar);
    };
    // In List only Start and Vyber show; Detail disables Ulož; Editing leaves Změň and Vymaž
    // disabled, opens the on-screen keyboard and sets the toolbar to 0.
    const Expect list{Mode::List, "Start - - - Vyber", "1---1", false, 1};
    const Expect detail{Mode::Detail, "Nový Ulož Změň Vymaž Výběr", "10111", false, 1};
    const Expect editing{Mode::Editing, "Storno Ulož Změň Vymaž Výběr", "11001", true, 0};

    check(list, "start-up");
    reg.Run(Command::KitSelect);
    check(detail, "Vyber");
    // The same command is Start in List, Nový in Detail and Storno in Editing, so running it twice
    // in a row enters and then cancels an edit.
    reg.Run(Command::KitStartOrNew);
    check(editing, "Nový");
    reg.Run(Command::KitStartOrNew);
    check(detail, "Storno");
    reg.Run(Command::KitChange);
    check(editing, "Změň");
    reg.Run(Command::KitSave);
    check(detail, "Ulož");
    // KitSelect toggles: Vyber opens the detail, Výběr returns to the list.
    reg.Run(Command::KitSelect);
    check(list, "Výběr");
}

TEST_F(KitRegisterTest, SaveStoresNonameZerosAndDecimalCommaOrPoint) {
    Open();
    // With no kits, opening the detail raises the notice that the method can't be identified, so
    // it is answered before the loop.
    dialogs.expectPrompt(1, "Metodu nelze identifikovat."); // empty register: no kit chosen
    reg.Run(Command::KitSelect);
    const struct {
        QString name; // typed with the on-screen keys
        QString limits[4];
        float stored[4];
        QString storedName;
    } cases[] = {
        {"", {"", "", "", ""}, {0, 0, 0, 0}, "NONAME"},
        {"MAA", {"95,5", "95.5", "95.5", "95,5"}, {95.5f, 95.5f, 95.5f, 95.5f}, "MAA"},
        // Rows 1 and 2 take no letter; rows 3 and 4 keep it and store the leading number.
        {"DTPA", {"9X5", "1.25", "7A", "B9"}, {95, 1.25f, 7, 0}, "DTPA"},
    };
    // Each Nový reserves the next number, 1, 2 and 3 in turn, since every case saves one kit.
    int expectedId = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedName.toStdString());
        reg.Run(Command::KitStartOrNew); // "Nový"
        ASSERT_EQ(reg.mode(), Mode::Editing);
        EXPECT_EQ(state.kits.NewRecordId, ++expectedId);
        // Field 0 takes the name and fields 2 to 5 the four limit rows.
        Type(0, c.name);
        // For DTPA, "9X5" loses the X and stores 95, "1.25" stays 1.25, "7A" stores 7, and "B9"
        // has no leading number and stores 0.
        for (int f = 0; f < 4; ++f)
            Type(2 + f, c.limits[f]);
        reg.Run(Command::KitSave); // "Ulož"
        ASSERT_EQ(reg.mode(), Mode::Detail);
        const auto row = table.Find(expectedId);
        ASSERT_TRUE(row);
        // An empty name is stored as NONAME and empty limits as 0, with a comma or a point read
        // the same.
        EXPECT_EQ(row->kit.Nazev_Kitu, c.storedName);
        EXPECT_FLOAT_EQ(row->kit.Cistota, c.stored[0]);
        EXPECT_FLOAT_EQ(row->kit.Necistota, c.stored[1]);
        EXPECT_FLOAT_EQ(row->kit.Par_1, c.stored[2]);
        EXPECT_FLOAT_EQ(row->kit.Par_2, c.stored[3]);
        // After Ulož the saved record becomes the selected kit.
        EXPECT_EQ(state.kits.SelectedKit, row->kit);
    }
    EXPECT_EQ(reg.field(1), "0"); // an empty field shows what was stored
}

TEST_F(KitRegisterTest, ChangeShowsTheStoredKitInTheWorkersDecimalsAndKeepsItsNumber) {
    AddKit(1, "MAA", 1);
    AddKit(2, "DTPA", 5, 2, 95.5f, 2.5f);
    Open();
    Choose(2);
    reg.Run(Command::KitSelect);
    // The stored 95.5 is shown with a decimal comma.
    EXPECT_EQ(reg.field(2), "95,5");
    reg.Run(Command::KitChange); // "Změň"
    ASSERT_EQ(reg.mode(), Mode::Editing);
    // Back removes the last letter, so the name saved is DTP; the kit keeps number 2 and method 5,
    // and only its nuclide changes to 1.
    reg.KitFieldKeyPress(0, OnScreenKeys::Back);
    reg.NuclideChosen(1);
    reg.Run(Command::KitSave);
    EXPECT_EQ(Stored(), "1:MAA 2:DTP");
    const auto row = table.Find(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->kit, (KitRecord{2, "DTP", 5, 95.5f, 2.5f, 1, 0, 0}));
}

TEST_F(KitRegisterTest, ChangeStartsFromTheStoredKitNotFromACancelledEdit) {
    AddKit(1, "MAA", 3, 0, 95, 2);
    Open();
    Choose(1);
    reg.Run(Command::KitSelect);
    reg.Run(Command::KitStartOrNew); // "Nový" empties the fields and sets the method list to "?"
    reg.Run(Command::KitStartOrNew); // "Storno"
    // Změň refills the fields from the stored kit, not from the fields Nový emptied, so saving
    // writes the original values back unchanged.
    reg.Run(Command::KitChange);     // "Změň"
    EXPECT_EQ(reg.field(0), "MAA");
    EXPECT_EQ(reg.methodIndex(), 3);
    reg.Run(Command::KitSave);
    EXPECT_EQ(table.Find(1)->kit, (KitRecord{1, "MAA", 3, 95, 2, 0, 0, 0}));
}

TEST_F(KitRegisterTest, ChangeWithoutAChosenKitGivesTheNotice) {
    AddKit(1, "MAA");
    Open();
    // With one kit the grid still has nine rows, so row 5 is a placeholder and selects no kit.
    reg.GridCellEntered(5, 1); // a "?" row
    EXPECT_EQ(state.kits.SelectedKit.ID, 0);
    dialogs.expectPrompt(1, "Metodu nelze identifikovat.");
    reg.Run(Command::KitSelect);
    dialogs.expectPrompt(1, " \r\nPozor, nemáte vybraný žádný záznam ke změně !");
    // Změň with no kit chosen only shows the notice; the view stays in Detail and no row is
    // written.
    reg.Run(Command::KitChange);
    EXPECT_EQ(dialogs.seen.back().promptRequest.title, "Editace záznamu KITU");
    EXPECT_EQ(dialogs.seen.back().promptRequest.button1LeftTwips, 2280);
    EXPECT_EQ(reg.mode(), Mode::Detail);
    EXPECT_EQ(Stored(), "1:MAA");
}

TEST_F(KitRegisterTest, IdSwapOfKits2And5) {
    for (int id = 1; id <= 6; ++id)
        AddKit(id, QStringLiteral("K%1").arg(id));
    Open();
    // The first double-click marks kit 2 and leaves SwapSecondId at -1 while the swap waits for a
    // second kit; the double-click on kit 5 then swaps the two numbers.
    Choose(2);
    reg.GridDoubleClicked();
    EXPECT_EQ(reg.grid().markedRow(), RowOf(2)); // the red number cell marks the first kit
    EXPECT_EQ(state.kits.SwapSecondId, -1);
    Choose(5);
    reg.GridDoubleClicked();

    // Only the numbers move: K2 now has number 5 and K5 number 2, and both swap ids return to 0.
    EXPECT_EQ(Stored(), "1:K1 2:K5 3:K3 4:K4 5:K2 6:K6");
    EXPECT_EQ(reg.grid().cell(2, 1), "K5");
    EXPECT_EQ(reg.grid().cell(5, 1), "K2");
    EXPECT_EQ(state.kits.SwapFirstId, 0);
    EXPECT_EQ(state.kits.SwapSecondId, 0);
    // The cursor goes to row 5, column 0, where K2 now stands, and that row's kit becomes the
    // selected one.
    EXPECT_EQ(reg.currentRow(), 5);
    EXPECT_EQ(reg.currentColumn(), 0);
    EXPECT_EQ(reg.grid().markedRow(), 0);
    EXPECT_EQ(state.kits.SelectedKit.Nazev_Kitu, "K2"); // the row as now shown
}

TEST_F(KitRegisterTest, ASwapWithARowWithoutAKitNeverWritesNumberZero) {
    AddKit(1, "K1");
    Open();
    reg.GridCellEntered(1, 1);
    reg.GridDoubleClicked();
    reg.GridCellEntered(3, 1); // "?": the swap is dropped
    reg.GridDoubleClicked();
    // Both swap ids return to 0, so kit 1 is no longer marked and no kit got number 0.
    EXPECT_EQ(state.kits.SwapFirstId, 0);
    reg.GridDoubleClicked(); // "?" again: starts nothing
    EXPECT_EQ(state.kits.SwapFirstId, 0);
    EXPECT_EQ(state.kits.SwapSecondId, 0);
    reg.GridCellEntered(1, 1);
    reg.GridDoubleClicked(); // so this only marks kit 1
    EXPECT_EQ(Stored(), "1:K1");
    EXPECT_EQ(state.kits.SwapFirstId, 1);
    EXPECT_EQ(state.kits.SwapSecondId, -1);
}

TEST_F(KitRegisterTest, DeletingTheLastKitDisablesChangeAndDelete) {
    AddKit(1, "MAA");
    AddKit(2, "DTPA");
    Open();
    Choose(2);
    reg.Run(Command::KitSelect);
    // Answer 2 is Ne and keeps both kits; answer 1 below confirms the delete.
    dialogs.expectPrompt(2, "Název : DTPA ?");
    reg.Run(Command::KitDelete); // "Ne"
    EXPECT_EQ(Stored(), "1:MAA 2:DTPA");
    EXPECT_EQ(dialogs.seen.back().promptRequest.title, "Zrušení záznamu KITU z databáze");

    dialogs.expectPrompt(1, "Chcete zrušit záznam KITU\r\nNázev : DTPA ?");
    reg.Run(Command::KitDelete);
    EXPECT_EQ(Stored(), "1:MAA");
    // With one kit left Změň stays enabled, but the deleted kit is no longer selected.
    EXPECT_TRUE(reg.button(Command::KitChange).enabled);
    EXPECT_EQ(state.kits.SelectedKit.ID, 0);

    reg.Run(Command::KitSelect);
    Choose(1);
    reg.Run(Command::KitSelect);
    dialogs.expectPrompt(1, "Název : MAA ?");
    // Deleting the last kit disables Změň and Vymaž and clears every field.
    reg.Run(Command::KitDelete);
    EXPECT_EQ(Stored(), "");
    EXPECT_FALSE(reg.button(Command::KitChange).enabled);
    EXPECT_FALSE(reg.button(Command::KitDelete).enabled);
    for (int f = 0; f < KitRegister::FieldCount; ++f)
        EXPECT_TRUE(reg.field(f).isEmpty());
}

TEST_F(KitRegisterTest, LeavingTheDetailViewDropsAPendingNewKit) {
    AddKit(1, "MAA");
    Open();
    reg.Run(Command::KitSelect);
    reg.Run(Command::KitStartOrNew);
    Type(0, "NEW");
    reg.Run(Command::KitSelect); // "Výběr"
    // Výběr from Editing returns to the List, closes the keyboard and restores toolbar 1 without
    // saving NEW.
    EXPECT_EQ(reg.mode(), Mode::List);
    EXPECT_FALSE(host.keyboard);
    EXPECT_EQ(host.toolbar, 1);
    reg.Run(Command::KitSave); // a stray "Ulož" has nothing to store
    EXPECT_EQ(Stored(), "1:MAA");
}

TEST_F(KitRegisterTest, StartHandsTheKitToTheMeasurementPanel) {
    // Kit 1 has method 0, so Start opens no measurement panel; kit 2 with method 3 is handed over
    // whole and its nuclide becomes the plot's selected nuclide.
    AddKit(1, "NOMETHOD", 0, 1);
    AddKit(2, "MAA", 3, 1, 95.5f, 2);
    Open();

    Choose(1);
    // Clearing the call log lets the check see only what this Start did.
    host.calls.clear();
    reg.Run(Command::KitStartOrNew);
    EXPECT_FALSE(host.calls.contains("open Mer_P"));

    Choose(2);
    reg.Run(Command::KitStartOrNew);
    EXPECT_TRUE(host.calls.contains("open Mer_P"));
    EXPECT_EQ(host.handedOver, (KitRecord{2, "MAA", 3, 95.5f, 2, 1, 0, 0}));
    EXPECT_EQ(state.plot.SelectedNuclide, 1);
    EXPECT_EQ(state.kits.SelectedKit.ID, 2);
}

TEST_F(KitRegisterTest, StartReadsTheKitAgain) {
    AddKit(1, "MAA", 3);
    Open();
    Choose(1);
    // The table is changed behind the register; Start reads the chosen kit again, so the
    // handed-over value is 90, not the 0 loaded at Open.
    ASSERT_TRUE(data1.exec("UPDATE Kit SET Cistota = 90"));
    reg.Run(Command::KitStartOrNew);
    EXPECT_FLOAT_EQ(host.handedOver.Cistota, 90);
    ASSERT_TRUE(data1.exec("DELETE FROM Kit"));
    host.calls.clear();
    reg.Run(Command::KitStartOrNew);
    EXPECT_FALSE(host.calls.contains("open Mer_P")); // a deleted kit is not measured
}

TEST_F(KitRegisterTest, EmptyRegister) {
    Open();
    EXPECT_EQ(reg.grid().gridRows(), 9);
    reg.GridCellEntered(1, 1);
    EXPECT_EQ(state.kits.SelectedKit.ID, 0);
    dialogs.expectPrompt(1, "\r\n\r\nMetodu nelze identifikovat.");
    // Opening the detail of an empty register shows a one-button Pozor notice with two beeps,
    // hides all four parameter rows and disables Změň; Nový then reserves number 1.
    reg.Run(Command::KitSelect);
    EXPECT_EQ(dialogs.seen.back().promptRequest.title, "Pozor");
    EXPECT_FALSE(dialogs.seen.back().promptRequest.button2Visible);
    EXPECT_EQ(host.calls.filter("beep"), QStringList({"beep 200/100", "beep 50/100"}));
    for (int r = 1; r <= 4; ++r)
        EXPECT_FALSE(reg.parameterRow(r).visible);
    EXPECT_FALSE(reg.button(Command::KitChange).enabled);
    reg.Run(Command::KitStartOrNew);
    EXPECT_EQ(state.kits.NewRecordId, 1);
}

// The parameter rows of every method code, as the method list shows them.
TEST_F(KitRegisterTest, ParameterRowsForEveryMethod) {
    // chem and chem2 differ only by a space, so the cases pin which methods use which spelling.
    const QString chem = "Zadejte radiochem. čistotu :";
    const QString chem2 = "Zadejte radiochem.čistotu :";
    const QString tc = "Technecistan :";
    const QString rht = "Redukované hydrolyzované technecium :";
    const QString hydro = "Hydrofilní nečistoty :";
    const struct {
        int method;
        QStringList captions; // rows 1..4; empty: hidden
    } cases[] = {
        {0, {"", "", "", ""}},
        {1, {chem, "", "", ""}},
        {2, {"", "Zadejte radiochem. nečistotu :", "", ""}},
        {3, {chem, tc, "", ""}},
        {4, {chem, "", "", ""}},
        {5, {chem, tc, "", ""}},
        {6, {chem2, "", "", ""}},
        {7, {"Zadejte účinnost značení :", "", "", ""}},
        {8, {chem2, "", "", ""}},
        {9, {chem2, "", "", ""}},
        {10, {"RCP :", rht, "Volný technicistan :", "Ostatní hydrofilní nečistoty :"}},
        {11, {"RCP :", "", "", ""}},
        {12, {"RCP :", hydro, "Lipofilní nečistoty :", ""}},
        {13, {"RCP :", hydro, rht, ""}},
    };
    AddKit(1, "MAA");
    Open();
    reg.Run(Command::KitSelect);
    reg.Run(Command::KitStartOrNew); // editing: the method list is open
    for (const auto& c : cases) {
        // Because method 10 shows all four rows, each case checks that its method hides the unused
        // rows as well as showing its own.
        reg.MethodChosen(10); // every row shown before
        reg.MethodChosen(c.method);
        EXPECT_EQ(state.kits.SelectedKit.Metoda, c.method);
        for (int r = 1; r <= 4; ++r) {
            const auto& row = reg.parameterRow(r);
            EXPECT_EQ(row.caption, c.captions[r - 1]) << "method " << c.method << " row " << r;
            EXPECT_EQ(row.visible, !c.captions[r - 1].isEmpty());
            EXPECT_EQ(row.unit, row.visible ? "[%]" : "");
            // Parameter row r is typed into field r + 1, which shows and hides with it.
            EXPECT_EQ(reg.fieldVisible(r + 1), row.visible);
        }
        if (c.method > 0) {
            EXPECT_EQ(reg.popisMetody(), MethodCatalogue::MethodName(c.method));
        }
    }
    // The codes -1, 14 and 99 give no visible row.
    for (int code : {-1, 14, 99})
        for (const auto& row : KitRegister::RowsOfMethod(code))
            EXPECT_FALSE(row.visible) << code;
}

TEST_F(KitRegisterTest, ARegisterWhoseFileCouldNotBeOpenedIsEmptyAndSaysSoOnNew) {
    data1.close(); // as after a kit.mdb that is not an SQLite database
    Open();
    EXPECT_EQ(reg.grid().gridRows(), 9);
    EXPECT_EQ(reg.grid().cell(1, 0), "?");
    dialogs.expectPrompt(1, "Metodu nelze identifikovat.");
    reg.Run(Command::KitSelect);
    dialogs.expectMessage("Databáze kitů není k dispozici.");
    // With the database closed, Nový shows a message and stays in Detail without opening the
    // keyboard.
    reg.Run(Command::KitStartOrNew);
    EXPECT_EQ(reg.mode(), Mode::Detail);
    EXPECT_FALSE(host.keyboard);
}

TEST_F(KitRegisterTest, DeleteOnARowWithoutANumberTakesTheKitShownInTheFields) {
    Open();
    dialogs.expectPrompt(1, "Metodu nelze identifikovat.");
    reg.Run(Command::KitSelect);
    reg.Run(Command::KitStartOrNew);
    Type(0, "NEW");
    reg.Run(Command::KitSave); // saved as kit 1; the grid's current row is still a "?" row
    EXPECT_EQ(reg.grid().cell(reg.currentRow(), 0), "?");
    dialogs.expectPrompt(1, "Název : NEW ?");
    // The current row has no number, so Vymaž takes the kit shown in the fields, here the new kit
    // 1.
    reg.Run(Command::KitDelete);
    EXPECT_EQ(Stored(), "");
}
