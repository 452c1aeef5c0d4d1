/*
 * Supports kit-register tests. A fake main-window host records every request the register makes,
 * and a fixture opens fresh databases, sets three nuclides and the keyboard state, and holds a
 * KitTable and a KitRegister on the kit database. Tests insert rows with AddKit, then call Open to
 * start the register in list mode, then drive it with Choose and Type and read the table back with
 * Stored.
 */
#pragma once

#include "RecordsFixture.h"

#include "records/DatabaseFiles.h"
#include "records/KitRegister.h"
#include "records/KitRegisterHost.h"
#include "records/KitTable.h"

#include <QStringList>

// What the register asked of the main window.
class FakeKitHost final : public KitRegisterHost {
public:
    void SetToolbarEnabled(int flag) override { toolbar = flag; }
    void SetKeyboardVisible(bool visible) override { keyboard = visible; }
    void HideMeasurementPanels() override { calls << "hide Mer_P"; }
    void ShowRegisterPanel() override { calls << "show Hlavni"; }
    void OpenMeasurementPanel(const KitRecord& kit) override {
        calls << "open Mer_P";
        handedOver = kit;
    }
    void Beep(int hz, int ms) override { calls << QStringLiteral("beep %1/%2").arg(hz).arg(ms); }

    // Defaults before any call: toolbar 1 and keyboard hidden.
    int toolbar = 1;
    bool keyboard = false;
    QStringList calls;
    KitRecord handedOver; // the kit "Start" handed to the measurement
};

// A program folder with fresh databases, three nuclides and a register in list mode.
class KitRegisterFixture : public RecordsFixture {
protected:
    void SetUp() override {
        DatabaseFiles(services).StartUp(data1, data2);
        ASSERT_TRUE(data1.isOpen());
        state.shell.Nuclides = {
            {1, "Tc-99m", 126, 154}, {2, "I-131", 330, 400}, {3, "Ga-67", 80, 100}};
        state.keyboard.CapsOn = -1;
        state.keyboard.CzechLayout = 0;
    }

    // Rows go straight into the table, bypassing the register. The positional fields are ID, name,
    // method, cistota, necistota, nuclide and two zeros.
    void AddKit(int id, const QString& name, int method = 1, int nuclide = 0, float cistota = 95,
                float necistota = 0) {
        KitRecord kit{id, name, method, cistota, necistota, uint8_t(nuclide), 0, 0};
        ASSERT_TRUE(table.Insert(kit));
    }
    // Start-up of the register: method list, buttons, fields, then list mode.
    void Open() {
        reg.StartUp();
        reg.EnterListMode();
    }
    // Grid rows run from 1 to gridRows, and column 0 holds the kit ID as text. When no row
    // matches, the test is marked failed and row 1 is returned so the caller can go on.
    int RowOf(int id) {
        for (int r = 1; r <= reg.grid().gridRows(); ++r)
            if (reg.grid().cell(r, 0) == QString::number(id))
                return r;
        ADD_FAILURE() << "no grid row for kit " << id;
        return 1;
    }
    void Choose(int id) { reg.GridCellEntered(RowOf(id), 1); }
    // The kits in ID order as "id:name".
    QString Stored() const {
        QStringList out;
        for (const KitRecord& kit : table.LoadAll().kits)
            out << QString::number(kit.ID) + ':' + kit.Nazev_Kitu;
        return out.join(' ');
    }
    // Each character is sent as its upper-case code. The field is not cleared and the caps and
    // layout state are left as they are.
    void Type(int field, const QString& keys) {
        for (QChar c : keys)
            reg.KitFieldKeyPress(field, c.toUpper().unicode());
    }

    // These members are declared before table and reg, which are built from data1 and host.
    // Members are constructed in declaration order, so moving these below them would bind table
    // and reg to objects not yet built. data1 is opened only later, in SetUp.
    Database data1, data2;
    KitTable table{data1};
    FakeKitHost host;
    KitRegister reg{services, data1, host};
};
