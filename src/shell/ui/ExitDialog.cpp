/*
 * Builds the modal exit dialog out of a title strip, a logo, a question and three round buttons
 * whose pictures are painted in code, then centres it on the parent's screen or on the primary
 * screen. Exec creates it on the stack with a handler that runs the given ExitSequence with the
 * chosen option, and it blocks until the dialog closes. The back button rejects. The two exit
 * buttons go through Leave, which sets leaving_ once, disables all three buttons, calls the
 * handler and then accepts. While leaving_ is set, closeEvent and reject refuse to close the
 * dialog.
 */
#include "shell/ui/ExitDialog.h"

#include "shell/ui/ToolIcons.h"
#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

using Screen::Twips;
using Screen::TwipsRect;

namespace {

// The sizes are in twips and are turned into pixels by Screen::Twips or TwipsRect where they are
// used. Every button's top is ButtonTop, so with Height 2790 a button spans 1440 to 2520, which
// leaves 270 twips below it.
constexpr int Width = 5070;
constexpr int Height = 2790;
constexpr int TitleHeight = 420;
constexpr int ButtonSize = 1080;
constexpr int ButtonTop = 1440;

// One picture for each of the three buttons, painted by Draw.
enum class Picture { Back, System, PowerOff };

QIcon Draw(Picture picture) {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case Picture::Back: {
        // A green arrow turning back.
        const QColor green(30, 130, 60);
        p.setPen(QPen(green, 7, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree. The arc starts at the top (90°) and sweeps 250°
        // clockwise, because the sweep is negative, so it ends at 200°, near the arrowhead drawn
        // on the left.
        p.drawArc(QRectF(16, 16, 34, 32), 90 * 16, -250 * 16);
        QPainterPath head;
        head.moveTo(8, 22);
        head.lineTo(30, 8);
        head.lineTo(30, 36);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPath(head);
        break;
    }
    case Picture::System: {
        // A screen: the desktop the program returns to.
        const QColor ink(20, 70, 40);
        p.setPen(QPen(ink, 3));
        p.setBrush(QColor(120, 170, 230));
        p.drawRoundedRect(QRectF(10, 12, 44, 30), 3, 3);
        p.setBrush(ink);
        p.drawRect(QRectF(28, 42, 8, 8));
        p.drawRect(QRectF(20, 50, 24, 4));
        break;
    }
    case Picture::PowerOff: {
        const QColor red(190, 20, 20);
        p.setPen(QPen(red, 7, Qt::SolidLine, Qt::RoundCap));
        // The arc starts at 120° and sweeps 300° counter-clockwise to 60°. This leaves a 60° gap
        // centred on the top, and the vertical stroke on the next line runs through that gap.
        p.drawArc(QRectF(12, 14, 40, 40), 120 * 16, 300 * 16);
        p.drawLine(QPointF(32, 6), QPointF(32, 32));
        break;
    }
    }
    return QIcon(pixmap);
}

// centreTwips is the button's horizontal centre. For example, Width / 6 = 845 gives a left edge of
// 845 - 540 = 305 twips.
QPushButton* MakeButton(QWidget* parent, const QString& name, Picture picture, int centreTwips,
                        const QString& toolTip) {
    return Buttons::MakeRound(
        parent, name, Draw(picture),
        TwipsRect(centreTwips - ButtonSize / 2, ButtonTop, ButtonSize, ButtonSize), toolTip);
}

} // namespace

ExitDialog::ExitDialog(ExitHandler onExit, QWidget* parent)
    : QDialog(parent), onExit_(std::move(onExit)) {
    // The stylesheet selector QDialog#Form2 below only matches while this object name is kept.
    setObjectName(QStringLiteral("Form2"));
    // Frameless means there is no system title bar, so the dialog can only be moved through the
    // drag installed on Label6.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setFixedSize(Twips(Width), Twips(Height));
    Screen::SetBackground(this, Screen::LightGreen);
    setStyleSheet(QStringLiteral("QDialog#Form2 { border: 1px solid grey; }"));

    auto* title = new QLabel(QStringLiteral("Ukončení programu"), this);
    title->setObjectName(QStringLiteral("Label6"));
    title->setGeometry(0, 0, Twips(Width), Twips(TitleHeight));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Screen::UiFont(13.5, true));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::Window, Screen::TitleGreen);
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(titlePalette);
    title->setAutoFillBackground(true);
    Screen::InstallTitleDrag(title);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setGeometry(TwipsRect(180, TitleHeight + 180, 660, 660));
    icon->setPixmap(ToolIcons::Logo(Twips(660)));

    auto* question = new QLabel(QStringLiteral("Přejete si  ukončit program ?"), this);
    question->setObjectName(QStringLiteral("Label1"));
    question->setGeometry(TwipsRect(960, TitleHeight + 180, Width - 1080, 660));
    question->setAlignment(Qt::AlignCenter);
    question->setFont(Screen::UiFont(12, true));

    // The buttons are centred at one sixth, one half and five sixths of the width: 845, 2535 and
    // 4225 twips, each 1690 apart.
    back_ = MakeButton(this, QStringLiteral("lvButtons_H2"), Picture::Back, Width / 6,
                       QStringLiteral("Zpět do programu"));
    // The program runs on a desktop session: leaving it returns there.
    system_ = MakeButton(this, QStringLiteral("lvButtons_H1_1"), Picture::System, Width / 2,
                         QStringLiteral("Návrat do systému"));
    powerOff_ = MakeButton(this, QStringLiteral("lvButtons_H1_0"), Picture::PowerOff, Width * 5 / 6,
                           QStringLiteral("Vypnutí PC"));

    // The qualified call skips this class's reject override. Once leaving_ is set the back button
    // is disabled, so it cannot reach this call.
    connect(back_, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(system_, &QPushButton::clicked, this,
            [this] { Leave(ExitSequence::Choice::ReturnToSystem); });
    connect(powerOff_, &QPushButton::clicked, this,
            [this] { Leave(ExitSequence::Choice::PowerOff); });

    // If there is neither a parent nor a primary screen, the dialog stays wherever Qt places it.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

ExitDialog::~ExitDialog() = default;

void ExitDialog::Exec(QWidget* owner, ExitSequence& sequence) {
    // The dialog lives on the stack and exec blocks until it closes, so the captured reference to
    // the sequence outlives every use of the handler.
    ExitDialog dialog([&sequence](ExitSequence::Choice choice) { sequence.Run(choice); }, owner);
    dialog.exec();
}

void ExitDialog::Leave(ExitSequence::Choice choice) {
    // Only the first exit choice counts. A second click that arrives while the handler is still
    // running returns here.
    if (leaving_)
        return;
    leaving_ = true;
    // The buttons are disabled before the handler runs, so nothing the handler shows or waits on
    // can start a second choice or a way back.
    back_->setEnabled(false);
    system_->setEnabled(false);
    powerOff_->setEnabled(false);
    if (onExit_)
        onExit_(choice);
    // This is reached only if the handler returns.
    done(QDialog::Accepted);
}

void ExitDialog::closeEvent(QCloseEvent* event) {
    // After an exit button there is no way back.
    if (leaving_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void ExitDialog::reject() {
    // Esc counts as "Zpět do programu" until an exit button was pressed.
    if (!leaving_)
        QDialog::reject();
}
