/*
 * Builds two fixed-size, frameless, topmost dialogs that delete themselves on close: the reusable
 * prompt and the notice that the user lacks rights. Both get their frame and draggable title strip
 * from SetUpBorderless and MakeTitle. The prompt's constructor builds its widgets and then calls
 * ApplyDesignState. Apply calls it again before laying a request over it, so each request starts
 * from the same state. A button click goes to answer, which emits answered and sets closing_
 * before it ends the dialog; closeEvent refuses any close that did not first set closing_.
 */
#include "shell/ui/PromptDialog.h"

#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

using Screen::Twips;
using Screen::TwipsRect;

namespace {
// All sizes and positions are in twips and pass through Twips or TwipsRect before they reach Qt
// geometry.
constexpr int kWidth = 7095;
constexpr int kHeight = 3735;
constexpr int kTitleHeight = 420;
// Buttons span 2880 to 3480 twips, leaving 255 twips of light green below them in the 3735-high
// dialog.
constexpr int kButtonTop = 2880;
constexpr int kButtonHeight = 600;

void SetUpBorderless(QDialog* dialog, const QString& name) {
    dialog->setObjectName(name);
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    dialog->setFixedSize(Twips(kWidth), Twips(kHeight));
    Screen::MakeTopmostAndTranslucent(dialog);
    // Closing deletes the dialog, so a caller keeping a pointer to it must be able to see it
    // vanish.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
}

QLabel* MakeTitle(QDialog* dialog) {
    auto* label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("Label6"));
    label->setGeometry(0, 0, Twips(kWidth), Twips(kTitleHeight));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Screen::UiFont(13.5, true));
    label->setAutoFillBackground(true);
    Screen::InstallTitleDrag(label);
    return label;
}
} // namespace

PromptDialog::PromptDialog(QWidget* parent) : QDialog(parent) {
    SetUpBorderless(this, QStringLiteral("Form7"));
    setStyleSheet(QStringLiteral("QDialog#Form7 { border: 1px solid grey; }"));
    label6_ = MakeTitle(this);
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    // Centred horizontally: (7095 - 6375) / 2 = 360 twips from the left, and 240 twips below the
    // 420-twip title strip.
    label1_->setGeometry(TwipsRect((kWidth - 6375) / 2, kTitleHeight + 240, 6375, 1935));
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setWordWrap(true);
    label1_->setFont(Screen::UiFont(12));
    tla1_ = Buttons::Make(this, QStringLiteral("tla1"), QStringLiteral("?"),
                          TwipsRect(480, kButtonTop, 2655, kButtonHeight));
    tla2_ = Buttons::Make(this, QStringLiteral("tla2"), QStringLiteral("?"),
                          TwipsRect(4080, kButtonTop, 2535, kButtonHeight));
    tla1_->setFont(Screen::UiFont(12, true));
    tla2_->setFont(Screen::UiFont(12, true));
    // Button 1 always answers 1 and button 2 answers 2; these values become exec()'s result for a
    // modal prompt.
    connect(tla1_, &QPushButton::clicked, this, [this] { answer(1); });
    connect(tla2_, &QPushButton::clicked, this, [this] { answer(2); });
    ApplyDesignState();
}

// Resets everything Apply can change: texts, the background, button 1's position and button 2's
// visibility. A reused dialog therefore carries nothing over from an earlier request.
void PromptDialog::ApplyDesignState() {
    Screen::SetBackground(this, Screen::LightGreen);
    QPalette titlePalette = label6_->palette();
    titlePalette.setColor(QPalette::Window, Screen::TitleGreen);
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    label6_->setPalette(titlePalette);
    label6_->setText(QStringLiteral("?"));
    label1_->setText(QString());
    tla1_->setText(QStringLiteral("?"));
    tla2_->setText(QStringLiteral("?"));
    // Needed because Apply moves tla1_ when button 2 is hidden.
    tla1_->setGeometry(TwipsRect(480, kButtonTop, 2655, kButtonHeight));
    tla2_->setGeometry(TwipsRect(4080, kButtonTop, 2535, kButtonHeight));
    tla1_->setVisible(true);
    tla2_->setVisible(true);
}

void PromptDialog::Apply(const PromptRequest& promptRequest) {
    // Starts from the design state, so fields that the request leaves unset show their defaults
    // and not the last request's values.
    ApplyDesignState();
    label6_->setText(promptRequest.title);
    QString text = promptRequest.text;
    // CRLF is replaced first so it yields one line break, not two; only then are the remaining
    // lone CRs converted.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n'); // a lone CR breaks the line too
    label1_->setText(text);
    tla1_->setText(promptRequest.button1);
    tla2_->setText(promptRequest.button2);
    tla2_->setVisible(promptRequest.button2Visible);
    // With button 2 hidden, button 1 goes to the request's left edge, or is centred when
    // button1LeftTwips is negative. In twips the centred left is roughly 7095/2 - 2655/2 = 3547 -
    // 1327 = 2220.
    if (!promptRequest.button2Visible) {
        QRect g = tla1_->geometry();
        const int left = promptRequest.button1LeftTwips >= 0 ? Twips(promptRequest.button1LeftTwips)
                                                             : width() / 2 - g.width() / 2;
        g.moveLeft(left);
        tla1_->setGeometry(g);
    }
    // An invalid colour keeps the light green set by ApplyDesignState.
    if (promptRequest.background.isValid())
        Screen::SetBackground(this, promptRequest.background);
}

// The answer is emitted while the dialog still exists. closing_ is set before done or close so
// that closeEvent lets this close through.
void PromptDialog::answer(uint8_t value) {
    emit answered(value);
    closing_ = true;
    if (isModal())
        done(value);
    else
        close();
}

// Same close path as an answer, but nothing is emitted and a modal exec() returns 0.
void PromptDialog::Dismiss() {
    closing_ = true;
    if (isModal())
        done(0);
    else
        close();
}

// Only a close that answer or Dismiss has armed gets through. The flag is cleared again, so a
// later close from the window system is refused once more.
void PromptDialog::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        event->ignore();
        return;
    }
    closing_ = false;
    event->accept();
}

// No answer signal: Ok accepts, and QDialog's own reject is kept, so Esc closes this notice too.
NoRightsDialog::NoRightsDialog(QWidget* parent) : QDialog(parent) {
    SetUpBorderless(this, QStringLiteral("Form12"));
    Screen::SetBackground(this, Screen::LightRed);
    setStyleSheet(QStringLiteral("QDialog#Form12 { border: 4px solid grey; }"));
    QLabel* title = MakeTitle(this);
    title->setText(QStringLiteral("Pozor"));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::Window, Screen::Yellow);
    titlePalette.setColor(QPalette::WindowText, Qt::black);
    title->setPalette(titlePalette);
    auto* message = new QLabel(QStringLiteral("Na vybranou funkci nemáte oprávnění !"), this);
    message->setObjectName(QStringLiteral("Label1"));
    message->setGeometry(TwipsRect(240, kTitleHeight + 240, kWidth - 480, 1935));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setFont(Screen::UiFont(17.25, true));
    auto* ok = Buttons::Make(this, QStringLiteral("tla1"), QStringLiteral("Ok"),
                             TwipsRect((kWidth - 2655) / 2, kButtonTop, 2655, kButtonHeight));
    ok->setFont(Screen::UiFont(12, true));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
