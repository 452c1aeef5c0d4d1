/*
 * Covers the service panel with a TrendPanel above a bar of month and action buttons. Show sets
 * the data and makes the current month the latest one. The arrow buttons move the chosen month
 * back, or forward up to that limit. This changes only the month label and the month Tisk passes
 * to onPrint, not the charts. Zpět hides the screen.
 */
#include "qc/ui/TrendScreen.h"

#include "qc/QcReport.h"
#include "qc/ui/TrendPanel.h"
#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QLabel>
#include <QPushButton>

TrendScreen::TrendScreen(QWidget* panel) : QFrame(panel) {
    setObjectName(QStringLiteral("Trend_S"));
    // Takes the panel's full size; Show fits it again in case the panel was resized.
    setGeometry(panel->rect());
    Screen::SetBackground(this, Screen::DarkGreen);

    trend_ = new TrendPanel(this);
    trend_->setGeometry(0, 0, width(), height() - BarHeight);

    // The bar's buttons sit 4 px below the top of the bottom strip.
    const int top = height() - BarHeight + 4;
    constexpr int ButtonHeight = 44;
    previous_ = Buttons::Make(this, QStringLiteral("cmdTrendPredchozi"), QStringLiteral("<"),
                              QRect(8, top, 50, ButtonHeight), QStringLiteral("Předchozí měsíc"));
    monthLabel_ = new QLabel(this);
    monthLabel_->setObjectName(QStringLiteral("TrendMesic"));
    monthLabel_->setGeometry(62, top, 170, ButtonHeight);
    monthLabel_->setAlignment(Qt::AlignCenter);
    monthLabel_->setFont(Screen::UiFont(12, true));
    Screen::SetTextColour(monthLabel_, Qt::white);
    next_ = Buttons::Make(this, QStringLiteral("cmdTrendDalsi"), QStringLiteral(">"),
                          QRect(236, top, 50, ButtonHeight), QStringLiteral("Další měsíc"));
    print_ = Buttons::Make(this, QStringLiteral("cmdTrendTisk"), QStringLiteral("Tisk"),
                           QRect(width() - 2 * 140 - 16, top, 140, ButtonHeight),
                           QStringLiteral("Tisk měsíčního protokolu kontroly detektoru"));
    back_ = Buttons::Make(this, QStringLiteral("cmdTrendZpet"), QStringLiteral("Zpět"),
                          QRect(width() - 140 - 8, top, 140, ButtonHeight),
                          QStringLiteral("Zpět na servisní obrazovku"));
    for (QPushButton* button : {previous_, next_, print_, back_})
        button->setFont(Screen::UiFont(12, true));
    connect(previous_, &QPushButton::clicked, this, [this] { ChooseMonth(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { ChooseMonth(1); });
    connect(print_, &QPushButton::clicked, this, [this] {
        if (onPrint)
            onPrint(month_.year(), month_.month());
    });
    connect(back_, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void TrendScreen::Show(const TrendData& data, const QDate& today) {
    // Months are held as their first day, so comparisons and addMonths work on whole months.
    latest_ = QDate(today.year(), today.month(), 1);
    month_ = latest_;
    ShowMonth();
    trend_->setData(data);
    setGeometry(parentWidget()->rect());
    trend_->setGeometry(0, 0, width(), height() - BarHeight);
    show();
    // raise puts the screen above the panel's other children.
    raise();
}

void TrendScreen::ChooseMonth(int step) {
    const QDate chosen = month_.addMonths(step);
    // No month after the current one is allowed; going back has no limit.
    if (chosen > latest_)
        return;
    month_ = chosen;
    ShowMonth();
}

void TrendScreen::ShowMonth() {
    monthLabel_->setText(QcReport::MonthText(month_.year(), month_.month()));
    next_->setEnabled(month_ < latest_);
}

void TrendScreen::SetLocked(bool locked) {
    for (QPushButton* button : {previous_, print_, back_})
        button->setEnabled(!locked);
    // At the latest month, the next-month button stays disabled even when the screen is unlocked.
    next_->setEnabled(!locked && month_ < latest_);
}
