/*
 * Builds the kit register's widgets on the main window's Hlavni panel and keeps them a mirror of
 * the KitRegister, which holds the state. Clicks, list choices, keys and commands go to the
 * register, and Refresh then copies its buttons, grid position, field texts, parameter rows, lists
 * and panel height back onto the widgets. Keys reaching the grid and the fields pass through
 * eventFilter, which turns field typing into on-screen key codes so a field changes only through
 * the register. The register calls back through the KitRegisterHost methods at the end to show,
 * hide and raise the main window's panels. Build must run before Refresh, as the constructor does,
 * since Refresh uses every widget Build creates.
 */
#include "records/ui/KitRegisterPanel.h"

#include "core/AppState.h"
#include "core/OnScreenKeys.h"
#include "core/Services.h"
#include "methods/MethodCatalogue.h"
#include "ui/Beep.h"
#include "ui/Grid.h"
#include "ui/MainScreen.h"
#include "ui/Screen.h"
#include "ui/TouchScroll.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using Screen::Twips;
using Screen::TwipsRect;

namespace {

constexpr int RowHeightPx = 24;
// The tops of fields 2..5 and of their captions and units: field i sits at FieldTop[i - 2].
constexpr int FieldTop[4] = {1650, 2160, 2670, 3180}; // parameter rows, twips
// These numbers only name the widgets: row 0's caption becomes Label2_2 and its unit Label2_4.
constexpr int CaptionIndex[4] = {2, 3, 18, 21};       // Label2 of each row's caption
constexpr int UnitIndex[4] = {4, 5, 19, 26};          // Label2 of each row's unit

// Every label gets the same bold 11-point font and white text; only the alignment differs, left
// unless given.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setFont(Screen::UiFont(11, true));
    label->setAlignment(alignment);
    Screen::SetTextColour(label, Qt::white);
    return label;
}

QComboBox* MakeList(QWidget* parent, const QString& name, const QRect& rect) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setGeometry(rect);
    list->setFont(Screen::UiFont(11, true));
    return list;
}

} // namespace

// The QObject parent is the main window's widget, so the panel is deleted with it; the register
// gets this panel as its host.
KitRegisterPanel::KitRegisterPanel(MainScreen& mainWindow, Services& services, Database& kitDb)
    : QObject(mainWindow.widget()), mainWindow_(mainWindow), services_(services),
      register_(std::make_unique<KitRegister>(services, kitDb, *this)), beep_(&::Beep) {
    Build();
    Refresh();
}

KitRegisterPanel::~KitRegisterPanel() = default;

