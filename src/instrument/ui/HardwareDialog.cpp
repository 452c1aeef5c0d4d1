/*
 * Builds and runs the hardware settings window. Fixed pixel geometry puts the log on the left and,
 * in the right column, the MCA choice, four sliders, the input options and the command buttons;
 * each control's signal is passed to HardwareSettings through Run. HardwareSettings answers
 * through the view methods at the end of the file, which set widgets or call the main window
 * hooks. Run counts the actions in progress, so a close requested from inside an action destroys
 * the window only after the outermost action returns. The loading_ flag stops slider positions set
 * by the settings from coming back as user moves.
 */
#include "instrument/ui/HardwareDialog.h"

#include "ui/Buttons.h"
#include "ui/Screen.h"
#include "ui/TouchScroll.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace {

// Pixel layout of the fixed-size window; the right column spans 360 to 712, which leaves 8 pixels
// to the 720 edge.
constexpr int Width = 720;
constexpr int Height = 560;
constexpr int TitleHeight = 32;
constexpr int ColumnLeft = 360;
constexpr int ColumnWidth = 352;
constexpr int HalfWidth = 172;
// A right half starts at 360 + 352 - 172 = 540, so two 172-wide halves at 360 and 540 leave an
// 8-pixel gap between them and end flush at 712.
constexpr int RightHalfLeft = ColumnLeft + ColumnWidth - HalfWidth;

struct SliderLayout {
    const char* caption;
    const char* captionName;
    const char* valueName;
};
// HScroll1..4, from top to bottom.
constexpr SliderLayout Sliders[] = {
    {"MIN proud VN [uA]", "Label1", "proud"},
    {"Zesílení", "Label2", "Label3"},
    {"LLD", "Label4", "Label5"},
    {"VN", "Label7", "Label8"},
};

// index selects the slot in command1_ and the argument of ButtonClicked; row counts down from the
// first button row in 52-pixel steps; right picks the right half.
struct ButtonLayout {
    int index;
    const char* caption;
    int row;
    bool right;
};
// Each index 0..5 appears once, so every slot of command1_ is filled; index 0 is the close button,
// which is made the default below.
constexpr ButtonLayout Commands[] = {
    {2, "DEMO OFF", 0, false}, {1, "DEMO ON", 0, true},      {5, "HW nastav", 1, false},
    {3, "HW info", 1, true},   {4, "Smazat TEXT", 2, false}, {0, "&Zavřít", 2, true},
};

QPushButton* MakeOption(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& rect) {
    QPushButton* button = Buttons::Make(parent, name, caption, rect);
    button->setCheckable(true);
    button->setFont(Screen::UiFont(11, true));
    // The selected option stands pressed in.
    Buttons::SetCheckedLook(button, Buttons::CheckedLook::Selected);
    return button;
}

} // namespace

