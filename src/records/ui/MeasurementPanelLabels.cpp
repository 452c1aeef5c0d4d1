#include "records/ui/MeasurementPanelLabels.h"

#include "ui/Screen.h"

#include <QLabel>

namespace MeasurementPanelLabels {

namespace {

QLabel* FindOrMake(QWidget* merP, const QString& name, const QRect& twips, bool hidden) {
    if (auto* label = merP->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly))
        return label;
    auto* label = new QLabel(merP);
    label->setObjectName(name);
    label->setGeometry(Screen::TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    label->setFont(Screen::UiFont(12, true));
    Screen::SetTextColour(label, Qt::white);
    label->setVisible(!hidden);
    return label;
}

} // namespace

QLabel* Label3(QWidget* merP, int index) {
    // Kit name and nuclide in the top line of the panel, the value labels out of sight.
    const QRect place = index == 0   ? QRect(240, 120, 5400, 420)
                        : index == 2 ? QRect(5760, 120, 2400, 420)
                                     : QRect(240, 600 + 60 * index, 1200, 300);
    return FindOrMake(merP, QStringLiteral("Label3_%1").arg(index), place, IsHiddenValue(index));
}

QLabel* Label5(QWidget* merP) {
    return FindOrMake(merP, QStringLiteral("Label5"), QRect(240, 600, 5400, 420), false);
}

} // namespace MeasurementPanelLabels
