/*
 * Builds the frameless modal Frm_opak dialog by hand at fixed pixel positions and implements
 * RepeatView on its widgets. The owned RepeatScreen drives the screen through that interface,
 * while combo activations, button clicks and field double-clicks are passed back to it. The grid
 * shows the screen's own RepeatTable as its model, so rows the screen writes appear through the
 * model's signals. reject and closeEvent let a close through only while closing_ is set, so the
 * dialog can be dismissed only through CloseScreen or HideScreen.
 */
#include "repeat/ui/RepeatDialog.h"

#include "ui/Buttons.h"
#include "ui/Screen.h"
#include "ui/TouchScroll.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace {

constexpr int TitleHeight = 30;
constexpr int GridLeft = 10;
constexpr int GridTop = TitleHeight + 10;
// X of the right-hand column of captions, fields, status labels and buttons; the grid must end
// before it.
constexpr int RightLeft = 430;
// One fixed row height, so the view never measures rows.
constexpr int RowHeight = 20;

// jcbutton1(0..7): the names are also the tool tips.
const char* const ButtonNames[8] = {"Návrat",
                                    "Start měření",
                                    "Stop měření",
                                    "Uložení dat",
                                    "Vymazání dat z tabulky",
                                    "Přerušení měření",
                                    "Zobrazení klávesnice",
                                    "Načtení dat"};
// Placed two to a row, in the order the worker uses them.
constexpr int ButtonOrder[8] = {1, 2, 5, 3, 7, 4, 6, 0};

