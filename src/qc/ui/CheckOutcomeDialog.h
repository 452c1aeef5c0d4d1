#pragma once

#include "records/CheckTable.h"

#include <QDialog>
#include <QStringList>

// The outcome of a check of the detector: its title with the time, one row per value with its
// verdict, what could not be judged, the whole check's verdict (green when it passed, red when it
// failed, orange when it could not be judged) and "Ok".
class CheckOutcomeDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int Width = 740;

    CheckOutcomeDialog(const CheckRow& row, const QStringList& problems, QWidget* parent = nullptr);
};
