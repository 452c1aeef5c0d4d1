/*
 * Runs the kit register as a state machine with three modes: List shows the grid, Detail shows the
 * chosen kit's fields, and Editing brings up the keyboard for a new kit or a change. Run passes
 * the five commands on. buttons_ holds the caption and the visible and enabled flags in the order
 * of Buttons, and the caption of button 0 decides whether that command starts, creates or cancels.
 * The shared kits_ state holds the chosen kit, which is read again from table_ before a change, a
 * deletion or a measurement. pending_ and pendingRowId_ tell Save whether to insert or to update.
 * LoadKitGrid gives the grid model a callback that builds cell texts lazily over a snapshot of the
 * rows.
 */
#include "records/KitRegister.h"

#include "core/TextCut.h"

#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/OnScreenKeys.h"
#include "core/Services.h"
#include "methods/MethodCatalogue.h"
#include "records/Database.h"
#include "records/KitRegisterHost.h"

#include <QVariant>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString CaptionStart = QStringLiteral("Start");
const QString CaptionNew = QStringLiteral("Nový");
const QString CaptionCancel = QStringLiteral("Storno");
const QString CaptionSave = QStringLiteral("Ulož");
const QString CaptionChange = QStringLiteral("Změň");
const QString CaptionDelete = QStringLiteral("Vymaž");
const QString CaptionSelect = QStringLiteral("Vyber");
const QString CaptionBack = QStringLiteral("Výběr");
const QString Unknown = QStringLiteral("?");
const QString Percent = QStringLiteral("[%]");

// With fewer than two kits the grid still gets this many rows; the rows without a kit show "?".
constexpr int GridRowsMinimum = 9;

// Headers of the grid as loaded; the hidden value columns have none.
const QStringList GridHeaders = {QStringLiteral("č"), QStringLiteral("Název kitu"),
                                 QStringLiteral("Metoda"), QStringLiteral("Nuklid")};
// These names are used only when the table cannot be read, so that the empty grid keeps its column
// count.
const QStringList KitColumns = {"ID",      "Nazev_Kitu", "Metoda", "Nuklid",
                                "Cistota", "Necistota",  "Par_1",  "Par_2"};

// A code the catalogue does not measure shows as "?".
QString MethodText(int code) {
    return MethodCatalogue::IsMeasurable(code) ? MethodCatalogue::MethodName(code) : Unknown;
}

QString LimitText(float value) {
    return NumberText::PlainDecimal(value);
}

QString ValueText(const QVariant& value) {
    // A null value shows "0". Floating values are formatted like the limit fields; anything else
    // goes through toString().
    if (value.isNull())
        return QStringLiteral("0");
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return LimitText(value.toFloat());
    return value.toString();
}

// A blank cell or the "?" of a filler row means that the row holds no kit.
bool NoKitNumber(const QString& text) {
    return text.trimmed().isEmpty() || text == Unknown;
}

} // namespace

KitRegister::KitRegister(Services& services, Database& kitDb, KitRegisterHost& host)
    : services_(services), kits_(services.state.kits), audit_(kitDb, services), table_(kitDb),
      host_(host), grid_(std::make_unique<KitGridModel>()) {
    // The trail is attached at construction, before any command can reach the table.
    table_.setAudit(&audit_);
    // Each entry is caption, visible, enabled. Only Start and Select start out visible.
    buttons_[0] = {CaptionStart, true, true};
    buttons_[1] = {CaptionSave, false, false};
    buttons_[2] = {CaptionChange, false, true};
    buttons_[3] = {CaptionCancel, false, true};
    buttons_[4] = {CaptionSelect, true, true};
}

KitRegister::~KitRegister() = default;

// ---------------------------------------------------------------------------------------------
// Start-up, modes