void KitRegisterPanel::Build() {
    panel_ = mainWindow_.panel(MainScreen::Panel::Hlavni);
    // Its "Start" (the list) needs the right to measure, "Nový" and "Storno" the right to edit.
    mainWindow_.setKitStartMeasures(
        [this] { return register_->mode() == KitRegister::Mode::List; });
    // Taken before the first Refresh, which may halve the panel; Refresh always sizes from this
    // value, so halving never compounds.
    fullHeight_ = panel_->height();

    grid_ = new QTableView(panel_);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setModel(&register_->grid());
    grid_->setGeometry(TwipsRect(120, 120, 8520, 7300));
    // The cells copied to the clipboard are a contiguous block; the current row is orange.
    Grid::SetUp(grid_, Grid::Look{11, RowHeightPx, QAbstractItemView::ContiguousSelection, false,
                                  KitGridModel::CurrentRowColour, Qt::black});
    // Focus and key events of the grid go to eventFilter before the view sees them.
    grid_->installEventFilter(this);
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The register counts rows from 1 and the model from 0, hence the + 1 here and the - 1 in
        // Refresh.
        register_->GridCellEntered(index.row() + 1, index.column());
        Refresh();
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Refresh moves the current index itself and sets syncing_ meanwhile, so that move
                // is not fed back into the register.
                if (syncing_ || !current.isValid())
                    return;
                register_->GridCellEntered(current.row() + 1, current.column());
                Refresh();
            });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The cell is entered first, so the double click acts on the row that was clicked.
        register_->GridCellEntered(index.row() + 1, index.column());
        register_->GridDoubleClicked();
        Refresh();
    });

    nameLabel_ = MakeLabel(panel_, QStringLiteral("Label2_28"),
                           QStringLiteral("Zadejte název kitu :"), TwipsRect(120, 120, 3000, 420));
    methodLabel_ =
        MakeLabel(panel_, QStringLiteral("Label2_27"), QStringLiteral("Zadejte číslo metody :"),
                  TwipsRect(120, 630, 3000, 420));
    nuclideLabel_ = MakeLabel(panel_, QStringLiteral("Label2_6"), QStringLiteral("Radionuklid :"),
                              TwipsRect(120, 1140, 3000, 420));
    popisMetody_ = MakeLabel(panel_, QStringLiteral("popis_metody"), QString(),
                             TwipsRect(3960, 630, 4560, 420));

    // Field 0 is the kit name, field 1 the narrow, centred method number, fields 2..5 the four
    // parameter rows.
    const QRect fieldPlaces[KitRegister::FieldCount] = {
        TwipsRect(3240, 120, 5280, 420),         TwipsRect(3240, 630, 600, 420),
        TwipsRect(5640, FieldTop[0], 1800, 420), TwipsRect(5640, FieldTop[1], 1800, 420),
        TwipsRect(5640, FieldTop[2], 1800, 420), TwipsRect(5640, FieldTop[3], 1800, 420)};
    for (int i = 0; i < KitRegister::FieldCount; ++i) {
        auto* field = new QLineEdit(panel_);
        field->setObjectName(QStringLiteral("Text1_%1").arg(i));
        field->setGeometry(fieldPlaces[i]);
        field->setFont(Screen::UiFont(11, true));
        field->setContextMenuPolicy(Qt::NoContextMenu);
        field->setAcceptDrops(false);
        if (i == 0)
            field->setMaxLength(KitTable::MaxNameLength);
        if (i == 1)
            field->setAlignment(Qt::AlignCenter);
        field->installEventFilter(this);
        // Every change goes through the key handler; anything else (a middle-click paste) is
        // put back.
        connect(field, &QLineEdit::textEdited, this, [this] { Refresh(); });
        fields_[size_t(i)] = field;
    }
    for (int r = 0; r < 4; ++r) {
        rowCaptions_[size_t(r)] =
            MakeLabel(panel_, QStringLiteral("Label2_%1").arg(CaptionIndex[r]), QString(),
                      TwipsRect(120, FieldTop[r], 5400, 420), Qt::AlignRight | Qt::AlignVCenter);
        rowUnits_[size_t(r)] = MakeLabel(panel_, QStringLiteral("Label2_%1").arg(UnitIndex[r]),
                                         QString(), TwipsRect(7560, FieldTop[r], 720, 420));
    }

    // In the detail view the method list lies over the method number and its name.
    methods_ = MakeList(panel_, QStringLiteral("Combo3"), TwipsRect(3240, 630, 5280, 420));
    // Added once; an item's index is what MethodChosen receives and what methodIndex sets back.
    methods_->addItems(MethodCatalogue::MethodNames());
    methods_->raise();
    connect(methods_, &QComboBox::activated, this, [this](int index) {
        register_->MethodChosen(index);
        Refresh();
    });
    // Left empty here; Refresh fills it from the register's nuclide names.
    nuclides_ = MakeList(panel_, QStringLiteral("Combo1"), TwipsRect(3240, 1140, 2400, 420));
    connect(nuclides_, &QComboBox::activated, this, [this](int index) {
        register_->NuclideChosen(index);
        Refresh();
    });

    // All five buttons stand at x 8760, their tops 720 twips apart.
    const struct {
        Command command;
        const char* caption;
        const char* toolTip;
        int top;
    } buttons[] = {
        {Command::KitSelect, "Vyber", "Výběr záznamu z databáze", 120},
        {Command::KitStartOrNew, "Start", "Nový záznam", 840},
        {Command::KitSave, "Ulož", "Uložení záznamu", 1560},
        {Command::KitChange, "Změň", "Změda dat v záznamu", 2280},
        {Command::KitDelete, "Vymaž", "vymazání záznamu z databáze", 3000},
    };
    for (const auto& b : buttons) {
        mainWindow_.addCommandButton(b.command, panel_, QString::fromUtf8(b.caption),
                                     QString::fromUtf8(b.toolTip),
                                     TwipsRect(8760, b.top, 1800, 600));
        // The command is captured by value, so each button's closure runs its own command.
        mainWindow_.setCommand(b.command, [this, command = b.command] { RunCommand(command); });
    }

    mainWindow_.setKitFields(fields_);
}

