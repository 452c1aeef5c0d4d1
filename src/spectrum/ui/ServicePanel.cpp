/*
 * Builds the service panel's controls into the main window's Graf_P frame and ties them to
 * ServiceScreen. The constructor builds the fields, buttons and plot, then registers a handler for
 * each command the panel owns, and each handler calls into screen_. User input flows into screen_
 * through the event filter and the signal lambdas. screen_ drives the display back through the
 * ServiceView overrides: drawing, field texts, the editing layout and the hardware dialog. The
 * switches toggle values in the shared AppState plot settings before asking for a redraw. The
 * cursor line and read-out follow the pointer over graf1.
 */
#include "spectrum/ui/ServicePanel.h"

#include "core/AppState.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "instrument/ui/HardwareDialog.h"
#include "spectrum/PlotMath.h"
#include "spectrum/ui/OpenFormatsButton.h"
#include "spectrum/ui/PlotView.h"
#include "ui/Screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Panel geometry in pixels. The upper part (fields, buttons, switches) stays visible above the
// on-screen keyboard while a field is edited.
constexpr int UpperPartHeight = 226;
constexpr int FieldTop = 8;
constexpr int FieldPitch = 36;
constexpr int FieldHeight = 26;
constexpr int CaptionLeft = 8;
// graf1's place in the panel. Its size also sizes plot_'s image in the constructor, and the axis
// labels are placed around it.
constexpr QRect PlotRect(66, 236, 628, 232);
const QColor CursorColour(255, 128, 0);

// Ties a caption to its index in fields_ (1..5). The list order sets the rows: field 5 sits at
// FieldTop = 8 and field 1 at 8 + 4 * 36 = 152.
struct FieldCaption {
    int field;
    const char* caption;
};
// From top to bottom.
constexpr FieldCaption FieldCaptions[] = {
    {5, "Čas měření :                               [s]"},
    {4, "Levá hranice píku :                     [kanál]"},
    {3, "Střed píku :                                 [kanál]"},
    {2, "Pravá hranice píku :                    [kanál]"},
    {1, "HV :                                              [V]"},
};

// Maps a key press to the code that ServiceScreen::ServiceFieldKeyPress takes. Named editing keys
// become ServiceScreen constants, and a key that types exactly one UTF-16 unit becomes that unit.
// Anything else (arrows, function keys, longer text) gives -1, which the filter swallows without
// forwarding.
int KeyCode(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Backspace:
        return ServiceScreen::KeyBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return ServiceScreen::KeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ServiceScreen::KeyEnter;
    case Qt::Key_Escape:
        return ServiceScreen::KeyEscape;
    default:
        return key->text().size() == 1 ? key->text().at(0).unicode() : -1;
    }
}

// Creates a label owned by parent in the UI font at size 10; callers that need another size set
// the font afterwards.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setFont(Screen::UiFont(10));
    label->setAlignment(align);
    return label;
}

} // namespace

// screen_ receives this panel as its ServiceView before any widget exists; Build creates the
// widgets straight after, before any command can run.
ServicePanel::ServicePanel(MainScreen& window, Services& services, McaLink& link)
    : window_(window), services_(services), link_(link),
      plot_(SpectrumPlot::Kind::Service, PlotRect.size()), screen_(services, link, *this) {
    Build();
    window_.setCommand(Command::ServiceMca, [this] { screen_.Open(); });
    // A refused start and a stop without a count lock their buttons on purpose: the dispatcher
    // must not unlock them again.
    auto keepLocks = [this](Command command) {
        if (!window_.commandButton(command)->isEnabled())
            window_.SkipCommonEnding();
    };
    window_.setCommand(Command::ControlStart, [this, keepLocks] {
        screen_.Start();
        keepLocks(Command::ControlStart);
    });
    window_.setCommand(Command::ControlStop, [this, keepLocks] {
        screen_.Stop();
        // A calibration keeps the tool bar locked until its outcome is shown, also after an
        // unanswered "Stop".
        if (screen_.calibration().Running())
            window_.SkipCommonEnding();
        else
            keepLocks(Command::ControlStop);
    });
    // Both export variants run through the one SpectrumExport command. pressed() is true only
    // inside the second button's click, so the plain button or any other route gets
    // ExportSpectrum.
    window_.setCommand(Command::SpectrumExport, [this] {
        if (openFormats_ && openFormats_->pressed())
            screen_.ExportSpectrumOpenFormats();
        else
            screen_.ExportSpectrum();
    });
    window_.setCommand(Command::InfoHw, [this] {
        // Not a second time while its exchanges run; the dispatcher enables it again.
        window_.commandButton(Command::InfoHw)->setEnabled(false);
        screen_.InfoHw();
    });
    window_.setCommand(Command::Calibration, [this] { screen_.Calibrate(); });
}

