#pragma once

#include "core/AppState.h"
#include "core/Command.h"
#include "records/AuditTrail.h"
#include "records/KitGridModel.h"
#include "records/KitTable.h"

#include <QString>

#include <array>
#include <memory>

class Database;
class KitRegisterHost;
struct Services;

// The kit register of the panel Hlavni, without widgets: its list, detail and editing modes, the
// grid, the kit fields and their keys, the five commands (Buttons) and the hand-over of the
// chosen kit to the measurement. The panel shows this state and forwards clicks and keys; tests
// drive it directly.
class KitRegister {
public:
    enum class Mode { List, Detail, Editing };

    struct Button {
        QString caption;
        bool visible = false;
        bool enabled = true;
    };
    // Caption Label2, field Text1 and unit Label2 of one parameter row.
    struct ParameterRow {
        QString caption;
        QString unit;
        bool visible = false;
    };
    static constexpr int FieldCount = 6;
    // The register's buttons on Hlavni, lvButtons_H1(3..7).
    static constexpr std::array<Command, 5> Buttons = {Command::KitStartOrNew, Command::KitSave,
                                                       Command::KitChange, Command::KitDelete,
                                                       Command::KitSelect};

    KitRegister(Services& services, Database& kitDb, KitRegisterHost& host);
    ~KitRegister();

    // Start-up: the method list at entry 0, the buttons, the six empty fields, ActiveKitField 0.
    void StartUp();
    // Start-up's list mode: Hlavni shown, the grid filled and the kit of its current row chosen.
    void EnterListMode();
    // Fills the grid from the table Kit; on a failure tells the worker and keeps the old cells.
    void LoadKitGrid();
    // "Storno" of the measurement panel: back to the register, parameter rows cleared.
    void ReturnFromMeasurement();

    // The commands of the dispatcher, after its access gate.
    void Run(Command command);
    void StartOrNewOrCancel(); // KitStartOrNew: "Start", "Nový", "Storno" by the caption shown
    void Save();               // KitSave: "Ulož"
    void Change();             // KitChange: "Změň"
    void Delete();             // KitDelete: "Vymaž"
    void SelectOrBack();       // KitSelect: "Vyber", "Výběr"

    // Grid events. Rows are grid rows (1 = first kit).
    void GridCellEntered(int gridRow, int column); // click, keys, getting the focus
    void SelectCurrentRow();
    void GridDoubleClicked(); // and Enter: the ID swap
    void GridSpace();         // paints the number cells as the swap does
    QString GridCopyText(int lastRow, int lastColumn) const;

    // The lists and the fields.
    void MethodChosen(int index);  // Combo3
    void NuclideChosen(int index); // Combo1
    void FieldFocused(int field);
    // A key of the on-screen keyboard (its code) for a kit field.
    void KitFieldKeyPress(int field, int keyCode);
    // A key of a hardware keyboard: the on-screen code it stands for and the text it typed.
    void KitFieldTypedKey(int field, int keyCode, const QString& typed);

    // What the panel shows.
    Mode mode() const { return mode_; }
    const Button& button(Command command) const {
        return buttons_[size_t(Commands::Index(command) - Commands::Index(Buttons[0]))];
    }
    bool gridVisible() const { return mode_ == Mode::List; }
    bool listsVisible() const { return mode_ != Mode::List; }
    bool listsLocked() const { return mode_ != Mode::Editing; }
    bool fieldVisible(int field) const;
    bool halfHeight() const { return mode_ != Mode::List; }
    int methodIndex() const { return methodIndex_; }   // Combo3
    int nuclideIndex() const { return nuclideIndex_; } // Combo1; -1 none
    QStringList nuclideNames() const;
    const QString& field(int index) const { return fields_[size_t(index)]; }
    const ParameterRow& parameterRow(int row) const { return rows_[size_t(row - 1)]; } // 1..4
    const QString& popisMetody() const { return popisMetody_; }
    KitGridModel& grid() { return *grid_; }
    int currentRow() const { return currentRow_; }
    int currentColumn() const { return currentColumn_; }

    // The rows a method shows (rows 1..4 as indices 0..3); none for 0 and codes above 13.
    static std::array<ParameterRow, 4> RowsOfMethod(int method);

private:
    enum class Pending { None, New, Change };

    void Start();
    void BeginEditing();
    void NewKit();
    void CancelEditing();
    void ToDetailMode();
    void ToListMode();
    void ShowDetailControls(bool selectLists);
    void SetDetailButtons();
    void ClearRows(int first, int last);
    void ShowRowsOfMethod(int method);
    void MethodNotice();
    void FillFieldsFrom(const KitRecord& kit);
    void ClearSelection();
    void SetCurrentCell(int gridRow, int column);
    bool HasKits();
    void KeyPress(int field, int keyCode, const QString& typed);
    void Message(const QString& text);

    Services& services_;
    KitRegisterState& kits_;
    AuditTrail audit_; // kit.mdb's trail: every change of the register leaves its entry
    KitTable table_;
    KitRegisterHost& host_;
    std::unique_ptr<KitGridModel> grid_;

    Mode mode_ = Mode::List;
    Pending pending_ = Pending::None;
    qint64 pendingRowId_ = 0;
    uint8_t pendingNuklid_ = 0;
    std::array<Button, Buttons.size()> buttons_; // in the order of Buttons
    std::array<QString, FieldCount> fields_;
    std::array<ParameterRow, 4> rows_;
    QString popisMetody_;
    int methodIndex_ = 0;
    int nuclideIndex_ = -1;
    int currentRow_ = 1;
    int currentColumn_ = 1;
};