void KitRegister::StartUp() {
    // MethodChosen also writes method 0 into the selected kit and clears the parameter rows.
    MethodChosen(0);
    buttons_[0].enabled = true;
    buttons_[1].enabled = false;
    const bool kits = HasKits();
    // Change and Cancel are enabled only while the table holds at least one kit.
    buttons_[2].enabled = kits;
    buttons_[3].enabled = kits;
    fields_.fill(QString());
    services_.state.kits.ActiveKitField = 0;
}

void KitRegister::EnterListMode() {
    host_.ShowRegisterPanel();
    ToListMode();
}

void KitRegister::ToListMode() {
    // Leaving the detail view drops a new row or change that was not saved.
    pending_ = Pending::None;
    mode_ = Mode::List;
    for (size_t i = 0; i <= 3; ++i) // all but "Vyber"
        buttons_[i].visible = false;
    buttons_[4].caption = CaptionSelect;
    // Parameter rows are numbered 1..4 and stored at indices 0..3.
    ClearRows(1, 4);
    LoadKitGrid();
    // Button 0 must read "Start" again, so that StartOrNewOrCancel starts a measurement from list
    // mode.
    buttons_[0] = {CaptionStart, true, true};
    buttons_[3].caption = CaptionCancel;
    host_.SetKeyboardVisible(false);
    host_.SetToolbarEnabled(1);
    // The grid has the focus again: its current row is the chosen kit, as the highlight shows.
    SelectCurrentRow();
}

void KitRegister::ReturnFromMeasurement() {
    host_.ShowRegisterPanel();
    ClearRows(1, 4);
}

void KitRegister::ClearRows(int first, int last) {
    // Callers pass row numbers from 1 to 4; index r - 1 must stay inside rows_.
    for (int r = first; r <= last; ++r)
        rows_[size_t(r - 1)] = ParameterRow{};
}

std::array<KitRegister::ParameterRow, 4> KitRegister::RowsOfMethod(int method) {
    std::array<ParameterRow, 4> rows{};
    const auto limits = MethodCatalogue::MethodLimits(method);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Only the rows that the catalogue marks as used get a caption and the "[%]" unit; the
        // others stay invisible and empty.
        if (limits[r].used)
            rows[r] = {limits[r].caption, Percent, true};
    }
    return rows;
}

void KitRegister::ShowRowsOfMethod(int method) {
    const auto rows = RowsOfMethod(method);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Only visible rows are written, so callers clear the rows first. popisMetody_ keeps its
        // old text when the method is not measurable.
        if (rows[r].visible)
            rows_[r] = rows[r];
    }
    if (MethodCatalogue::IsMeasurable(method))
        popisMetody_ = MethodCatalogue::MethodName(method);
}

void KitRegister::MethodNotice() {
    host_.Beep(200, 100);
    host_.Beep(50, 100);
    services_.dialogs.Prompt(PromptRequest::Notice(
        QStringLiteral("Pozor"), QStringLiteral("\r\n\r\nMetodu nelze identifikovat.")));
}

bool KitRegister::fieldVisible(int field) const {
    // Field 2 follows parameter row 1 (rows_[0]) and so on up to field 5; the name and method
    // fields show in every mode except List.
    if (field < 0 || field >= FieldCount || mode_ == Mode::List)
        return false;
    return field < 2 || rows_[size_t(field - 2)].visible;
}

void KitRegister::SetDetailButtons() {
    const bool kits = HasKits();
    buttons_[0] = {CaptionNew, true, true};
    // Save is visible but disabled until BeginEditing; Change and Delete are enabled only when
    // kits exist.
    buttons_[1] = {CaptionSave, true, false};
    buttons_[2] = {CaptionChange, true, kits};
    buttons_[3] = {CaptionDelete, true, kits};
    buttons_[4].caption = CaptionBack;
}