// settings_ receives this dialog as its view before Build creates the widgets; the loading that
// fills them starts only with Open.
HardwareDialog::HardwareDialog(Services& services, McaLink& link, MainWindowHooks hooks,
                               QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)), settings_(services, link, *this) {
    setObjectName(QStringLiteral("Form_info"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    setFixedSize(Width, Height);
    Screen::SetBackground(this, Screen::LightGreen);
    setStyleSheet(QStringLiteral("QDialog#Form_info { border: 1px solid grey; }"));
    Build();
}

HardwareDialog::~HardwareDialog() = default;

void HardwareDialog::Build() {
    label6_ = new QLabel(QStringLiteral("Informace of MCA"), this);
    label6_->setObjectName(QStringLiteral("Label6"));
    label6_->setGeometry(0, 0, Width, TitleHeight);
    label6_->setAlignment(Qt::AlignCenter);
    label6_->setFont(Screen::UiFont(13.5, true));
    label6_->setAutoFillBackground(true);
    QPalette titlePalette = label6_->palette();
    titlePalette.setColor(QPalette::Window, Screen::TitleGreen);
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    label6_->setPalette(titlePalette);
    Screen::InstallTitleDrag(label6_);

    text1_ = new QPlainTextEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(8, TitleHeight + 8, ColumnLeft - 16, Height - TitleHeight - 16);
    text1_->setReadOnly(true);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text1_->setWordWrapMode(QTextOption::WrapAnywhere); // a reply is one long word
    text1_->setFont(Screen::UiFont(10));
    TouchScroll::Apply(text1_);
    QPalette logPalette = text1_->palette();
    logPalette.setColor(QPalette::Base, Qt::black);
    logPalette.setColor(QPalette::Text, Qt::white);
    text1_->setPalette(logPalette);

    // Rows of the right column: the MCA choice at 40, sliders every 66 pixels from 88, input
    // options at 352 and command rows at 400, 452 and 504, the last ending at 548, inside the
    // 560-pixel height.
    int top = TitleHeight + 8;
    for (int i = 0; i < 2; ++i) {
        option2_[size_t(i)] =
            MakeOption(this, QStringLiteral("Option2_%1").arg(i),
                       i == 0 ? QStringLiteral("MCA 1") : QStringLiteral("MCA2"),
                       QRect(i == 0 ? ColumnLeft : RightHalfLeft, top, HalfWidth, 40));
        connect(option2_[size_t(i)], &QPushButton::clicked, this,
                [this, i] { Run([this, i] { settings_.ChooseMca(i + 1); }); });
    }
    top += 48;

    // Slider s is stored at index s of sliders_ and values_, so index 0 stays empty and the slider
    // number can be used directly as the index.
    for (int s = 1; s <= 4; ++s) {
        const SliderLayout& layout = Sliders[s - 1];
        auto* caption = new QLabel(QString::fromUtf8(layout.caption), this);
        caption->setObjectName(QString::fromLatin1(layout.captionName));
        caption->setGeometry(ColumnLeft, top, 240, 24);
        caption->setFont(Screen::UiFont(11, true));
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(layout.valueName));
        value->setGeometry(ColumnLeft + 240, top, ColumnWidth - 240, 24);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFont(Screen::UiFont(11, true));
        values_[size_t(s)] = value;

        const HardwareSettings::SliderRange range = HardwareSettings::Range(s);
        auto* slider = new QScrollBar(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("HScroll%1").arg(s));
        // A finger reaches its arrows and its thumb.
        slider->setGeometry(ColumnLeft, top + 24, ColumnWidth, TouchScroll::BarWidth);
        slider->setRange(range.minimum, range.maximum);
        slider->setSingleStep(1);
        slider->setPageStep(10);
        // The start value is set before valueChanged is connected, so building the window sends
        // nothing to the settings.
        slider->setValue(range.minimum);
        TouchScroll::ApplyToBar(slider);
        connect(slider, &QScrollBar::valueChanged, this, [this, s](int position) {
            // Moves made by ShowSlider are skipped here, so a position set by the settings is not
            // reported back as a user move.
            if (!loading_)
                Run([this, s, position] { settings_.SliderMoved(s, position); });
        });
        sliders_[size_t(s)] = slider;
        top += 66;
    }

    for (int i = 0; i < 2; ++i) {
        option1_[size_t(i)] =
            MakeOption(this, QStringLiteral("Option1_%1").arg(i),
                       i == 0 ? QStringLiteral("100 kOhm") : QStringLiteral("50 Ohm"),
                       QRect(i == 0 ? ColumnLeft : RightHalfLeft, top, HalfWidth, 40));
        connect(option1_[size_t(i)], &QPushButton::clicked, this,
                [this, i] { Run([this, i] { settings_.InputOptionClicked(i); }); });
    }
    // setChecked does not emit clicked, so this initial 100 kOhm selection is not sent to the
    // settings.
    option1_[0]->setChecked(true);
    top += 48;

    for (const ButtonLayout& c : Commands) {
        QPushButton* button = Buttons::Make(
            this, QStringLiteral("Command1_%1").arg(c.index), QString::fromUtf8(c.caption),
            QRect(c.right ? RightHalfLeft : ColumnLeft, top + c.row * 52, HalfWidth, 44));
        button->setFont(Screen::UiFont(11, true));
        const int index = c.index;
        connect(button, &QPushButton::clicked, this,
                [this, index] { Run([this, index] { settings_.ButtonClicked(index); }); });
        command1_[size_t(c.index)] = button;
    }
    // Index 0 is the close button, so Enter activates it.
    command1_[0]->setDefault(true);
}

// Centres the window on its owner, or on the primary screen when it has no owner, then shows it
// and starts the settings' loading inside Run.
void HardwareDialog::Open() {
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    raise();
    Run([this] { settings_.Open(); });
}

// running_ counts nested actions: an action may request closing through CloseWindow and may start
// another Run, so deleteLater waits until the count is back at zero.
void HardwareDialog::Run(const std::function<void()>& action) {
    ++running_;
    action();
    --running_;
    if (running_ == 0 && closeRequested_)
        deleteLater();
}

// The window hides at once; if no action is running it is scheduled for deletion now, otherwise
// Run schedules it when the last action ends.
void HardwareDialog::RequestClose() {
    hide();
    closeRequested_ = true;
    if (running_ == 0)
        deleteLater();
}

void HardwareDialog::ShowLog(const QString& text) {
    // CR LF breaks the line; the CR that ends every frame and reply is not shown.
    QString shown = text;
    // Order matters: CR LF pairs become LF first, then any remaining lone CR is dropped; the view
    // then scrolls to the newest line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.remove(u'\r');
    text1_->setPlainText(shown);
    text1_->verticalScrollBar()->setValue(text1_->verticalScrollBar()->maximum());
}

void HardwareDialog::ShowMcaChoice(int mca) {
    // Any number other than 1 or 2 leaves both choices unchecked.
    option2_[0]->setChecked(mca == 1);
    option2_[1]->setChecked(mca == 2);
}

void HardwareDialog::ShowSlider(int slider, int position, const QString& valueText) {
    // Slider numbers outside 1..4 are ignored, matching the filled slots of sliders_.
    if (slider < 1 || slider > 4)
        return;
    // setValue emits valueChanged synchronously, so bracketing it with loading_ makes the lambda
    // connected in Build ignore this move.
    loading_ = true;
    sliders_[size_t(slider)]->setValue(position);
    loading_ = false;
    values_[size_t(slider)]->setText(valueText);
}

void HardwareDialog::ShowInputOption(int option) {
    // Only 0 or 1 checks a button; any other value clears both.
    option1_[0]->setChecked(option == 0);
    option1_[1]->setChecked(option == 1);
}

void HardwareDialog::SetButtonEnabled(int index, bool enabled) {
    // Indexes outside 0..5 are ignored.
    if (index >= 0 && index < int(command1_.size()))
        command1_[size_t(index)]->setEnabled(enabled);
}

void HardwareDialog::ShowMcaSwitchCaption(const QString& caption) {
    // A hook left empty makes the call do nothing.
    if (hooks_.setMcaSwitchCaption)
        hooks_.setMcaSwitchCaption(caption);
}

void HardwareDialog::ShowHighVoltageField(const QString& text) {
    if (hooks_.setHighVoltageField)
        hooks_.setHighVoltageField(text);
}

void HardwareDialog::ShowConnected() {
    if (hooks_.showConnected)
        hooks_.showConnected();
}
