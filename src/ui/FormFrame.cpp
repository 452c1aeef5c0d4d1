/*
 * Builds the frame that the measurement and archive dialogs share. SetUp fixes a dialog's window
 * flags, size and colours, and MakeTitle lays the strip that drags it. The other makers place
 * labels and Buttons::Make buttons at fixed pixel positions. The stepper row and the Start/Storno
 * pair write into variables the caller owns, and the dialog reads these back as its answer.
 */
#include "ui/FormFrame.h"

#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace FormFrame {

void SetUp(QDialog* dialog, const QString& objectName, int width, int height, bool stayOnTop) {
    dialog->setObjectName(objectName);
    Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint;
    if (stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides a widget that is already visible, so SetUp belongs before the dialog is
    // first shown.
    dialog->setWindowFlags(flags);
    dialog->setModal(true);
    dialog->setFixedSize(width, height);
    Screen::SetBackground(dialog, Screen::LightGreen);
    // The selector names this dialog's object name, so only the dialog itself gets the grey
    // border; a rule without a selector would reach every child widget.
    dialog->setStyleSheet(QStringLiteral("QDialog#%1 { border: 1px solid grey; }").arg(objectName));
}

QLabel* MakeTitle(QDialog* dialog, const QString& text, int width) {
    auto* label = new QLabel(text, dialog);
    label->setObjectName(QStringLiteral("Label6"));
    // The strip spans the full width and is Twips(420) = (420 + 7) / 15 = 28 pixels high.
    label->setGeometry(0, 0, width, Screen::Twips(420));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Screen::UiFont(13.5, true));
    Screen::SetBackground(label, Screen::TitleGreen);
    Screen::SetTextColour(label, Qt::white);
    Screen::InstallTitleDrag(label);
    return label;
}

QLabel* MakeLabel(QWidget* parent, const QString& objectName, const QString& text,
                  const QRect& geometry, double pointSize, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setGeometry(geometry);
    label->setFont(Screen::UiFont(pointSize, bold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* MakeStepperRow(QDialog* dialog, int top, const QString& caption, int valueIndex, int& value,
                       int upIndex, int minimum, int maximum) {
    MakeLabel(dialog, QString(), caption, QRect(16, top, 236, 40), 12, true);
    QLabel* shown = MakeLabel(dialog, QStringLiteral("Label2_%1").arg(valueIndex),
                              QString::number(value), QRect(256, top, 56, 40), 14, true);
    shown->setAlignment(Qt::AlignCenter);
    shown->setStyleSheet(
        QStringLiteral("QLabel { background: white; border: 1px solid #808080; }"));
    QPushButton* up = Buttons::Make(dialog, QStringLiteral("lvButtons_H2_%1").arg(upIndex),
                                    QStringLiteral("▲"), QRect(320, top, 40, 40));
    QPushButton* down = Buttons::Make(dialog, QStringLiteral("lvButtons_H2_%1").arg(upIndex + 1),
                                      QStringLiteral("▼"), QRect(364, top, 40, 40));
    // step holds the caller's value by reference and the label by pointer, so each click changes
    // the variable and repaints the label together.
    auto step = [&value, shown, minimum, maximum](int delta) {
        const int next = value + delta;
        // A step that would leave the range is dropped: with value 5 and maximum 5, the up button
        // leaves both the variable and the label at 5.
        if (next >= minimum && next <= maximum) {
            value = next;
            shown->setText(QString::number(value));
        }
    };
    // The label is the context object, so both connections end once the label is destroyed.
    QObject::connect(up, &QPushButton::clicked, shown, [step] { step(+1); });
    QObject::connect(down, &QPushButton::clicked, shown, [step] { step(-1); });
    return shown;
}

QPushButton* MakeAnswerButton(QDialog* dialog, int index, const QString& caption,
                              const QRect& geometry) {
    QPushButton* button =
        Buttons::Make(dialog, QStringLiteral("tla%1").arg(index), caption, geometry);
    button->setFont(Screen::UiFont(12, true));
    return button;
}

void MakeStartStorno(QDialog* dialog, int top, uint8_t& choice) {
    QPushButton* start =
        MakeAnswerButton(dialog, 1, QStringLiteral("Start"), QRect(30, top, 160, 48));
    QPushButton* cancel =
        MakeAnswerButton(dialog, 2, QStringLiteral("Storno"), QRect(230, top, 160, 48));
    QObject::connect(start, &QPushButton::clicked, dialog, [dialog, &choice] {
        choice = 1;
        dialog->accept();
    });
    // Closing the dialog any other way, as Escape does through reject(), leaves choice at what the
    // caller put into it.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, &choice] {
        choice = 2;
        dialog->reject();
    });
}

void CentreOver(QDialog* dialog, const QWidget* over) {
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With no visible widget and no primary screen, the area stays empty and the dialog is not
    // moved. For example, an 800 x 600 area at the origin has its centre at (399, 299), so a 420 x
    // 300 dialog goes to (189, 149).
    if (!area.isEmpty())
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

} // namespace FormFrame