void KitRegister::ShowDetailControls(bool selectLists) {
    const KitRecord& kit = kits_.SelectedKit;
    ClearRows(1, 4);
    // A kit with an unmeasurable method beeps and shows the notice, and all four rows stay
    // cleared.
    if (MethodCatalogue::IsMeasurable(kit.Metoda))
        ShowRowsOfMethod(kit.Metoda);
    else
        MethodNotice();
    SetDetailButtons();
    if (selectLists) {
        const int nuclides = int(services_.state.shell.Nuclides.size());
        // A nuclide number past the list gives -1 (none). An unmeasurable method puts the list at
        // 0.
        nuclideIndex_ = kit.Nuklid < nuclides ? kit.Nuklid : -1;
        methodIndex_ = MethodCatalogue::IsMeasurable(kit.Metoda) ? kit.Metoda : 0;
    }
    mode_ = Mode::Detail;
}

void KitRegister::ToDetailMode() {
    ShowDetailControls(true);
    FillFieldsFrom(kits_.SelectedKit);
}

void KitRegister::FillFieldsFrom(const KitRecord& kit) {
    fields_[0] = kit.Nazev_Kitu;
    fields_[1] = QString::number(kit.Metoda);
    fields_[2] = LimitText(kit.Cistota);
    fields_[3] = LimitText(kit.Necistota);
    fields_[4] = LimitText(kit.Par_1);
    fields_[5] = LimitText(kit.Par_2);
}

// ---------------------------------------------------------------------------------------------
// The grid

void KitRegister::LoadKitGrid() {
    KitTable::Listing listing;
    if (table_.isAvailable()) {
        listing = table_.LoadAll();
        // The return comes before setContents, so the grid keeps its previous cells and current
        // cell.
        if (!listing.ok) {
            Message(listing.error);
            return;
        }
    } else {
        // A register whose file could not be opened (reported at start-up) is shown empty.
        listing.ok = true;
        listing.columns = KitColumns;
    }

    const int columns = int(listing.columns.size());
    QStringList headers = listing.columns;
    // Example: eight columns get "č", "Název kitu", "Metoda", "Nuklid" and four empty headers.
    for (int c = 0; c < columns; ++c)
        headers[c] = c < GridHeaders.size() ? GridHeaders[c] : QString();

    // The cells' texts are made as the grid shows them, from the rows as read and the nuclide
    // names as they are now. An empty or one-kit register still shows nine rows of "?".
    struct Contents {
        KitTable::Listing listing;
        std::vector<QString> nuclides;
    };
    // The lambda keeps this snapshot alive through the shared pointer. Later changes to the table
    // or the nuclide list only show after the next LoadKitGrid.
    auto contents = std::make_shared<Contents>();
    for (const auto& nuclide : services_.state.shell.Nuclides)
        contents->nuclides.push_back(nuclide.Name);
    // The count is taken before the listing is moved into the snapshot.
    const int kits = int(listing.rows.size());
    contents->listing = std::move(listing);
    auto cellText = [contents](int gridRow, int column) -> QString {
        const auto r = size_t(gridRow - 1);
        if (r >= contents->listing.rows.size())
            return Unknown;
        const QVariantList& values = contents->listing.rows[r];
        const KitRecord& kit = contents->listing.kits[r];
        // Columns 2 and 3 show names in place of the stored codes; the other columns show the
        // stored values.
        if (column == 2)
            return MethodText(kit.Metoda);
        if (column == 3)
            return kit.Nuklid < contents->nuclides.size() ? contents->nuclides[kit.Nuklid]
                                                          : Unknown;
        return column < values.size() ? ValueText(values[column]) : Unknown;
    };
    // Example: 0 or 1 kit gives 9 rows, and 2 kits give 2 rows.
    grid_->setContents(std::move(headers), kits < 2 ? GridRowsMinimum : kits, std::move(cellText));
    // Only the highlight moves to the first row; the selected kit changes only when
    // SelectCurrentRow runs.
    SetCurrentCell(1, 1);
}

void KitRegister::SetCurrentCell(int gridRow, int column) {
    // The row stays at least 1 even on an empty grid. The column has only a floor at 0.
    currentRow_ = std::clamp(gridRow, 1, std::max(1, grid_->gridRows()));
    currentColumn_ = std::max(0, column);
    grid_->setHighlightRow(currentRow_);
}

