/*
 * Asks for one short line of text using the on-screen keypad or the keyboard. Keypad signals go
 * straight into the QLineEdit's insert and backspace, and its enter and escape do the same as Ok
 * and Storno. Nested layouts fix the dialog's size to their contents. An event filter moves the
 * cursor to the end each time the field gets focus, and text() returns the trimmed entry.
 */
#include "shell/ui/TextDialog.h"

#include "shell/ui/KeyPad.h"
#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using Screen::Twips;

TextDialog::TextDialog(const QString& title, const QString& caption, const QString& proposed,
                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TextDialog"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowTitle(title);
    Screen::SetBackground(this, Screen::LightGreen);
    setStyleSheet(QStringLiteral("QDialog#TextDialog { border: 1px solid grey; }"));

    auto* label6 = new QLabel(title, this);
    label6->setObjectName(QStringLiteral("Label6"));
    label6->setAlignment(Qt::AlignCenter);
    label6->setFont(Screen::UiFont(13.5, true));
    label6->setFixedHeight(Twips(420));
    Screen::SetBackground(label6, Screen::TitleGreen);
    Screen::SetTextColour(label6, Qt::white);
    Screen::InstallTitleDrag(label6);

    auto* label1 = new QLabel(caption, this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setFont(Screen::UiFont(12));
    label1->setWordWrap(true);

    field_ = new QLineEdit(proposed, this);
    field_->setObjectName(QStringLiteral("Text1"));
    field_->setFont(Screen::UiFont(14, true));
    // This minimum is in pixels, not twips.
    field_->setMinimumHeight(40);
    // QLineEdit applies the limit both to typed keys and to the keypad's insert calls.
    field_->setMaxLength(MaxLength);
    field_->setContextMenuPolicy(Qt::NoContextMenu);
    // The dialog watches the field's focus events in eventFilter below.
    field_->installEventFilter(this);

    keys_ = new KeyPad(this);
    connect(keys_, &KeyPad::typed, field_, &QLineEdit::insert);
    connect(keys_, &KeyPad::backspace, field_, &QLineEdit::backspace);
    // Keypad Enter and Escape end the dialog exactly as the Ok and Storno buttons do.
    connect(keys_, &KeyPad::enter, this, &QDialog::accept);
    connect(keys_, &KeyPad::escape, this, &QDialog::reject);

    auto makeButton = [this](const QString& name, const QString& caption) {
        // The layout decides the position, so the geometry given to Make matters only for size;
        // setFixedSize keeps the 2655×600-twip size inside the layout.
        QPushButton* button =
            Buttons::Make(this, name, caption, QRect(0, 0, Twips(2655), Twips(600)));
        button->setFont(Screen::UiFont(12, true));
        button->setFixedSize(Twips(2655), Twips(600));
        return button;
    };
    QPushButton* ok = makeButton(QStringLiteral("tla1"), QStringLiteral("Ok"));
    QPushButton* cancel = makeButton(QStringLiteral("tla2"), QStringLiteral("Storno"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 12, 20, 8);
    body->setSpacing(10);
    body->addWidget(label1);
    body->addWidget(field_);
    body->addWidget(keys_, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 14);
    buttons->setSpacing(24);
    // Stretches on both sides centre the pair of buttons.
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label6);
    // Stretch factor 1 gives any spare height to the body, between the title strip and the
    // buttons.
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized; callers run adjustSize before
    // centring it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Initial focus on the field; the focus-in then triggers the cursor handling in eventFilter.
    field_->setFocus();
}

// The zero-delay timer runs the deselect after the field's own focus-in handling has finished.
// Done at once, the select-all would come afterwards and stay.
bool TextDialog::eventFilter(QObject* watched, QEvent* event) {
    // The cursor at the end, nothing selected, whenever the field gets the focus (the dialog's
    // activation selects it all): a key adds to the proposed text rather than replacing it.
    if (watched == field_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, field_, [this] {
            field_->deselect();
            field_->end(false);
        });
    // The filter only watches; every event still reaches the field.
    return QDialog::eventFilter(watched, event);
}

QString TextDialog::text() const {
    // Leading and trailing spaces are dropped, e.g. "  Jan  " gives "Jan"; a field holding only
    // spaces gives an empty string.
    return field_->text().trimmed();
}