// Creates a left-aligned label with the given object name and geometry; the parent widget owns it.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect,
                  double points = 11, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setFont(Screen::UiFont(points, bold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

// screen_ receives this dialog as its RepeatView, and the host callbacks are moved into it.
RepeatDialog::RepeatDialog(QWidget* parent, Services& services, AcquisitionCycle& cycle,
                           AcquisitionView& service, TimerStuff& timers, RepeatHost host)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      screen_(services, cycle, service, *this, timers, std::move(host)) {
    Build();
}

void RepeatDialog::Build() {
    setObjectName(QStringLiteral("Frm_opak"));
    setModal(true);
    // All geometry below is absolute pixels derived from Width and Height.
    setFixedSize(Width, Height);
    Screen::SetBackground(this, Screen::LightGreen);
    auto* frame = new QFrame(this);
    frame->setGeometry(rect());
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #808080; }"));
    // The frame covers the whole dialog only to draw the border, and lets mouse events pass to the
    // widgets under it.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* title = new QLabel(QStringLiteral("Opakovaná měření"), this);
    title->setObjectName(QStringLiteral("Label6"));
    title->setGeometry(0, 0, Width, TitleHeight);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Screen::UiFont(13.5, true));
    Screen::SetBackground(title, Screen::TitleGreen);
    Screen::SetTextColour(title, Qt::white);
    // With no window frame, the title label serves as the handle for dragging the dialog.
    Screen::InstallTitleDrag(title);

    // Grid_o: column widths from twips; fixed row heights so that 20 000 rows cost nothing.
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("Grid_o"));
    grid_->setModel(&screen_.table());
    // The column widths are the form's; the font is the one whose texts fit them.
    grid_->setFont(Screen::UiFont(7.5));
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(RowHeight);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->horizontalHeader()->setFont(Screen::UiFont(7.5, true));
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    TouchScroll::Apply(grid_);
    int gridWidth = 0;
    const auto& widths = RepeatTable::WidthsTwips();
    for (int c = 0; c < RepeatTable::Columns; ++c) {
        grid_->setColumnWidth(c, Screen::Twips(widths[size_t(c)]));
        gridWidth += Screen::Twips(widths[size_t(c)]);
    }
    // The grid is as wide as the column widths, plus the scroll bar and two frame widths.
    gridWidth += grid_->verticalScrollBar()->sizeHint().width() + 2 * grid_->frameWidth();
    // The finger-wide scroll bar takes its room from the time column, not from the fields.
    gridWidth = std::min(gridWidth, RightLeft - 8 - GridLeft);
    grid_->setGeometry(GridLeft, GridTop, gridWidth, Height - GridTop - 10);
    TouchScroll::FitColumns(grid_, 1);

    const QFont captionFont = Screen::UiFont(11);
    const QFontMetrics metrics(captionFont);
    // Each field accepts only digits (an empty text too), is right-aligned, has no context menu
    // and is stored by index in fields_; it is watched by eventFilter for focus and double-clicks.
    auto makeField = [this](int index, int maxLength, const QRect& rect) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("Text1_%1").arg(index));
        field->setGeometry(rect);
        field->setFont(Screen::UiFont(11, true));
        field->setMaxLength(maxLength);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
        field->setContextMenuPolicy(Qt::NoContextMenu);
        Screen::SetBackground(field, Qt::white);
        Screen::SetTextColour(field, Qt::black);
        field->installEventFilter(this);
        fields_[size_t(index)] = field;
        return field;
    };

    // The captions keep their blanks; the fields lie over the blank runs.
    int top = GridTop + 4;
    const QString countCaption = QStringLiteral("Čas měření               [s]");
    MakeLabel(this, QStringLiteral("Label1_0"), countCaption, QRect(RightLeft, top, 290, 28));
    // The count field starts after the advance of "Čas měření " and must end before "[s]". Its
    // width is that gap minus 8 px, but at least 56 px.
    const int countLeft = RightLeft + metrics.horizontalAdvance(QStringLiteral("Čas měření "));
    const int unitLeft =
        RightLeft +
        metrics.horizontalAdvance(countCaption.left(countCaption.indexOf(QStringLiteral("[s]"))));
    makeField(0, 4, QRect(countLeft + 4, top, std::max(56, unitLeft - countLeft - 8), 28));

    top += 40;
    // The blanks of this caption hold the hours and the minutes: they are widened so that a
    // two-digit field fits between the colons.
    const QString waitCaption = QStringLiteral("Čas čekání          :      :");
    QLabel* wait =
        MakeLabel(this, QStringLiteral("Label1_1"), waitCaption, QRect(RightLeft, top, 290, 28));
    QFont waitFont = captionFont;
    // Extra word spacing widens each blank run of the caption; the colon positions are measured
    // with this same font.
    waitFont.setWordSpacing(4);
    wait->setFont(waitFont);
    const QFontMetrics waitMetrics(waitFont);
    // These are the x positions of the first and last colon of the widened caption.
    const int firstColon =
        RightLeft + waitMetrics.horizontalAdvance(waitCaption.left(waitCaption.indexOf(u':')));
    const int secondColon =
        RightLeft + waitMetrics.horizontalAdvance(waitCaption.left(waitCaption.lastIndexOf(u':')));
    const int colonWidth = waitMetrics.horizontalAdvance(u':');
    const int partWidth = 34;
    // The hours field ends 3 px before the first colon, and the seconds field starts 3 px after
    // the second one. The minutes field is centred on the midpoint between the end of the first
    // colon and the start of the second.
    makeField(1, 2, QRect(firstColon - partWidth - 3, top, partWidth, 28));
    makeField(
        2, 2,
        QRect((firstColon + colonWidth + secondColon) / 2 - partWidth / 2, top, partWidth, 28));
    makeField(3, 2, QRect(secondColon + colonWidth + 3, top, partWidth, 28));

    top += 40;
    const QString stopCaption = QStringLiteral("STOP n [1/s]");
    MakeLabel(this, QStringLiteral("Label1_2"), stopCaption, QRect(RightLeft, top, 130, 28));
    makeField(4, 7, QRect(RightLeft + metrics.horizontalAdvance(stopCaption) + 10, top, 90, 28));

    top += 40;
    const QString nuclideCaption = QStringLiteral("Radionuklid ");
    MakeLabel(this, QStringLiteral("Label1_3"), nuclideCaption, QRect(RightLeft, top, 110, 28));
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setFont(Screen::UiFont(11));
    combo1_->setGeometry(RightLeft + metrics.horizontalAdvance(nuclideCaption) + 10, top, 150, 28);
    // activated fires only on a user's choice, so refilling the list in SetNuclideList does not
    // select a nuclide on the service screen.
    connect(combo1_, &QComboBox::activated, this,
            [this](int index) { screen_.NuclideChosen(index); });

    top += 42;
    for (int i = 0; i < 3; ++i) {
        labels_[size_t(i)] = MakeLabel(this, QStringLiteral("Label2_%1").arg(i), QString(),
                                       QRect(RightLeft, top + i * 26, 290, 24), 11, true);
    }
    // Starting texts of the first two status labels; the third starts empty.
    labels_[0]->setText(QStringLiteral("Čas : 0,0 / 0,0"));
    labels_[1]->setText(QStringLiteral("N[Imp] = 0 / 0"));

    top += 3 * 26 + 10;
    const int buttonWidth = 140;
    const int buttonHeight = 54;
    // k is the slot on screen, with k%2 the column and k/2 the row, and index is the button id
    // taken from ButtonOrder. For example, k = 2 places button 5 at the left of the second row.
    for (int k = 0; k < 8; ++k) {
        const int index = ButtonOrder[k];
        const QString name = QString::fromUtf8(ButtonNames[index]);
        QString caption = name;
        // Every blank becomes a line break; the clear button gets a two-line caption instead of
        // the four lines this would produce.
        caption.replace(u' ', u'\n');
        if (index == RepeatScreen::ClearButton)
            caption = QStringLiteral("Vymazání dat\nz tabulky");
        QPushButton* b =
            Buttons::Make(this, QStringLiteral("jcbutton1_%1").arg(index), caption,
                          QRect(RightLeft + (k % 2) * (buttonWidth + 10),
                                top + (k / 2) * (buttonHeight + 8), buttonWidth, buttonHeight),
                          name);
        // Each button passes its own id, not its slot, to Clicked.
        connect(b, &QPushButton::clicked, this, [this, index] { screen_.Clicked(index); });
        buttons_[size_t(index)] = b;
    }
}