void KitRegister::GridCellEntered(int gridRow, int column) {
    SetCurrentCell(gridRow, column);
    SelectCurrentRow();
}

void KitRegister::ClearSelection() {
    kits_.SelectedKit = KitRecord{};
}

void KitRegister::SelectCurrentRow() {
    // The kit number comes from column 0 and is looked up again in the table. When the number is
    // missing or the lookup fails, the selection stays cleared.
    const QString number = grid_->cell(currentRow_, 0);
    ClearSelection();
    if (NoKitNumber(number))
        return;
    const auto row = table_.Find(number.toInt());
    if (!row)
        return;
    kits_.SelectedKit = row->kit;
}

void KitRegister::GridSpace() {
    grid_->setMarkedRow(currentRow_);
}

void KitRegister::GridDoubleClicked() {
    grid_->setMarkedRow(currentRow_);
    const int32_t id = kits_.SelectedKit.ID;

    // Both IDs at 0 means no swap is waiting. The first double-click stores its ID and sets the
    // second to -1, and the next double-click completes the swap.
    if (kits_.SwapFirstId == 0 && kits_.SwapSecondId == 0) {
        // A row without a kit starts nothing: no kit may end up with the number 0.
        if (id < 1) {
            grid_->setMarkedRow(0);
            return;
        }
        kits_.SwapFirstId = id;
        kits_.SwapSecondId = -1;
        return;
    }

    // The waiting state is reset before any check, so every second double-click ends the swap,
    // whether or not it succeeds.
    const int row = currentRow_;
    const int32_t first = kits_.SwapFirstId;
    kits_.SwapFirstId = 0;
    kits_.SwapSecondId = 0;
    if (id < 1 || id == first) {
        // The second row holds no kit, or the same kit again: the swap is dropped.
        grid_->setMarkedRow(0);
        return;
    }
    QString error;
    // The grid is reloaded even after a failed swap.
    if (!table_.SwapIds(first, id, &error))
        Message(error);
    LoadKitGrid();
    // LoadKitGrid moved the current cell to row 1, so the row that was double-clicked is restored
    // and its kit chosen.
    SetCurrentCell(row, 0);
    SelectCurrentRow();
}

QString KitRegister::GridCopyText(int lastRow, int lastColumn) const {
    // The range never runs backwards: a selection ending above or left of the current cell still
    // copies that cell.
    return grid_->CopyText(currentRow_, currentColumn_, std::max(lastRow, currentRow_),
                           std::max(lastColumn, currentColumn_));
}

// ---------------------------------------------------------------------------------------------
// Commands

void KitRegister::Run(Command command) {
    switch (command) {
    case Command::KitStartOrNew:
        StartOrNewOrCancel();
        break;
    case Command::KitSave:
        Save();
        break;
    case Command::KitChange:
        Change();
        break;
    case Command::KitDelete:
        Delete();
        break;
    case Command::KitSelect:
        SelectOrBack();
        break;
    default:
        break;
    }
}

void KitRegister::SelectOrBack() {
    if (mode_ == Mode::List) {
        ToDetailMode();
    } else {
        ToListMode();
    }
}

void KitRegister::StartOrNewOrCancel() {
    // "Start" is the caption at start-up and in list mode. In Editing the caption is "Storno"; in
    // Detail it is "Nový".
    if (buttons_[0].caption == CaptionStart)
        Start();
    else if (mode_ == Mode::Editing)
        CancelEditing();
    else
        NewKit();
}

void KitRegister::CancelEditing() {
    // The fields keep what was typed, but Change refills them from the stored kit.
    pending_ = Pending::None;
    SetDetailButtons();
    mode_ = Mode::Detail;
    host_.SetKeyboardVisible(false);
    host_.SetToolbarEnabled(1);
}

