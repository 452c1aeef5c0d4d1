#pragma once

#include <QPushButton>

class QIcon;

// The owner-drawn buttons of the screens: rounded, with caption, optional picture and tool tip.
// Each button paints its own face (no style sheet: a style sheet per button made every button
// of a screen pass through the style-sheet machinery when it was built, polished and painted).
namespace Buttons {

QPushButton* Make(QWidget* parent, const QString& objectName, const QString& caption,
                  const QRect& geometryPx, const QString& toolTip = QString());

// A round picture button of the tool bar.
QPushButton* MakeRound(QWidget* parent, const QString& objectName, const QIcon& icon,
                       const QRect& geometryPx, const QString& toolTip);

// How a checkable button of Make looks while checked: pressed in (a lighter gradient in a
// heavier frame: the keyboard's "Caps" and "EN"), or selected (dark green with a white caption:
// the options of the hardware dialog).
enum class CheckedLook { PressedIn, Selected };
void SetCheckedLook(QPushButton* button, CheckedLook look);

} // namespace Buttons
