/*
 * Holds the selection dialog's state as plain values: six integer fields (day, month and year of
 * the start date, then of the end date) and one tick per kit line. Arrow presses step the fields
 * within fixed limits. Ok then turns the fields and ticks into a Range that runs from the start
 * day's midnight to the end day's last second.
 */
#include "archive/ResultsSelection.h"

#include "core/NumberText.h"

#include <algorithm>

ResultsSelection::ResultsSelection(const QDate& today, const QStringList& kitNames)
    : kitNames_(kitNames), ticked_(size_t(kitNames.size()), false) {
    // Index 0 begins the start date and 3 the end date; the year is clamped into 2000..2050 so
    // that the arrows start from a value inside their limits.
    for (int start : {0, 3}) {
        fields_[size_t(start)] = today.day();
        fields_[size_t(start + 1)] = today.month();
        fields_[size_t(start + 2)] = std::clamp(today.year(), Minimum(2), Maximum(2));
    }
}

QStringList ResultsSelection::KitNamesOfGrid(const std::vector<QStringList>& gridRows) {
    QStringList names;
    for (const QStringList& row : gridRows) {
        // A row of the register's grid without a kit holds "?" in every cell.
        if (row.size() < 2 || row[0] == QStringLiteral("?"))
            continue;
        names << row[1];
    }
    return names;
}

// Limits repeat every three fields, so index % 3 picks the day (0), the month (1) or the year (2);
// Maximum does the same.
int ResultsSelection::Minimum(int index) {
    switch (index % 3) {
    case 0:
    case 1:
        return 1;
    default:
        return 2000;
    }
}

int ResultsSelection::Maximum(int index) {
    switch (index % 3) {
    case 0:
        return 31;
    case 1:
        return 12;
    default:
        return 2050;
    }
}

void ResultsSelection::Press(int arrowIndex) {
    if (arrowIndex < 0 || arrowIndex >= 2 * FieldCount)
        return;
    // Each field has two arrows: arrow 5, for example, is field 2 (start year), and being odd it
    // subtracts 1.
    const int i = arrowIndex / 2;
    int& value = fields_[size_t(i)];
    if (arrowIndex % 2 == 0) {
        if (value < Maximum(i))
            ++value;
    } else if (value > Minimum(i)) {
        --value;
    }
}

void ResultsSelection::setTicked(int line, bool on) {
    if (line >= 0 && line < int(ticked_.size()))
        ticked_[size_t(line)] = on;
}

int ResultsSelection::DayLimit(int month, int year) {
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        return 31;
    }
}

ResultsSelection::Range ResultsSelection::Ok() {
    for (int start : {0, 3}) {
        int& day = fields_[size_t(start)];
        // A day left at 31 after its month was stepped to April becomes 30 here, before the date
        // is built, because QDate rejects a day its month does not have.
        day = std::min(day, DayLimit(fields_[size_t(start + 1)], fields_[size_t(start + 2)]));
    }
    Range range;
    range.from = QDateTime(QDate(fields_[2], fields_[1], fields_[0]), QTime(0, 0, 0));
    range.to = QDateTime(QDate(fields_[5], fields_[4], fields_[3]), QTime(23, 59, 59));
    for (int i = 0; i < kitNames_.size(); ++i)
        if (ticked_[size_t(i)])
            range.kits << kitNames_[i];
    return range;
}