// "Nový" and "Změň": the keyboard up, the tool bar locked, "Storno" and "Ulož" live.
void KitRegister::BeginEditing() {
    host_.HideMeasurementPanels();
    host_.SetKeyboardVisible(true);
    host_.SetToolbarEnabled(0);
    // Button 0 becomes "Storno", so the same command now cancels.
    buttons_[0] = {CaptionCancel, true, true};
    buttons_[1].enabled = true;
    buttons_[2].enabled = false;
    buttons_[3].enabled = false;
}

void KitRegister::NewKit() {
    QString error;
    const int32_t next = table_.NextId(&error);
    // A failing NextId or a missing table stops before editing begins, and the mode stays as it
    // was.
    if (!error.isEmpty() || !table_.isAvailable()) {
        Message(error.isEmpty() ? QStringLiteral("Databáze kitů není k dispozici.") : error);
        return;
    }
    BeginEditing();
    nuclideIndex_ = services_.state.shell.Nuclides.empty() ? -1 : 0;
    MethodChosen(0);
    kits_.NewRecordId = next;
    pending_ = Pending::New;
    pendingRowId_ = 0;
    // pendingNuklid_ 0 is the nuclide stored when no nuclide is chosen in the list.
    pendingNuklid_ = 0;
    fields_.fill(QString());
    services_.state.kits.ActiveKitField = 0;
    mode_ = Mode::Editing;
}

void KitRegister::Save() {
    // Save acts only during editing with an insert or a change pending.
    if (mode_ != Mode::Editing || pending_ == Pending::None)
        return;
    // Empty fields are filled in place, so the worker sees the "NONAME" and "0" that get stored.
    if (fields_[0].isEmpty())
        fields_[0] = QStringLiteral("NONAME");
    for (int i = 1; i < FieldCount; ++i) {
        if (fields_[size_t(i)].isEmpty())
            fields_[size_t(i)] = QStringLiteral("0");
    }

    KitRecord kit;
    kit.ID = kits_.NewRecordId;
    kit.Nazev_Kitu = TextCut::Left(fields_[0], KitTable::MaxNameLength);
    // The method comes from the method list's index, not from the text of field 1.
    kit.Metoda = std::clamp(methodIndex_, 0, MethodCatalogue::MethodCount - 1);
    kit.Cistota = NumberText::DecimalTextToNumber(fields_[2]);
    kit.Necistota = NumberText::DecimalTextToNumber(fields_[3]);
    kit.Par_1 = NumberText::DecimalTextToNumber(fields_[4]);
    kit.Par_2 = NumberText::DecimalTextToNumber(fields_[5]);
    // With no nuclide chosen, a change keeps the stored nuclide and a new kit gets 0. An index
    // above 255 is capped at 255.
    kit.Nuklid = nuclideIndex_ >= 0 ? uint8_t(std::min(nuclideIndex_, 255)) : pendingNuklid_;

    QString error;
    // A new kit's number is settled as it is stored: another program may have added one since
    // "Nový".
    const bool stored = pending_ == Pending::New ? table_.InsertNew(kit, &error)
                                                 : table_.Update(pendingRowId_, kit, &error);
    if (!stored) {
        // Still editing: nothing the worker typed is lost, and "Ulož" can be pressed again.
        Message(QStringLiteral("Záznam kitu nebyl uložen.\r\n") + error);
        return;
    }

    kits_.NewRecordId = kit.ID;
    pending_ = Pending::None;
    SetDetailButtons();
    mode_ = Mode::Detail;
    // If the stored kit cannot be found, SelectedKit keeps its previous value.
    if (const auto row = table_.Find(kits_.NewRecordId))
        kits_.SelectedKit = row->kit;
    host_.SetKeyboardVisible(false);
    host_.SetToolbarEnabled(1);
}

