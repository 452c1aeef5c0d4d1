#pragma once

#include <QPushButton>

class QIcon;

// The owner-drawn buttons of the screens: rounded, with caption, optional picture and tool tip.
namespace Buttons {

QPushButton* Make(QWidget* parent, const QString& objectName, const QString& caption,
                  const QRect& geometryPx, const QString& toolTip = QString());

// A round picture button of the tool bar.
QPushButton* MakeRound(QWidget* parent, const QString& objectName, const QIcon& icon,
                       const QRect& geometryPx, const QString& toolTip);

} // namespace Buttons