// The dialog's parent is the window's widget, not this object, so it is deleted here. The QPointer
// is null once Qt has destroyed the dialog, so the delete is skipped in that case.
ServicePanel::~ServicePanel() {
    if (hardwareDialog_)
        delete hardwareDialog_.data();
}

void ServicePanel::Build() {
    panel_ = window_.panel(MainScreen::Panel::Graf_P);
    // This is read before any editing layout shrinks the panel, so SetEditingLayout can restore it
    // later.
    fullHeight_ = panel_->height();
    panel_->installEventFilter(this);
    BuildFields();
    BuildButtons();
    BuildPlot();
}

// Uses the same font to measure every caption and to draw the captions themselves.
void ServicePanel::BuildFields() {
    // The captions keep their blanks; each field covers the blank run so that the unit stays
    // visible to its right.
    const QFont font = Screen::UiFont(10);
    const QFontMetrics metrics(font);
    int fieldLeft = 0;
    int unitLeft = 10000;
    // fieldLeft becomes the widest "caption through the colon and one blank" over all rows.
    // unitLeft becomes the leftmost start of a unit. All fields then share one left edge and one
    // width.
    for (const auto& c : FieldCaptions) {
        const QString text = QString::fromUtf8(c.caption);
        const int colon = text.indexOf(u':');
        // The last blank plus one is where the unit starts, e.g. "[s]" in the first caption.
        const int unit = text.lastIndexOf(u' ') + 1;
        fieldLeft = std::max(fieldLeft, metrics.horizontalAdvance(text.left(colon + 2)));
        unitLeft = std::min(unitLeft, metrics.horizontalAdvance(text.left(unit)));
    }
    // Leaves a six-pixel gap before the units, but keeps at least 60 pixels even if the measured
    // space is smaller.
    const int fieldWidth = std::max(60, unitLeft - fieldLeft - 6);
    int top = FieldTop;
    for (const auto& c : FieldCaptions) {
        auto* caption =
            MakeLabel(panel_, QStringLiteral("Label3_%1").arg(c.field),
                      QString::fromUtf8(c.caption), QRect(CaptionLeft, top, 360, FieldHeight));
        caption->setFont(font);
        auto* field = new QLineEdit(panel_);
        field->setObjectName(QStringLiteral("Text1s_%1").arg(c.field));
        field->setGeometry(CaptionLeft + fieldLeft, top, fieldWidth, FieldHeight);
        field->setFont(Screen::UiFont(11, true));
        // Read-only, so typing reaches the text only through the filter's KeyPress path into
        // ServiceScreen, which writes back with SetFieldText.
        field->setReadOnly(true);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setContextMenuPolicy(Qt::NoContextMenu);
        Screen::SetBackground(field, Qt::white);
        Screen::SetTextColour(field, Qt::black);
        field->installEventFilter(this);
        // Keeps the field above the caption labels, whose 360-pixel width runs under it.
        field->raise();
        // Indexed by field number, so fields_[0] stays null; every accessor checks the range 1..5.
        fields_[size_t(c.field)] = field;
        top += FieldPitch;
    }

    auto* nuclide = MakeLabel(panel_, QStringLiteral("Label5"), QStringLiteral("Nuklid :"),
                              QRect(CaptionLeft, 190, 70, FieldHeight));
    (void)nuclide;
    combo2_ = new QComboBox(panel_);
    combo2_->setObjectName(QStringLiteral("Combo2"));
    combo2_->setGeometry(80, 190, 150, FieldHeight);
    combo2_->setFont(Screen::UiFont(10));
    // activated reports user choices even of the current entry; currentIndexChanged reports
    // changes made in code. Both pass the index to NuclideChosen.
    connect(combo2_, &QComboBox::activated, this,
            [this] { screen_.NuclideChosen(combo2_->currentIndex()); });
    connect(combo2_, &QComboBox::currentIndexChanged, this,
            [this] { screen_.NuclideChosen(combo2_->currentIndex()); });

    check1_ = new QCheckBox(QStringLiteral("LIN"), panel_);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setGeometry(250, 190, 70, FieldHeight);
    check1_->setFont(Screen::UiFont(10, true));
    connect(check1_, &QCheckBox::clicked, this, [this] {
        auto& plot = services_.state.plot;
        // Any value other than 0 becomes 0, so this switch keeps LogScale at 0 or 1; the caption
        // follows the new value.
        plot.LogScale = plot.LogScale == 0 ? 1 : 0;
        check1_->setText(plot.LogScale == 1 ? QStringLiteral("LOG") : QStringLiteral("LIN"));
        screen_.DrawServicePlot();
    });

    check2_ = new QCheckBox(QStringLiteral("Kan"), panel_);
    check2_->setObjectName(QStringLiteral("Check2"));
    check2_->setGeometry(325, 190, 70, FieldHeight);
    check2_->setFont(Screen::UiFont(10, true));
    connect(check2_, &QCheckBox::clicked, this, [this] {
        auto& plot = services_.state.plot;
        // Same toggle for the axis: 1 shows "Eng", 0 shows "Kan", and the plot is redrawn with it.
        plot.EnergyAxis = plot.EnergyAxis == 0 ? 1 : 0;
        check2_->setText(plot.EnergyAxis == 1 ? QStringLiteral("Eng") : QStringLiteral("Kan"));
        screen_.DrawServicePlot();
    });
}