void KitRegister::Change() {
    if (mode_ != Mode::Detail)
        return;
    if (kits_.SelectedKit.ID > 0) {
        if (const auto row = table_.Find(kits_.SelectedKit.ID)) {
            BeginEditing();
            kits_.NewRecordId = kits_.SelectedKit.ID;
            // The change starts from what is stored, not from what an earlier "Storno" left in
            // the fields.
            kits_.SelectedKit = row->kit;
            FillFieldsFrom(row->kit);
            const int nuclides = int(services_.state.shell.Nuclides.size());
            // A nuclide past the list gives -1, and then Save keeps pendingNuklid_.
            nuclideIndex_ = row->kit.Nuklid < nuclides ? row->kit.Nuklid : -1;
            MethodChosen(MethodCatalogue::IsMeasurable(row->kit.Metoda) ? row->kit.Metoda : 0);
            pending_ = Pending::Change;
            // Update identifies the row by this row ID.
            pendingRowId_ = row->rowId;
            pendingNuklid_ = row->kit.Nuklid;
            mode_ = Mode::Editing;
            return;
        }
    }
    // Without a stored kit to change, the worker gets the notice and the selection is cleared.
    PromptRequest notice =
        PromptRequest::Notice(QStringLiteral("Editace záznamu KITU"),
                              QStringLiteral(" \r\nPozor, nemáte vybraný žádný záznam ke změně !"));
    notice.button1LeftTwips = 2280;
    services_.dialogs.Prompt(notice);
    ClearSelection();
    SetDetailButtons();
    mode_ = Mode::Detail;
}

void KitRegister::Delete() {
    if (mode_ != Mode::Detail)
        return;
    if (kits_.SelectedKit.ID < 1) {
        // Detail mode again, with the fields and lists as they are.
        ShowDetailControls(false);
        return;
    }

    const QString number = grid_->cell(currentRow_, 0);
    // With no kit number in the grid's current row, the kit shown in the fields is the one.
    const int32_t id = NoKitNumber(number) ? kits_.SelectedKit.ID : number.toInt();
    ClearSelection();
    const auto row = table_.Find(id);
    // The kit has vanished: the selection stays cleared and "Vymaž" is enabled again.
    if (!row) {
        buttons_[3].enabled = true;
        return;
    }
    kits_.SelectedKit = row->kit;

    const uint8_t answer = services_.dialogs.Prompt(
        PromptRequest::Question(QStringLiteral("Zrušení záznamu KITU z databáze"),
                                QStringLiteral("Chcete zrušit záznam KITU\r\nNázev : ") +
                                    row->kit.Nazev_Kitu + QStringLiteral(" ?"),
                                QStringLiteral("Ano"), QStringLiteral("Ne")));
    // Only answer 1 goes on to delete; any other answer leaves the kit selected.
    if (answer != 1)
        return;

    QString error;
    // If removal fails, the kit stays selected and the grid is not reloaded.
    if (!table_.Remove(row->rowId, &error)) {
        Message(error);
        return;
    }
    // The deleted kit can no longer be chosen, changed or measured.
    ClearSelection();
    const bool kits = HasKits();
    buttons_[2].enabled = kits;
    buttons_[3].enabled = kits;
    LoadKitGrid();
    fields_.fill(QString());
}

void KitRegister::Start() {
    // The kit is read again, so that a change or a deletion since it was chosen counts.
    if (kits_.SelectedKit.ID > 0) {
        if (const auto row = table_.Find(kits_.SelectedKit.ID))
            kits_.SelectedKit = row->kit;
        else
            ClearSelection();
    }
    // The chosen kit is handed over to the measurement as it stands now.
    const KitRecord& kit = kits_.SelectedKit;
    // A kit with no valid selection still hands its default nuclide to the plot state.
    methodIndex_ = MethodCatalogue::IsMeasurable(kit.Metoda) ? kit.Metoda : 0;
    services_.state.plot.SelectedNuclide = kit.Nuklid;
    // The measurement opens only for a stored kit with a method other than 0.
    if (kit.ID > 0 && kit.Metoda > 0) {
        host_.OpenMeasurementPanel(kit);
        host_.SetToolbarEnabled(1);
    }
}

// ---------------------------------------------------------------------------------------------
// Lists and fields

