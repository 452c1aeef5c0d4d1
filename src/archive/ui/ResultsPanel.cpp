#include "archive/ui/ResultsPanel.h"

#include "archive/ResultsList.h"
#include "archive/ResultsReport.h"
#include "archive/ui/SelectionDialog.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "printing/PdfPagePainter.h"
#include "printing/ReportDelivery.h"
#include "ui/FormFrame.h"
#include "ui/Grid.h"
#include "ui/MainScreen.h"
#include "ui/Screen.h"
#include "ui/TouchScroll.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using Screen::Twips;
using Screen::TwipsRect;

namespace {

constexpr int RowHeightPx = 26;

} // namespace

ResultsPanel::ResultsPanel(MainScreen& mainWindow, Services& services, Database& data2,
                           ShowStoredResult showStored, KitNames kitNames)
    : QObject(mainWindow.widget()), mainWindow_(mainWindow), services_(services), data2_(data2),
      list_(std::make_unique<ResultsList>(services, data2, std::move(showStored))),
      kitNames_(std::move(kitNames)) {
    Build();
}

ResultsPanel::~ResultsPanel() = default;

void ResultsPanel::Build() {
    QFrame* panel = mainWindow_.panel(MainScreen::Panel::Vys_list);

    grid_ = new QTableView(panel);
    grid_->setObjectName(QStringLiteral("Grid_v"));
    grid_->setModel(&list_->grid());
    grid_->setGeometry(TwipsRect(120, 120, 8400, 7300));
    // The widths of the columns are fixed; at this size the longest time and name fit. Hidden
    // columns keep their values in the model for the deletion prompt and the report.
    Grid::SetUp(grid_, Grid::Look{9, RowHeightPx, QAbstractItemView::SingleSelection, true,
                                  QColor(0, 84, 166), Qt::white});
    Grid::SetColumnWidths(grid_, ResultsGridModel::ColumnCount,
                          &ResultsGridModel::ColumnWidthTwips);
    TouchScroll::FitColumns(grid_, 3); // the kit's name
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        list_->CellClicked(index.row() + 1, index.column());
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!syncing_ && current.isValid())
                    list_->setCurrentCell(current.row() + 1, current.column());
            });

    const std::pair<Command, const char16_t*> buttons[] = {{Command::ResultInfo, u"Info"},
                                                           {Command::ResultSelect, u"Vyber"},
                                                           {Command::ResultDelete, u"Zruš"},
                                                           {Command::ResultPrint, u"Tisk"}};
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = mainWindow_.addCommandButton(
            buttons[i].first, panel, QString::fromUtf16(buttons[i].second), QString(),
            TwipsRect(8760, 120 + i * 960, 1800, 780));
        button->setFont(Screen::UiFont(12, true));
    }
    mainWindow_.setCommand(Command::ResultInfo, [this] { Info(); });
    mainWindow_.setCommand(Command::ResultSelect, [this] { Select(); });
    mainWindow_.setCommand(Command::ResultDelete, [this] { Delete(); });
    mainWindow_.setCommand(Command::ResultPrint, [this] { Print(); });
}

template <typename Load> void ResultsPanel::Reload(Load load) {
    // Grid_v is hidden while its rows change.
    grid_->hide();
    load();
    ShowCurrentCell();
    grid_->show();
}

void ResultsPanel::ShowCurrentCell() {
    const QModelIndex current =
        list_->grid().index(list_->currentRow() - 1, list_->currentColumn());
    syncing_ = true;
    grid_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    syncing_ = false;
    grid_->scrollTo(current);
}

void ResultsPanel::LoadToday() {
    Reload([this] { list_->LoadToday(); });
}

void ResultsPanel::Info() {
    const QModelIndex current = grid_->currentIndex();
    if (current.isValid())
        list_->setCurrentCell(current.row() + 1, current.column());
    // The orange of the shown result is not hidden under the selection's colour meanwhile.
    grid_->clearSelection();
    list_->Info();
    ShowCurrentCell();
}

void ResultsPanel::Select() {
    SelectionDialog dialog(
        services_.clock.now().date(), kitNames_ ? kitNames_() : QStringList(),
        [this](const ResultsSelection::Range& range) {
            Reload([this, &range] {
                list_->LoadResultsList(1, range.from, range.to, range.kits,
                                       ResultsQuery::Order::ByDatum);
            });
        },
        [this] { Reload([this] { list_->LoadResultsList(0, {}, {}); }); }, mainWindow_.widget());
    FormFrame::CentreOver(&dialog, mainWindow_.widget());
    if (selectionOpened_)
        QTimer::singleShot(0, &dialog, [this, &dialog] { selectionOpened_(dialog); });
    dialog.exec();
}

void ResultsPanel::Delete() {
    list_->Delete();
    ShowCurrentCell();
}

QString ResultsPanel::pdfFolder() const {
    return services_.path(QStringLiteral("TISK"));
}

void ResultsPanel::Print() {
    if (printing_)
        return;
    const ResultsGridModel& model = list_->grid();
    ResultsReport::Rows rows;
    rows.count = model.gridRows();
    rows.cells = [&model](int gridRow) { return model.rowCells(gridRow); };
    rows.extras = [this, &model](int gridRow) {
        return ResultsReport::StoredExtras(data2_, model.rowKey(gridRow));
    };

    const QString title = QStringLiteral("Radiochemická čistota / účinnost značení");
    PdfPagePainter painter({title, services_.state.shell.CurrentUserName});
    ResultsReport::PrintResultsReport(services_, painter, rows);
    if (painter.documents().empty())
        return;

    ReportDelivery::Options options;
    options.folder = pdfFolder();
    options.filePrefix = QStringLiteral("Vysledky");
    options.jobName = QStringLiteral("Radiochemická čistota");
    options.promptTitle = QStringLiteral("Tisk výsledků");
    options.usePrinter = !pdfOnly_;
    // The screen stays alive while the print server is asked; nothing else starts meanwhile.
    printing_ = true;
    QWidget* panel = mainWindow_.panel(MainScreen::Panel::Vys_list);
    panel->setEnabled(false);
    mainWindow_.SetToolbarEnabled(0);
    ReportDelivery delivery(services_, std::move(options));
    delivery.Deliver(painter.documents());
    panel->setEnabled(true);
    mainWindow_.SetToolbarEnabled(1);
    printing_ = false;
}