void ServicePanel::BuildButtons() {
    struct ButtonLayout {
        Command command;
        const char* caption;
        const char* toolTip;
        int column;
        int row;
    };
    const ButtonLayout buttons[] = {
        {Command::ControlStart, "Start", "Start kontrolního měření", 0, 0},
        {Command::ControlStop, "Stop", "Start kontrolního měření", 1, 0},
        {Command::InfoHw, "Info HW", "Informace o nastavení MCA", 2, 0},
        {Command::Calibration, "Kalibrace", "Automatická kalibrace pomocí zářiče", 0, 1},
        {Command::SpectrumExport, "Spektrum", "Přečtení spektra z MCA a uložení do souboru", 1, 1},
        {Command::RepeatedMeasurement, "Opak.měř.", "Automatická kalibrace pomocí zářiče", 2, 1},
    };
    // Three columns and two rows at x = 400 + column * 100 and y = 8 + row * 48, each 94 by 42.
    // For example, Calibration (column 0, row 1) lands at (400, 56). addCommandButton registers
    // each button, so commandButton() can find it later.
    for (const ButtonLayout& s : buttons) {
        QPushButton* button = window_.addCommandButton(
            s.command, panel_, QString::fromUtf8(s.caption), QString::fromUtf8(s.toolTip),
            QRect(400 + s.column * 100, 8 + s.row * 48, 94, 42));
        // Stop starts disabled; only a later call such as SetCommandEnabled turns it on.
        if (s.command == Command::ControlStop)
            button->setEnabled(false);
    }
    // "Spektrum N42/SPE" below the counts: "Spektrum" in the open formats.
    openFormats_ = new OpenFormatsButton(
        window_.commandButton(Command::SpectrumExport), panel_, QStringLiteral("cmdSpektrumN42"),
        QStringLiteral("Spektrum N42/SPE"),
        QStringLiteral("Přečtení spektra z MCA a uložení ve formátech N42 a SPE"),
        QRect(500, 180, 194, 42));
    timeLabel_ = MakeLabel(panel_, QStringLiteral("Label2_24"), QStringLiteral("Čas[s] = 0/0"),
                           QRect(400, 112, 295, 24));
    countsLabel_ = MakeLabel(panel_, QStringLiteral("Label2_22"), QStringLiteral("N [Imp] = 0/0"),
                             QRect(400, 140, 295, 24));
    timeLabel_->setFont(Screen::UiFont(11, true));
    countsLabel_->setFont(Screen::UiFont(11, true));
}