void KitRegister::MethodChosen(int index) {
    methodIndex_ = std::clamp(index, 0, MethodCatalogue::MethodCount - 1);
    // The method is written into the shared selected kit straight away, in any mode.
    kits_.SelectedKit.Metoda = methodIndex_;
    ClearRows(1, 4);
    ShowRowsOfMethod(methodIndex_);
}

void KitRegister::NuclideChosen(int index) {
    const int nuclides = int(services_.state.shell.Nuclides.size());
    // An index outside the list gives -1 (no nuclide).
    nuclideIndex_ = index >= 0 && index < nuclides ? index : -1;
}

void KitRegister::FieldFocused(int field) {
    if (field >= 0 && field < FieldCount)
        services_.state.kits.ActiveKitField = int16_t(field);
}

void KitRegister::KitFieldKeyPress(int field, int keyCode) {
    const KeyboardState& keyboard = services_.state.keyboard;
    KeyPress(field, keyCode,
             OnScreenKeys::Typed(keyCode, keyboard.CapsOn != 0, keyboard.CzechLayout != 0));
}

void KitRegister::KitFieldTypedKey(int field, int keyCode, const QString& typed) {
    KeyPress(field, keyCode, typed);
}

void KitRegister::KeyPress(int field, int keyCode, const QString& typed) {
    using namespace OnScreenKeys;
    if (field < 0 || field >= FieldCount)
        return;
    const bool digit = keyCode >= '0' && keyCode <= '9';
    // Fields 1..3 are filtered as numbers; the name and fields 4 and 5 take any key.
    const bool numeric = field >= 1 && field <= 3;
    // A limit field takes the comma too: dropping it would turn 90,5 into 905 unseen.
    const bool decimalPoint = keyCode == '.' || (keyCode == ',' && field != 1);
    // Example: in field 2 the key 'A' is ignored and ',' is accepted; in field 1 ',' is ignored.
    if (numeric &&
        !(digit || decimalPoint || keyCode == Back || keyCode == Tab || keyCode == Enter))
        return;

    QString& text = fields_[size_t(field)];
    int16_t& active = services_.state.kits.ActiveKitField;

    // The method field holds at most one character. A digit replaces it and shows that method's
    // rows, '.' stores ".", and Back empties it. Only rows 1 and 2 are cleared first.
    if (field == 1 && (digit || keyCode == '.' || keyCode == Back)) {
        ClearRows(1, 2);
        const int method = digit ? keyCode - '0' : 0;
        if (method >= 1 && method <= 9)
            ShowRowsOfMethod(method);
        text = keyCode == Back ? QString() : QString(QChar(keyCode));
        return;
    }

    switch (keyCode) {
    case Back:
        text = TextCut::WithoutLastCharacter(text);
        break;
    case Tab:
    case Enter:
        // Tab and Enter move the active field forward through 0..3, wrapping from 3 back to 0; Esc
        // moves back, wrapping from 0 to 3.
        active = active + 1 > 3 ? 0 : int16_t(active + 1);
        break;
    case Esc:
        active = active - 1 < 0 ? 3 : int16_t(active - 1);
        break;
    case Space:
        // A space is refused only when the name has reached its maximum length.
        if (field != 0 || text.size() < KitTable::MaxNameLength)
            text += u' ';
        break;
    default: {
        // A number field takes the digit itself, whatever letter the key shows in the Czech
        // layout.
        const QString add = numeric ? QString(QChar(keyCode)) : typed;
        if (add.isEmpty())
            break;
        // Text that would push the name past the maximum is refused whole, not cut.
        if (field == 0 && text.size() + add.size() > KitTable::MaxNameLength)
            break;
        text += add;
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------------

bool KitRegister::HasKits() {
    // The table is counted again on every call.
    return table_.Count() > 0;
}

QStringList KitRegister::nuclideNames() const {
    QStringList names;
    for (const NuclideRecord& n : services_.state.shell.Nuclides)
        names << n.Name;
    return names;
}

void KitRegister::Message(const QString& text) {
    services_.dialogs.MessageBox(MessageIcon::Critical, text);
}
