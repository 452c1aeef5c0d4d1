#pragma once

#include <cstdint>

#include <QRect>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// The frame that the dialogs of the measurement and the archive share: borderless, light green,
// a green title strip Label6 that drags the dialog, and the value rows of Form8 and Form9 with
// their up and down buttons.
namespace FormFrame {

// Sizes in pixels.
void SetUp(QDialog* dialog, const QString& objectName, int width, int height, bool stayOnTop);
QLabel* MakeTitle(QDialog* dialog, const QString& text, int width);
QLabel* MakeLabel(QWidget* parent, const QString& objectName, const QString& text,
                  const QRect& geometry, double pointSize, bool bold = false);

// A value row: caption, the value label Label2(valueIndex) and the buttons lvButtons_H2(upIndex)
// (+1, at most maximum) and lvButtons_H2(upIndex + 1) (-1, at least minimum). The buttons change
// value, which the dialog owns and answers with; the label only shows it.
QLabel* MakeStepperRow(QDialog* dialog, int top, const QString& caption, int valueIndex, int& value,
                       int upIndex, int minimum, int maximum);

// tla1 and tla2 at the bottom of the dialog.
QPushButton* MakeAnswerButton(QDialog* dialog, int index, const QString& caption,
                              const QRect& geometry);

// "Start" (tla1, accepts) and "Storno" (tla2, rejects) side by side at the given top; the button
// pressed goes into choice (1 or 2).
void MakeStartStorno(QDialog* dialog, int top, uint8_t& choice);

// Centres the dialog over the widget (or the screen when there is none).
void CentreOver(QDialog* dialog, const QWidget* over);

} // namespace FormFrame
