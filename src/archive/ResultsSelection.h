#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <array>
#include <vector>

// The selection dialog Form11 without widgets: the six date fields Label2(0..5) (day, month and
// year of the start and of the end date), their arrows lvButtons_H2(0..11) and the kit list List1.
class ResultsSelection {
public:
    static constexpr int FieldCount = 6;

    // All six fields show today; one line per kit name, none ticked.
    ResultsSelection(const QDate& today, const QStringList& kitNames);

    // The kit names of the kit register's grid (column 1), without its placeholder rows.
    static QStringList KitNamesOfGrid(const std::vector<QStringList>& gridRows);

    int field(int index) const { return fields_[size_t(index)]; }
    QString fieldText(int index) const { return QString::number(field(index)); }
    static int Minimum(int index);
    static int Maximum(int index);

    // Arrow lvButtons_H2(index) pressed: 2i adds 1 to field i, 2i + 1 subtracts 1, within the
    // field's limits, without wrapping. The day limit does not depend on the month.
    void Press(int arrowIndex);

    const QStringList& kitNames() const { return kitNames_; }
    bool ticked(int line) const { return ticked_[size_t(line)]; }
    void setTicked(int line, bool on);

    struct Range {
        QDateTime from;   // start day at 00:00:00
        QDateTime to;     // end day at 23:59:59
        QStringList kits; // ticked kit names in list order
    };
    // "Ok": both days brought within their months (shown so in their fields), then the range.
    Range Ok();

    // The last day a day field may hold in a month: 30 in April, June, September, November,
    // 29 or 28 in February (IsLeapYear), else 31.
    static int DayLimit(int month, int year);

private:
    std::array<int, FieldCount> fields_{};
    QStringList kitNames_;
    std::vector<bool> ticked_;
};