// ---------------------------------------------------------------------------------------------

void KitRegisterPanel::LoadKitGrid() {
    register_->LoadKitGrid();
    Refresh();
}

void KitRegisterPanel::StartUp() {
    register_->StartUp();
    Refresh();
}

void KitRegisterPanel::NuclidesLoaded() {
    Refresh();
}

void KitRegisterPanel::EnterListMode() {
    register_->EnterListMode();
    Refresh();
    // Focusing the grid runs the FocusIn branch of eventFilter, which enters the current cell and
    // chooses its kit.
    grid_->setFocus();
}

void KitRegisterPanel::ShowInLastMode() {
    Refresh();
    // In any other mode the register is only shown, with nothing focused and the keyboard left as
    // it is.
    if (register_->mode() == KitRegister::Mode::List)
        grid_->setFocus();
    else if (register_->mode() == KitRegister::Mode::Editing)
        SetKeyboardVisible(true);
}

void KitRegisterPanel::ReturnFromMeasurement() {
    register_->ReturnFromMeasurement();
    Refresh();
}

void KitRegisterPanel::KitFieldKeyPress(int field, int keyCode) {
    register_->KitFieldKeyPress(field, keyCode);
    Refresh();
    // Focus comes after Refresh, since Refresh may make the active field visible and
    // FocusActiveField skips a hidden one.
    FocusActiveField();
}

void KitRegisterPanel::RunCommand(Command command) {
    register_->Run(command);
    Refresh();
    // The dispatcher enables the pressed button when the command ends; the register's own
    // state ("Ulož" disabled after a save, "Vymaž" after the last kit went) is put back after it.
    QMetaObject::invokeMethod(
        this, [this] { Refresh(); }, Qt::QueuedConnection);
    // A command that opened the measurement panel hid this one, so the grid is not focused then.
    if (register_->mode() == KitRegister::Mode::Editing)
        FocusActiveField();
    else if (register_->mode() == KitRegister::Mode::List && panel_->isVisible())
        grid_->setFocus();
}

