/*
 * Stacks a title, a readout line and three TrendChartViews that share the remaining height
 * equally. setData keeps a copy of the TrendData, hands each chart its series and clears any
 * selection. A touch on any chart calls select, which marks the same check in all three charts and
 * fills the readout from the stored copy.
 */
#include "qc/ui/TrendPanel.h"

#include "qc/ui/TrendChartView.h"
#include "ui/Screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString Hint = QStringLiteral("Dotkněte se bodu grafu: zobrazí se hodnoty té kontroly.");

} // namespace

TrendPanel::TrendPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Trend_P"));
    resize(Width, Height);
    Screen::SetBackground(this, Screen::DarkGreen);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);

    title_ = new QLabel(
        QStringLiteral("Trend denní kontroly detektoru (posledních %1 dní)").arg(QcTrend::Days),
        this);
    title_->setObjectName(QStringLiteral("TrendTitle"));
    title_->setFont(Screen::UiFont(12, true));
    Screen::SetTextColour(title_, Qt::white);
    title_->setFixedHeight(24);
    layout->addWidget(title_);

    readout_ = new QLabel(Hint, this);
    readout_->setObjectName(QStringLiteral("TrendReadout"));
    readout_->setFont(Screen::UiFont(9, true));
    Screen::SetTextColour(readout_, Screen::Yellow);
    readout_->setFixedHeight(20);
    layout->addWidget(readout_);

    for (size_t i = 0; i < charts_.size(); ++i) {
        charts_[i] = new TrendChartView(this);
        charts_[i]->setObjectName(QStringLiteral("TrendChart_%1").arg(i));
        // A touch that hits no point passes nothing, which clears the mark and brings back the
        // hint.
        charts_[i]->onTouched = [this](std::optional<int64_t> id) { select(id); };
        layout->addWidget(charts_[i], 1);
    }
}

void TrendPanel::setData(const TrendData& data) {
    data_ = data;
    // The chart order is peak, FWHM, then rate, and chart(index) follows it.
    charts_[0]->setSeries(data_.peak, data_.from, data_.to);
    charts_[1]->setSeries(data_.fwhm, data_.from, data_.to);
    charts_[2]->setSeries(data_.rate, data_.from, data_.to);
    select(std::nullopt);
}

void TrendPanel::select(std::optional<int64_t> checkId) {
    for (TrendChartView* chart : charts_)
        chart->setSelected(checkId);
    const QString text = checkId ? QcTrend::Readout(data_, *checkId) : QString();
    // An empty readout for the check also falls back to the hint.
    readout_->setText(text.isEmpty() ? Hint : text);
}

QString TrendPanel::readout() const {
    return readout_->text();
}
