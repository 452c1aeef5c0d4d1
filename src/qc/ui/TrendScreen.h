#pragma once

#include "qc/QcTrend.h"

#include <QDate>
#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class TrendPanel;

// The trend screen over the service panel: the trend of the daily checks (TrendPanel) and under
// it the month of the report with its arrows, "Tisk" (the month's report) and "Zpět" (back to
// the service panel).
class TrendScreen final : public QFrame {
    Q_OBJECT
public:
    static constexpr int BarHeight = 52;

    explicit TrendScreen(QWidget* panel);

    // Shows the data over the whole panel, with this month chosen for the report.
    void Show(const TrendData& data, const QDate& today);
    // The month "Tisk" prints (its first day).
    QDate month() const { return month_; }
    void ChooseMonth(int step); // -1 the month before, +1 the month after (never after today's)
    void SetLocked(bool locked);

    // "Tisk": the month chosen.
    std::function<void(int year, int month)> onPrint;

    TrendPanel* panel() const { return trend_; }
    QLabel* monthLabel() const { return monthLabel_; }

private:
    void ShowMonth();

    TrendPanel* trend_ = nullptr;
    QLabel* monthLabel_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* back_ = nullptr;
    QDate month_;
    QDate latest_; // the month of today
};
