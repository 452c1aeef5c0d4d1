#pragma once

#include <QObject>

#include <functional>

class QPushButton;
class QRect;
class QString;
class QWidget;

// A second button of an existing command: a press runs the command through the dispatcher (its
// access gate and ending), with a flag saying which of its two variants the handler should run.
// It is enabled exactly when the command's own button is, so it can never start what that one
// could not.
class OpenFormatsButton final : public QObject {
    Q_OBJECT
public:
    OpenFormatsButton(QPushButton* commandButton, QWidget* parent, const QString& objectName,
                      const QString& caption, const QString& toolTip, const QRect& geometry);

    QPushButton* button() const { return button_; }
    // True while the command runs because this button was pressed.
    bool pressed() const { return pressed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* commandButton_;
    QPushButton* button_;
    bool pressed_ = false;
};
