/*
 * Gives the measurement panel's labels by object name: whichever caller asks first creates a
 * label, and every later caller gets that same one. Label3 with index 0 or 2 is a visible heading
 * on the top row, any other index a small hidden label, and Label5 a visible line below the
 * headings.
 */
#include "records/ui/MeasurementPanelLabels.h"

#include "ui/Screen.h"

#include <QLabel>

namespace MeasurementPanelLabels {

namespace {

// The same places and fonts as the measurement panel gives them, whichever side makes them first.
QLabel* FindOrMake(QWidget* merP, const QString& name, const QRect& place, double pointSize,
                   bool hidden) {
    // Only direct children are searched. A label that already exists keeps its own geometry, font
    // and visibility.
    if (auto* label = merP->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly))
        return label;
    auto* label = new QLabel(merP);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setFont(Screen::UiFont(pointSize, true));
    Screen::SetTextColour(label, Qt::white);
    label->setVisible(!hidden);
    return label;
}

} // namespace

QLabel* Label3(QWidget* merP, int index) {
    const QString name = QStringLiteral("Label3_%1").arg(index);
    if (index == 0)
        return FindOrMake(merP, name, QRect(16, 8, 420, 30), 13, false);
    if (index == 2)
        return FindOrMake(merP, name, QRect(444, 8, 240, 30), 13, false);
    return FindOrMake(merP, name, QRect(16, 40, 80, 20), 8, true);
}

QLabel* Label5(QWidget* merP) {
    return FindOrMake(merP, QStringLiteral("Label5"), QRect(16, 40, 420, 28), 12, false);
}

} // namespace MeasurementPanelLabels
