/*
 * Creates the measurement plot graf0 and its axis labels on the parent widget, then redraws them
 * from the application state. The constructor places the Y labels at evenly spaced heights to the
 * left of the plot and one row of channel marks below it. Each label's parent widget owns it.
 * DrawMeasurementPlot paints ShownSpectrum, asks graf0 to repaint, and refreshes the Y labels from
 * the new PlotMax.
 */
#include "spectrum/ui/MeasurementPlot.h"

#include "core/AppState.h"
#include "spectrum/PlotMath.h"
#include "spectrum/ui/PlotView.h"
#include "ui/Screen.h"

#include <QLabel>

MeasurementPlot::MeasurementPlot(QWidget* parent, const QRect& plotRect)
    : QObject(parent), plot_(SpectrumPlot::Kind::Measurement, plotRect.size()) {
    graf0_ = new PlotView(plot_, QStringLiteral("graf0"), parent);
    graf0_->setGeometry(plotRect);

    for (size_t k = 0; k < labelY_.size(); ++k) {
        // Label k sits k quarters of the plot height above the bottom edge; a plot 237 pixels high
        // gives steps of 59. Its 18-pixel box is centred on that row.
        const int y = plotRect.bottom() - int(k) * (plotRect.height() - 1) / 4;
        auto* label = new QLabel(parent);
        label->setObjectName(QStringLiteral("LabelY_%1").arg(k));
        label->setGeometry(plotRect.left() - 64, y - 9, 60, 18);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFont(Screen::UiFont(8));
        labelY_[k] = label;
    }
    // One label with the five channel marks spread under the plot.
    label4_ = new QLabel(parent);
    label4_->setObjectName(QStringLiteral("Label4_0"));
    label4_->setGeometry(plotRect.left() - 10, plotRect.bottom() + 3, plotRect.width() + 20, 18);
    label4_->setFont(Screen::UiFont(8));
    label4_->setTextFormat(Qt::RichText);
    label4_->setText(
        QStringLiteral("<table width='100%'><tr><td align='left'>0</td><td align='center'>256</td>"
                       "<td align='center'>512</td><td align='center'>767</td>"
                       "<td align='right'>1024</td></tr></table>"));
}

void MeasurementPlot::DrawMeasurementPlot(AppState& state, const PlotMath::PlotFrame& frame) {
    DrawSpectrum(state.plot, state.instrument.ShownSpectrum, frame);
}

void MeasurementPlot::DrawSpectrum(PlotState& plot, std::span<const int32_t> s,
                                   const PlotMath::PlotFrame& frame) {
    // Draw sets plot.PlotMax before the labels are computed below, so the labels always show the
    // scale just drawn.
    plot_.Draw(plot, s, frame, plot.LogScale);
    graf0_->update();
    const auto y = PlotMath::YLabels(plot.PlotMax);
    for (size_t k = 0; k < labelY_.size(); ++k)
        labelY_[k]->setText(y[k]);
}