QString RepeatDialog::FieldText(int index) const {
    // An index outside 0..4 reads as empty text, and the setters ignore it.
    return index >= 0 && index < 5 ? fields_[size_t(index)]->text() : QString();
}

void RepeatDialog::SetFieldText(int index, const QString& text) {
    if (index >= 0 && index < 5)
        fields_[size_t(index)]->setText(text);
}

void RepeatDialog::FocusField(int index) {
    if (index >= 0 && index < 5)
        fields_[size_t(index)]->setFocus(Qt::OtherFocusReason);
}

void RepeatDialog::SetNuclideList(const QStringList& names, int current) {
    combo1_->clear();
    combo1_->addItems(names);
    // For an empty list, index -1 leaves nothing selected.
    combo1_->setCurrentIndex(names.isEmpty() ? -1 : current);
}

QString RepeatDialog::NuclideText() const {
    return combo1_->currentText();
}

void RepeatDialog::SetButtonEnabled(int index, bool enabled) {
    if (index >= 0 && index < 8)
        buttons_[size_t(index)]->setEnabled(enabled);
}

void RepeatDialog::SetStatusLabel(int index, const QString& text) {
    if (index >= 0 && index < 3)
        labels_[size_t(index)]->setText(text);
}

void RepeatDialog::ScrollTableTo(int topRow) {
    // topRow is 1-based, and values below 1 scroll to the first row.
    grid_->scrollTo(screen_.table().index(std::max(topRow - 1, 0), 0),
                    QAbstractItemView::PositionAtTop);
}

void RepeatDialog::SetCurrentCell(int row, int column) {
    // The row is 1-based like RepeatTable's accessors, so model row row-1 is meant.
    grid_->setCurrentIndex(screen_.table().index(row - 1, column));
}

void RepeatDialog::CloseScreen() {
    closedForGood_ = true;
    // closing_ is set only for the duration of done(), the one window in which reject and
    // closeEvent let the close happen.
    closing_ = true;
    done(QDialog::Accepted);
    closing_ = false;
}

void RepeatDialog::HideScreen() {
    closing_ = true;
    done(QDialog::Accepted);
    closing_ = false;
}

void RepeatDialog::reject() {
    // Escape reaches reject and is ignored unless a close is under way.
    if (closing_)
        QDialog::reject();
}

void RepeatDialog::closeEvent(QCloseEvent* event) {
    // A window close request made outside CloseScreen or HideScreen is refused.
    if (closing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Returns -1 for any watched object that is not one of the five fields.
int RepeatDialog::FieldIndexOf(QObject* object) const {
    for (int i = 0; i < 5; ++i)
        if (fields_[size_t(i)] == object)
            return i;
    return -1;
}

bool RepeatDialog::eventFilter(QObject* watched, QEvent* event) {
    const int index = FieldIndexOf(watched);
    if (index < 0)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        QLineEdit* field = fields_[size_t(index)];
        // Entering a field selects its whole text (after the click has placed the caret).
        QTimer::singleShot(0, field, [field] { field->selectAll(); });
        // Returning false lets the line edit handle focus as usual.
        return false;
    }
    case QEvent::MouseButtonDblClick:
        screen_.FieldDoubleClicked(index);
        // The double-click is consumed, so the line edit does not also select a word.
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}