void KitRegisterPanel::Refresh() {
    // Held for the whole update, so the current-index move below does not reach the register
    // through currentChanged.
    syncing_ = true;
    const KitRegister& r = *register_;

    for (Command command : KitRegister::Buttons) {
        // A command without a button on the main window is skipped.
        if (QPushButton* button = mainWindow_.commandButton(command)) {
            const KitRegister::Button& b = r.button(command);
            button->setText(b.caption);
            button->setVisible(b.visible);
            button->setEnabled(b.enabled);
        }
    }

    KitGridModel& model = register_->grid();
    Grid::SetColumnWidths(grid_, model.gridColumns(), &KitGridModel::ColumnWidthTwips);
    TouchScroll::FitColumns(grid_, 1); // the kit's name
    // Register row 1, column 0 gives model index (0, 0); a row of 0 or past the model gives an
    // invalid index and the grid's position is left alone.
    const QModelIndex current = model.index(r.currentRow() - 1, r.currentColumn());
    // Compared first because ClearAndSelect would wipe a multi-cell selection made for copying on
    // every Refresh.
    if (current.isValid() && current != grid_->currentIndex())
        grid_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    grid_->setVisible(r.gridVisible());

    for (int i = 0; i < KitRegister::FieldCount; ++i) {
        QLineEdit* field = fields_[size_t(i)];
        // Set only when it differs, so a field that did not change keeps its caret.
        if (field->text() != r.field(i))
            field->setText(r.field(i));
        field->setVisible(r.fieldVisible(i));
    }
    // The register numbers the parameter rows 1..4; the label arrays hold them at 0..3.
    for (int row = 1; row <= 4; ++row) {
        const KitRegister::ParameterRow& p = r.parameterRow(row);
        rowCaptions_[size_t(row - 1)]->setText(p.caption);
        rowCaptions_[size_t(row - 1)]->setVisible(p.visible);
        rowUnits_[size_t(row - 1)]->setText(p.unit);
        rowUnits_[size_t(row - 1)]->setVisible(p.visible);
    }
    // The labels follow their fields: the name label with field 0, the method label and
    // description with field 1.
    nameLabel_->setVisible(r.fieldVisible(0));
    methodLabel_->setVisible(r.fieldVisible(1));
    popisMetody_->setText(r.popisMetody());
    popisMetody_->setVisible(r.fieldVisible(1));

    const QStringList names = r.nuclideNames();
    QStringList shown;
    for (int i = 0; i < nuclides_->count(); ++i)
        shown << nuclides_->itemText(i);
    // The list is rebuilt only when a name differs, since clearing it drops the current item.
    if (shown != names) {
        nuclides_->clear();
        nuclides_->addItems(names);
    }
    nuclides_->setCurrentIndex(r.nuclideIndex());
    methods_->setCurrentIndex(r.methodIndex());
    for (QComboBox* list : {nuclides_, methods_}) {
        list->setVisible(r.listsVisible());
        list->setEnabled(!r.listsLocked());
    }
    nuclideLabel_->setVisible(r.listsVisible());
    // Raised again so the method list stays over the method number field and description.
    methods_->raise();

    // Halved from the height taken in Build whenever the register asks for it, otherwise restored.
    panel_->resize(panel_->width(), r.halfHeight() ? fullHeight_ / 2 : fullHeight_);
    syncing_ = false;
}

void KitRegisterPanel::FocusActiveField() {
    // Kept in the shared state; a value outside 0..FieldCount - 1 means no field is active and
    // nothing is focused.
    const int active = services_.state.kits.ActiveKitField;
    if (active < 0 || active >= KitRegister::FieldCount)
        return;
    QLineEdit* field = fields_[size_t(active)];
    if (field->isVisible()) {
        field->setFocus();
        // The caret goes to the end with nothing selected.
        field->end(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Keys and focus

bool KitRegisterPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_) {
        if (event->type() == QEvent::FocusIn) {
            // Getting the focus highlights the current row and chooses its kit.
            register_->GridCellEntered(register_->currentRow(), register_->currentColumn());
            Refresh();
        } else if (event->type() == QEvent::KeyPress) {
            return GridKey(static_cast<QKeyEvent*>(event));
        }
        return false;
    }
    for (int i = 0; i < KitRegister::FieldCount; ++i) {
        if (watched != fields_[size_t(i)])
            continue;
        if (event->type() == QEvent::FocusIn) {
            register_->FieldFocused(i);
            QLineEdit* field = fields_[size_t(i)];
            // Queued, so the caret is put at the end after the field has received the focus-in
            // event itself.
            QMetaObject::invokeMethod(
                field, [field] { field->end(false); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::KeyPress) {
            return FieldKey(i, static_cast<QKeyEvent*>(event));
        }
        return false;
    }
    return QObject::eventFilter(watched, event);
}

bool KitRegisterPanel::GridKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_Space) {
        register_->GridSpace();
        Refresh();
        return true;
    }
    // Enter acts like a double click on the current cell.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        register_->GridDoubleClicked();
        Refresh();
        return true;
    }
    // Trace: a block over model rows 2..4 and columns 1..3 holding the current cell gives lastRow
    // 5 and lastColumn 3; with no range holding it, the register's current cell ends the block.
    if (key->matches(QKeySequence::Copy)) {
        const QModelIndex current = grid_->currentIndex();
        int lastRow = register_->currentRow();
        int lastColumn = register_->currentColumn();
        for (const QItemSelectionRange& range : grid_->selectionModel()->selection()) {
            if (range.contains(current)) {
                lastRow = range.bottom() + 1;
                lastColumn = range.right();
            }
        }
        QApplication::clipboard()->setText(register_->GridCopyText(lastRow, lastColumn));
        return true;
    }
    // Paste and cut are swallowed so the grid cannot be changed; other keys reach the view for
    // moving around.
    return key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut);
}

