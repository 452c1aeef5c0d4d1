/*
 * Shows the counts of a stored result one at a time. The constructor keeps its own copy of the
 * counts and builds the info line, a plot on a white area and the navigation buttons. ShowCount
 * then updates all of these for one index and remembers that index in index_. The plot draws into
 * plotState_. A save button, in an extra row below, is added only when a Save action is given, and
 * it saves the count currently shown.
 */
#include "measurement/ui/StoredSpectraDialog.h"

#include "measurement/StoredRecomputation.h"
#include "spectrum/ui/MeasurementPlot.h"
#include "ui/FormFrame.h"
#include "ui/Screen.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int Width = 720;
constexpr int Height = 420;
} // namespace

StoredSpectraDialog::StoredSpectraDialog(std::vector<StoredCount> counts, QWidget* parent,
                                         Save save)
    : QDialog(parent), counts_(std::move(counts)) {
    FormFrame::SetUp(this, QStringLiteral("Spektra"), Width, Height, false);
    FormFrame::MakeTitle(this, QStringLiteral("Spektra výsledku"), Width);
    info_ = FormFrame::MakeLabel(this, QStringLiteral("LabelInfo"), QString(),
                                 QRect(16, 40, Width - 32, 48), 10, true);
    info_->setWordWrap(true);
    auto* plotArea = new QWidget(this);
    plotArea->setGeometry(0, 92, Width, 250);
    Screen::SetBackground(plotArea, Qt::white);
    plot_ = new MeasurementPlot(plotArea, QRect(76, 10, 620, 200));

    const int top = Height - 64;
    previous_ = new QPushButton(QStringLiteral("<< Předchozí"), this);
    previous_->setObjectName(QStringLiteral("cmdPredchozi"));
    previous_->setGeometry(20, top, 200, 50);
    next_ = new QPushButton(QStringLiteral("Další >>"), this);
    next_->setObjectName(QStringLiteral("cmdDalsi"));
    next_->setGeometry(260, top, 200, 50);
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setObjectName(QStringLiteral("cmdZavrit"));
    close->setGeometry(Width - 220, top, 200, 50);
    for (QPushButton* button : {previous_, next_, close})
        button->setFont(Screen::UiFont(12, true));
    // Steps out of range are ignored by ShowCount, so these lambdas need no bounds check.
    connect(previous_, &QPushButton::clicked, this, [this] { ShowCount(index_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowCount(index_ + 1); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    if (save) {
        constexpr int SaveRow = 62;
        // The window grows by 62 px, and the save button sits at y = Height, the top of that extra
        // row.
        setFixedSize(Width, Height + SaveRow);
        save_ = new QPushButton(QStringLiteral("Uložit N42/SPE"), this);
        save_->setObjectName(QStringLiteral("cmdUlozitN42"));
        save_->setGeometry((Width - 260) / 2, Height, 260, 50);
        save_->setFont(Screen::UiFont(12, true));
        save_->setToolTip(
            QStringLiteral("Zobrazené spektrum do souborů N42 a SPE ve složce SPEKTRA"));
        save_->setEnabled(!counts_.empty());
        connect(save_, &QPushButton::clicked, this, [this, save] {
            // index_ stays -1 until ShowCount accepts an index. With no counts that never happens,
            // so nothing is saved.
            if (index_ >= 0)
                save(index_);
        });
    }
    if (counts_.empty()) {
        info_->setText(QStringLiteral("Výsledek byl uložen bez spekter."));
        previous_->setEnabled(false);
        next_->setEnabled(false);
    } else {
        ShowCount(0);
    }
}

void StoredSpectraDialog::ShowCount(int index) {
    // An index outside the counts leaves the shown count, index_ and the buttons as they were.
    if (index < 0 || index >= int(counts_.size()))
        return;
    index_ = index;
    const StoredCount& count = counts_[size_t(index)];
    info_->setText(StoredRecomputation::Describe(count, index + 1, int(counts_.size())));
    // A count stored without a spectrum is drawn as Channels + 1 zeros.
    const std::vector<int32_t> empty(StoredSpectra::Channels + 1, 0);
    const std::vector<int32_t>& spectrum = count.spectrum.empty() ? empty : count.spectrum;
    plot_->DrawSpectrum(plotState_, spectrum, StoredRecomputation::FrameOf(count));
    // Previous is enabled only past the first count and next only before the last; a single count
    // disables both.
    previous_->setEnabled(index > 0);
    next_->setEnabled(index + 1 < int(counts_.size()));
}
