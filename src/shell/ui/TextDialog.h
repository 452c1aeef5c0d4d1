#pragma once

#include <QDialog>
#include <QString>

class KeyPad;
class QLabel;
class QLineEdit;

// A short text typed on the screen (a name, an identification): the light green frame with its
// title strip Label6, the caption Label1, the field Text1 holding the proposed text, the keys of
// the on-screen keyboard, "Ok" (tla1) and "Storno" (tla2).
class TextDialog final : public QDialog {
    Q_OBJECT
public:
    // The longest text the field takes.
    static constexpr int MaxLength = 60;

    TextDialog(const QString& title, const QString& caption, const QString& proposed,
               QWidget* parent = nullptr);

    QString text() const;
    QLineEdit* field() const { return field_; }
    KeyPad* keys() const { return keys_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_ = nullptr;
    KeyPad* keys_ = nullptr;
};