void ServicePanel::BuildPlot() {
    // graf1 paints plot_'s image, and its resizes resize that image.
    graf1_ = new PlotView(plot_, QStringLiteral("graf1"), panel_);
    graf1_->setGeometry(PlotRect);
    graf1_->onPointerMove = [this](double x) { PointerMoved(x); };

    // A 2-pixel child of graf1 drawn over the image. It is transparent to the mouse so graf1 still
    // gets the moves that place it, and it stays hidden until the first MoveCursorLine.
    kurzor_ = new QFrame(graf1_);
    kurzor_->setObjectName(QStringLiteral("KURZOR"));
    Screen::SetBackground(kurzor_, CursorColour);
    kurzor_->setAttribute(Qt::WA_TransparentForMouseEvents);
    kurzor_->hide();

    label7_ = new QLabel(graf1_);
    label7_->setObjectName(QStringLiteral("Label7"));
    // Stands in the plot's top right corner, 4 pixels in from its right edge.
    label7_->setGeometry(PlotRect.width() - 214, 3, 210, 18);
    label7_->setFont(Screen::UiFont(9, true));
    label7_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label7_->setAttribute(Qt::WA_TransparentForMouseEvents);
    Screen::SetTextColour(label7_, Qt::black);

    // Each label is centred under its grid line, except the two at the ends: they stand inside
    // the plot's width, so that the last one ("1024", "1023,4") is not cut at the panel's edge.
    const auto designX = PlotMath::ServiceXLabels(0, 0);
    const size_t last = popisX_.size() - 1;
    for (size_t k = 0; k <= last; ++k) {
        // Six intervals across the plot. With a width of 628, k = 3 gives 66 + 3 * 627 / 6 = 66 +
        // 313 = 379.
        const int centre = PlotRect.left() + int(k) * (PlotRect.width() - 1) / 6;
        QRect rect(centre - 30, PlotRect.bottom() + 3, 60, 18);
        Qt::Alignment alignment = Qt::AlignCenter;
        if (k == 0) {
            rect.moveLeft(PlotRect.left());
            alignment = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (k == last) {
            rect.moveRight(PlotRect.right());
            alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        popisX_[k] =
            MakeLabel(panel_, QStringLiteral("PopisX_%1").arg(k), designX[k], rect, alignment);
        popisX_[k]->setFont(Screen::UiFont(8));
    }
    for (size_t k = 0; k < labelY1_.size(); ++k) {
        // PlotRect.bottom() is 236 + 232 - 1 = 467. k = 4 gives 467 - 4 * 231 / 4 = 236, the
        // plot's top. Each label is right-aligned in the 62 pixels left of the plot.
        const int y = PlotRect.bottom() - int(k) * (PlotRect.height() - 1) / 4;
        labelY1_[k] =
            MakeLabel(panel_, QStringLiteral("LabelY1_%1").arg(k), QString(),
                      QRect(0, y - 9, PlotRect.left() - 4, 18), Qt::AlignRight | Qt::AlignVCenter);
        labelY1_[k]->setFont(Screen::UiFont(8));
    }
}

// Signals are blocked so that clearing and adding do not reach NuclideChosen. The first addItem
// already makes index 0 current, so setCurrentIndex(0) emits nothing, and the explicit call is the
// single one. An empty list selects nothing and makes no call.
void ServicePanel::FillNuclideList() {
    combo2_->blockSignals(true);
    combo2_->clear();
    for (const NuclideRecord& n : services_.state.shell.Nuclides)
        combo2_->addItem(n.Name);
    combo2_->blockSignals(false);
    if (combo2_->count() > 0) {
        combo2_->setCurrentIndex(0);
        screen_.NuclideChosen(0);
    }
}

int ServicePanel::NuclideCount() const {
    return combo2_->count();
}

// Positions outside the list are ignored. Blocking signals leaves the explicit call as the only
// NuclideChosen.
void ServicePanel::SelectNuclide(int position) {
    if (position < 0 || position >= combo2_->count())
        return;
    combo2_->blockSignals(true);
    combo2_->setCurrentIndex(position);
    combo2_->blockSignals(false);
    screen_.NuclideChosen(position);
}

// The caller computes the frame; the label texts come from AppState. The x labels depend on
// EnergyAxis and PeakCentre. The y labels depend on PlotMax, read after plot_.Draw has received
// state.plot.
void ServicePanel::DrawServicePlot(const PlotMath::PlotFrame& frame) {
    AppState& state = services_.state;
    plot_.Draw(state.plot, state.instrument.ShownSpectrum, frame, state.plot.LogScale);
    graf1_->update();

    const auto x = PlotMath::ServiceXLabels(state.plot.EnergyAxis, state.mca.PeakCentre);
    for (size_t k = 0; k < popisX_.size(); ++k)
        popisX_[k]->setText(x[k]);
    const auto y = PlotMath::YLabels(state.plot.PlotMax);
    for (size_t k = 0; k < labelY1_.size(); ++k)
        labelY1_[k]->setText(y[k]);

    // Each redraw puts the cursor line back at the stored CursorChannel and refreshes the read-out
    // for it.
    MoveCursorLine();
    label7_->setText(
        PlotMath::CursorReadout(state.instrument.ShownSpectrum, state.plot.CursorChannel, 0, 0));
}

// Converts a channel to a pixel. With 1024 channels and graf1 628 pixels wide, channel 512 gives x
// = 314, so the 2-pixel line covers columns 313 and 314 at full height. label7_ is raised so the
// line never covers the read-out.
void ServicePanel::MoveCursorLine() {
    const int x =
        int(services_.state.plot.CursorChannel * double(graf1_->width()) / PlotMath::Channels);
    kurzor_->setGeometry(x - 1, 0, 2, graf1_->height());
    kurzor_->show();
    label7_->raise();
}

// Rounds half to even, so 512.5 becomes 512. The stored channel is clamped to -1..Channels + 1,
// and the cursor line always follows it. The read-out changes only for channels 1..Channels - 1;
// at the edges the previous text stays.
void ServicePanel::PointerMoved(double x) {
    AppState& state = services_.state;
    const int channel = NumberText::RoundHalfEven(x);
    state.plot.CursorChannel = int16_t(std::clamp(channel, -1, PlotMath::Channels + 1));
    MoveCursorLine();
    if (channel <= 0 || channel >= PlotMath::Channels)
        return;
    label7_->setText(PlotMath::CursorReadout(state.instrument.ShownSpectrum, channel,
                                             state.plot.EnergyAxis, state.mca.PeakCentre));
}

void ServicePanel::ShowCountLabels(const QString& timeText, const QString& countsText) {
    timeLabel_->setText(timeText);
    countsLabel_->setText(countsText);
}

// Commands with no button are ignored.
void ServicePanel::SetCommandEnabled(Command command, bool enabled) {
    if (QPushButton* button = window_.commandButton(command))
        button->setEnabled(enabled);
}

// Hiding the other two panels first means only this panel is visible.
void ServicePanel::ShowPanel() {
    window_.panel(MainScreen::Panel::Hlavni)->hide();
    window_.panel(MainScreen::Panel::Mer_P)->hide();
    panel_->show();
}

// Outside 1..5 it returns an empty string.
QString ServicePanel::FieldText(int field) const {
    return field >= 1 && field <= 5 ? fields_[size_t(field)]->text() : QString();
}

void ServicePanel::SetFieldText(int field, const QString& text) {
    if (field >= 1 && field <= 5)
        fields_[size_t(field)]->setText(text);
}

// Calls setFocus only when the field lacks focus, so FocusIn, and with it FieldFocused, does not
// fire again. end(false) moves the caret after the text without selecting.
void ServicePanel::FocusField(int field) {
    if (field < 1 || field > 5)
        return;
    QLineEdit* edit = fields_[size_t(field)];
    if (!edit->hasFocus())
        edit->setFocus(Qt::OtherFocusReason);
    edit->end(false);
}

// Editing shrinks the panel to 226 pixels, which cuts off the plot area starting at y = 236, and
// shows the on-screen keyboard klav. Only the edited field turns yellow. Leaving editing restores
// fullHeight_ and hides the keyboard.
void ServicePanel::SetEditingLayout(bool editing, int field) {
    panel_->resize(panel_->width(), editing ? UpperPartHeight : fullHeight_);
    for (int i = 1; i <= 5; ++i)
        Screen::SetBackground(fields_[size_t(i)],
                              editing && i == field ? QColor(255, 255, 0) : QColor(Qt::white));
    QFrame* keyboard = window_.panel(MainScreen::Panel::klav);
    keyboard->setVisible(editing);
    if (editing)
        keyboard->raise();
}

void ServicePanel::SetToolbarEnabled(int flag) {
    window_.SetToolbarEnabled(flag);
}

void ServicePanel::SetToolbarPanelEnabled(bool enabled) {
    window_.toolbar()->setEnabled(enabled);
}

// A dialog that is already open is asked to close, and the new one takes its place in
// hardwareDialog_. The hooks let the dialog set the MCA switch caption and the HV text (field 1).
// They also show Image2_0 and hide Image2_1 when it connects.
void ServicePanel::OpenHardwareLog() {
    if (hardwareDialog_)
        hardwareDialog_->RequestClose();
    HardwareDialog::MainWindowHooks hooks;
    hooks.setMcaSwitchCaption = [this](const QString& caption) {
        window_.mcaSwitch()->setText(caption);
    };
    hooks.setHighVoltageField = [this](const QString& text) { SetFieldText(1, text); };
    hooks.showConnected = [this] {
        for (int i = 0; i < 2; ++i)
            if (auto* image =
                    window_.widget()->findChild<QLabel*>(QStringLiteral("Image2_%1").arg(i)))
                image->setVisible(i == 0);
    };
    // Parented to the window's widget, with the audit taken from screen_ before it opens.
    hardwareDialog_ = new HardwareDialog(services_, link_, std::move(hooks), window_.widget());
    hardwareDialog_->settings().setAudit(screen_.audit());
    hardwareDialog_->Open();
}

// Without an open dialog the text is dropped.
void ServicePanel::AppendHardwareLog(const QString& text) {
    if (hardwareDialog_)
        hardwareDialog_->settings().AppendLog(text);
}

// Returns 0 when object is not one of the five fields, which tells eventFilter to pass the event
// on.
int ServicePanel::FieldIndexOf(QObject* object) const {
    for (int i = 1; i <= 5; ++i)
        if (fields_[size_t(i)] == object)
            return i;
    return 0;
}

bool ServicePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_) {
        // Hidden by a command, not by the window going away.
        if (event->type() == QEvent::Hide && panel_->isHidden() && window_.widget()->isVisible())
            screen_.PanelLeft();
        // The panel's own events are never consumed.
        return false;
    }
    const int field = FieldIndexOf(watched);
    if (field == 0)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        screen_.FieldFocused(field);
        // Not consumed, so the line edit still takes focus normally.
        return false;
    case QEvent::MouseButtonDblClick:
        screen_.FieldDoubleClicked(field);
        // Consumed, so the field itself does not select a word.
        return true;
    case QEvent::KeyPress: {
        const int code = KeyCode(static_cast<QKeyEvent*>(event));
        if (code >= 0)
            screen_.ServiceFieldKeyPress(field, code);
        // Every key press is consumed, even an unmapped one with code -1, so the field never
        // handles keys itself.
        return true;
    }
    case QEvent::ShortcutOverride:
        event->accept(); // the field takes Esc and Enter itself
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