bool KitRegisterPanel::FieldKey(int field, QKeyEvent* key) {
    int code = 0;
    QString typed;
    switch (key->key()) {
    case Qt::Key_Backspace:
        code = OnScreenKeys::Back;
        break;
    case Qt::Key_Tab:
        code = OnScreenKeys::Tab;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        code = OnScreenKeys::Enter;
        break;
    case Qt::Key_Escape:
        code = OnScreenKeys::Esc;
        break;
    case Qt::Key_Space:
        code = OnScreenKeys::Space;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return false; // the caret may move
    default: {
        // Copy and select-all leave the text unchanged, so the line edit may handle them.
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))
            return false;
        const QString text = key->text();
        if (text.size() != 1 || !text[0].isPrint())
            return true; // paste, cut, delete and the like: the field changes only by its keys
        const QChar c = text[0];
        // The code of the on-screen key with that character, or one that no key has.
        code = c.unicode() < 128 ? c.toUpper().unicode() : 0x10000;
        typed = text;
        break;
    }
    }
    // Every key that gets here is consumed, so the line edit never edits its own text.
    register_->KitFieldTypedKey(field, code, typed);
    Refresh();
    FocusActiveField();
    return true;
}

// ---------------------------------------------------------------------------------------------
// KitRegisterHost

void KitRegisterPanel::SetToolbarEnabled(int flag) {
    mainWindow_.SetToolbarEnabled(flag);
}

void KitRegisterPanel::SetKeyboardVisible(bool visible) {
    // The on-screen keyboard is raised when shown, so it lies over the other panels.
    QWidget* klav = mainWindow_.panel(MainScreen::Panel::klav);
    klav->setVisible(visible);
    if (visible)
        klav->raise();
}

void KitRegisterPanel::HideMeasurementPanels() {
    mainWindow_.panel(MainScreen::Panel::Mer_P)->hide();
    mainWindow_.panel(MainScreen::Panel::Graf_P)->hide();
}

void KitRegisterPanel::ShowRegisterPanel() {
    panel_->show();
    mainWindow_.panel(MainScreen::Panel::Graf_P)->hide();
    mainWindow_.panel(MainScreen::Panel::Mer_P)->hide();
}

void KitRegisterPanel::OpenMeasurementPanel(const KitRecord& kit) {
    // The kit is handed over before the measurement panel is shown; with no hand-over set the
    // panel opens without it.
    if (handOver_)
        handOver_(kit);
    panel_->hide();
    mainWindow_.panel(MainScreen::Panel::klav)->hide();
    mainWindow_.panel(MainScreen::Panel::Graf_P)->hide();
    QWidget* merP = mainWindow_.panel(MainScreen::Panel::Mer_P);
    // The measurement panel keeps its x and is placed 1080 twips from the top.
    merP->move(merP->x(), Twips(1080));
    merP->show();
    merP->raise();
}

void KitRegisterPanel::Beep(int frequencyHz, int durationMs) {
    // An empty tone generator set through setBeep makes the beep silent.
    if (beep_)
        beep_(frequencyHz, durationMs);
}
