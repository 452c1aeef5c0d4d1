/*
 * Adds a second button for an existing command. Its click raises pressed_ only while it calls
 * click() on the command button, so the command's handler can ask pressed() which variant to run.
 * An event filter on the command button copies that button's enabled state whenever it changes.
 */
#include "spectrum/ui/OpenFormatsButton.h"

#include "ui/Buttons.h"

#include <QEvent>
#include <QPushButton>

OpenFormatsButton::OpenFormatsButton(QPushButton* commandButton, QWidget* parent,
                                     const QString& objectName, const QString& caption,
                                     const QString& toolTip, const QRect& geometry)
    : QObject(parent), commandButton_(commandButton) {
    button_ = Buttons::Make(parent, objectName, caption, geometry, toolTip);
    // This copies the state once, at construction; every later change arrives through eventFilter.
    button_->setEnabled(commandButton_->isEnabled());
    commandButton_->installEventFilter(this);
    connect(button_, &QPushButton::clicked, this, [this] {
        pressed_ = true;
        commandButton_->click();
        pressed_ = false;
    });
}

bool OpenFormatsButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == commandButton_ && event->type() == QEvent::EnabledChange)
        button_->setEnabled(commandButton_->isEnabled());
    return QObject::eventFilter(watched, event);
}
