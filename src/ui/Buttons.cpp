#include "ui/Buttons.h"

#include "ui/Screen.h"

#include <QIcon>

namespace Buttons {

namespace {
const char* kStyle = R"(
QPushButton {
    color: black;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #c8d8c8);
    border: 1px solid #406040;
    border-radius: 6px;
    padding: 2px;
}
QPushButton:pressed { background: #a0c0a0; }
QPushButton:disabled { color: #909090; background: #e0e0e0; border-color: #a0a0a0; }
)";
} // namespace

QPushButton* Make(QWidget* parent, const QString& objectName, const QString& caption,
                  const QRect& geometryPx, const QString& toolTip) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setGeometry(geometryPx);
    button->setToolTip(toolTip);
    button->setFont(Screen::UiFont(10, true));
    button->setStyleSheet(QString::fromLatin1(kStyle));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* MakeRound(QWidget* parent, const QString& objectName, const QIcon& icon,
                       const QRect& geometryPx, const QString& toolTip) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(geometryPx);
    button->setToolTip(toolTip);
    button->setIcon(icon);
    button->setIconSize(geometryPx.size() * 0.7);
    button->setFocusPolicy(Qt::NoFocus);
    const int r = geometryPx.width() / 2;
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: 2px solid #306030; border-radius: %1px;"
                       " background: qradialgradient(cx:0.4, cy:0.35, radius:0.8, stop:0 #ffffff, "
                       "stop:1 #90c090); }"
                       "QPushButton:pressed { background: #70a070; }"
                       "QPushButton:disabled { background: #d0d0d0; border-color: #a0a0a0; }")
            .arg(r));
    return button;
}

} // namespace Buttons
