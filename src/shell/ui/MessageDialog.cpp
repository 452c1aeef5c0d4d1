/*
 * Builds a frameless, always-on-top message box. It has a title strip, a standard style icon, the
 * word-wrapped message, and either a single "Ok" button or "Ano"/"Ne" buttons for a question. Both
 * public constructors map their icon or kind to a QStyle standard pixmap and delegate to the
 * private constructor. That constructor lays everything out in box layouts fixed to their size
 * hint. "Ok" and "Ano" accept the dialog and "Ne" rejects it, so exec() returns Accepted or
 * Rejected.
 */
#include "shell/ui/MessageDialog.h"

#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using Screen::Twips;

namespace {

// Error and Critical both fall through to the critical pixmap, which is also returned for any
// other value.
QStyle::StandardPixmap IconPixmap(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QStyle::SP_MessageBoxInformation;
    case MessageIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageIcon::Error:
    case MessageIcon::Critical:
        break;
    }
    return QStyle::SP_MessageBoxCritical;
}

} // namespace

MessageDialog::MessageDialog(MessageIcon icon, const QString& text, const QString& title,
                             QWidget* parent)
    : MessageDialog(int(IconPixmap(icon)), false, text, title, parent) {}

// Question gets the question icon and "Ano"/"Ne"; any other kind gets the information icon and a
// single "Ok".
MessageDialog::MessageDialog(Kind kind, const QString& text, const QString& title, QWidget* parent)
    : MessageDialog(int(kind == Kind::Question ? QStyle::SP_MessageBoxQuestion
                                               : QStyle::SP_MessageBoxInformation),
                    kind == Kind::Question, text, title, parent) {}

MessageDialog::MessageDialog(int standardPixmap, bool question, const QString& text,
                             const QString& title, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("MessageBox"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowTitle(title);
    Screen::SetBackground(this, Screen::LightGreen);
    setStyleSheet(QStringLiteral("QDialog#MessageBox { border: 1px solid grey; }"));

    label6_ = new QLabel(title, this);
    label6_->setObjectName(QStringLiteral("Label6"));
    label6_->setAlignment(Qt::AlignCenter);
    label6_->setFont(Screen::UiFont(13.5, true));
    label6_->setFixedHeight(Twips(420));
    label6_->setAutoFillBackground(true);
    QPalette titlePalette = label6_->palette();
    titlePalette.setColor(QPalette::Window, Screen::TitleGreen);
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    label6_->setPalette(titlePalette);
    Screen::InstallTitleDrag(label6_);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(
        style()->standardIcon(QStyle::StandardPixmap(standardPixmap)).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setFixedWidth(48);

    QString shown = text;
    // CRLF pairs become single line feeds, so each line break in the text gives exactly one new
    // line in the label.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label1_ = new QLabel(shown, this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    label1_->setFont(Screen::UiFont(12));
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label1_->setTextInteractionFlags(Qt::NoTextInteraction);
    // The box is as wide as the prompt dialog, wider only for a long line (a path in a database
    // message), and never wider than the screen.
    const int around = 20 + 16 + 48 + 20; // margins, spacing and the icon
    label1_->setMinimumWidth(Twips(7095) - around);
    // around is 20 + 16 + 48 + 20 = 104. The minimum text width is the prompt dialog's width minus
    // 104, and the maximum is 760 - 104 = 656 pixels.
    label1_->setMaximumWidth(760 - around);

    auto makeButton = [this](const QString& name, const QString& caption) {
        QPushButton* button =
            Buttons::Make(this, name, caption, QRect(0, 0, Twips(2655), Twips(600)));
        button->setFont(Screen::UiFont(12, true));
        // The fixed size keeps every button at 2655 x 600 twips inside the layout.
        button->setFixedSize(Twips(2655), Twips(600));
        return button;
    };
    tla1_ =
        makeButton(QStringLiteral("tla1"), question ? QStringLiteral("Ano") : QStringLiteral("Ok"));
    // As the default button, "Ok" or "Ano" is pressed by Enter.
    tla1_->setDefault(true);
    connect(tla1_, &QPushButton::clicked, this, &QDialog::accept);
    if (question) {
        tla2_ = makeButton(QStringLiteral("tla2"), QStringLiteral("Ne"));
        // Esc also goes to QDialog::reject, with the same result as "Ne".
        connect(tla2_, &QPushButton::clicked, this, &QDialog::reject);
    }

    auto* body = new QHBoxLayout;
    body->setContentsMargins(20, 16, 20, 8);
    body->setSpacing(16);
    body->addWidget(picture);
    body->addWidget(label1_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 16);
    buttons->setSpacing(24);
    buttons->addStretch();
    buttons->addWidget(tla1_);
    if (tla2_)
        buttons->addWidget(tla2_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label6_);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint, so it grows with the text only within the label's
    // minimum and maximum widths.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
