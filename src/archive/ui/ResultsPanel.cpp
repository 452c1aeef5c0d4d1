/*
 * Drives the results panel: a single QTableView, Grid_v, and four command buttons (Info, Vyber,
 * Zruš, Tisk). The view shows either this station's ResultsList model or the shared archive's
 * SharedResultsModel held by SharedResultsList, and archiveShown_ records which. ShowModel swaps
 * the model, column widths and currentChanged hookup. ShowCurrentCell pushes the list's current
 * cell back into the view under syncing_. Archive loads answer later, and LoadArchive switches
 * models only on success. Reload shows this station's list at once and cancels any archive answer
 * still to come. Print takes rows from whichever model is shown and delivers PdfPagePainter pages
 * through ReportDelivery.
 */
#include "archive/ui/ResultsPanel.h"

#include "archive/ResultsList.h"
#include "archive/ResultsReport.h"
#include "archive/SharedResultsModel.h"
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
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using Screen::Twips;
using Screen::TwipsRect;

namespace {

constexpr int RowHeightPx = 26;

} // namespace

// The panel is parented to the main window's widget and builds its widgets at construction.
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
    grid_->setGeometry(TwipsRect(120, 120, 8400, 7300));
    Grid::SetUp(grid_, Grid::Look{9, RowHeightPx, QAbstractItemView::SingleSelection, true,
                                  QColor(0, 84, 166), Qt::white});
    ShowModel(false);
    // Clicks go to whichever list is shown, converted to 1-based rows.
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (archiveShown_)
            shared_->CellClicked(index.row() + 1, index.column());
        else
            list_->CellClicked(index.row() + 1, index.column());
    });

    const std::pair<Command, const char16_t*> buttons[] = {{Command::ResultInfo, u"Info"},
                                                           {Command::ResultSelect, u"Vyber"},
                                                           {Command::ResultDelete, u"Zruš"},
                                                           {Command::ResultPrint, u"Tisk"}};
    // The four buttons stack down the right side, 960 twips apart.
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

// archive true requires shared_, which setSharedResults creates. archiveShown_ is set even when
// the model is already shown.
void ResultsPanel::ShowModel(bool archive) {
    QAbstractItemModel* model = archive ? static_cast<QAbstractItemModel*>(&shared_->grid())
                                        : static_cast<QAbstractItemModel*>(&list_->grid());
    archiveShown_ = archive;
    // The same model keeps its selection model, column setup and currentChanged connection.
    if (grid_->model() == model)
        return;
    // setModel gives the view a new selection model; the old one is deleted later.
    QItemSelectionModel* before = grid_->selectionModel();
    grid_->setModel(model);
    if (before)
        before->deleteLater();
    // The widths of the columns are fixed; at this size the longest time and name fit. Hidden
    // columns keep their values in the model for the deletion prompt and the report. The
    // archive's station follows the time.
    if (archive) {
        shared_->grid().setCellFont(grid_->font());
        Grid::SetColumnWidths(grid_, SharedResultsModel::ColumnCount,
                              &SharedResultsModel::ColumnWidthTwips);
        QHeaderView* header = grid_->horizontalHeader();
        // Moves the station to visual position 2; the model's column order is unchanged.
        header->moveSection(header->visualIndex(SharedResultsModel::StationColumn), 2);
        // Station names often differ only at their end ("Radiofarmacie 1", "... 2").
        grid_->setTextElideMode(Qt::ElideMiddle);
    } else {
        Grid::SetColumnWidths(grid_, ResultsGridModel::ColumnCount,
                              &ResultsGridModel::ColumnWidthTwips);
        grid_->setTextElideMode(Qt::ElideRight);
    }
    TouchScroll::FitColumns(grid_, 3); // the kit's name
    // Connects to the new selection model each time, since the old one and its connection go with
    // deleteLater.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // syncing_ is set while ShowCurrentCell moves the view, so that move is not
                // written back to the list.
                if (syncing_ || !current.isValid())
                    return;
                if (archiveShown_)
                    shared_->setCurrentCell(current.row() + 1, current.column());
                else
                    list_->setCurrentCell(current.row() + 1, current.column());
            });
}

void ResultsPanel::setSharedResults(SharedResults* source, SharedResultsList::ShowArchived show) {
    // The view is switched to this station's list before shared_ is destroyed, so it never holds a
    // model that has been deleted.
    if (archiveShown_)
        ShowModel(false);
    shared_.reset();
    // A null source leaves no archive, so Select offers no all-stations choice.
    if (!source)
        return;
    shared_ = std::make_unique<SharedResultsList>(services_, *source, std::move(show));
    // A block that cannot be read later (the server went away) stays "…" and is said once.
    connect(&shared_->grid(), &SharedResultsModel::readFailed, this, [this](const QString& error) {
        services_.status.ShowStatusMessage(
            QStringLiteral("Archiv výsledků nelze přečíst: ") + error, 5);
    });
}

// When archiveShown_ is true, shared_ must exist; ShowModel(true) is reached only from
// LoadArchive.
int ResultsPanel::currentRow() const {
    return archiveShown_ ? shared_->currentRow() : list_->currentRow();
}

int ResultsPanel::currentColumn() const {
    return archiveShown_ ? shared_->currentColumn() : list_->currentColumn();
}

// Disables both the panel and the toolbar while an archive read or print delivery runs.
void ResultsPanel::SetBusy(bool busy) {
    mainWindow_.panel(MainScreen::Panel::Vys_list)->setEnabled(!busy);
    mainWindow_.SetToolbarEnabled(busy ? 0 : 1);
}

void ResultsPanel::LoadArchive(const ResultsQuery& query, SelectionDialog* dialog) {
    services_.status.ShowStatusMessage(QStringLiteral("Čtu archiv výsledků všech pracovišť ..."),
                                       60);
    // QPointer becomes null if the dialog closes before the archive answers.
    QPointer<SelectionDialog> waiting(dialog);
    if (waiting)
        waiting->setReading(true);
    // The archive answers later; until then the list shows what it showed.
    shared_->Load(query, [this, waiting](bool ok, const QString& error) {
        if (waiting)
            waiting->setReading(false);
        // On failure the shown list stays as it was; the message says which list that is.
        if (!ok) {
            services_.status.ShowStatusMessage(QString(), 0);
            services_.dialogs.MessageBox(
                MessageIcon::Warning,
                QStringLiteral("Archiv výsledků všech pracovišť je nedostupný (%1).\r\n")
                        .arg(error) +
                    (archiveShown_
                         ? QStringLiteral("Seznam zůstává, jak byl.")
                         : QStringLiteral("Seznam ukazuje dál výsledky tohoto pracoviště.")));
            return;
        }
        services_.status.ShowStatusMessage(
            QStringLiteral("Seznam ukazuje archiv výsledků všech pracovišť."), 3);
        // The view is hidden while the model swaps, then the list's current cell is shown.
        grid_->hide();
        ShowModel(true);
        ShowCurrentCell();
        grid_->show();
    });
}

// Used for every load of this station's list.
template <typename Load> void ResultsPanel::Reload(Load load) {
    // Grid_v is hidden while its rows change; this station's list replaces the archive's, and
    // an archive's answer still to come is dropped.
    grid_->hide();
    if (shared_)
        shared_->Cancel();
    ShowModel(false);
    load();
    ShowCurrentCell();
    grid_->show();
}

// The list's 1-based row becomes the view's 0-based index, and the whole row is selected.
void ResultsPanel::ShowCurrentCell() {
    const QModelIndex current = grid_->model()->index(currentRow() - 1, currentColumn());
    syncing_ = true;
    grid_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    syncing_ = false;
    grid_->scrollTo(current);
}

void ResultsPanel::LoadToday() {
    Reload([this] { list_->LoadToday(); });
}

// The view's current cell is passed to the list before Info, so Info reports the cell the user
// chose.
void ResultsPanel::Info() {
    const QModelIndex current = grid_->currentIndex();
    if (current.isValid()) {
        if (archiveShown_)
            shared_->setCurrentCell(current.row() + 1, current.column());
        else
            list_->setCurrentCell(current.row() + 1, current.column());
    }
    // The orange of the shown result is not hidden under the selection's colour meanwhile.
    grid_->clearSelection();
    if (archiveShown_) {
        // The counts come from the archive; nothing else starts meanwhile.
        shared_->Info([this](bool waiting) { SetBusy(waiting); });
    } else {
        list_->Info();
    }
    ShowCurrentCell();
}

// shown is set after the dialog is built; the callbacks read it by reference while exec runs.
// archive() is true only with an archive available and the dialog's all-stations choice on.
void ResultsPanel::Select() {
    SelectionDialog* shown = nullptr;
    auto archive = [this, &shown] { return shared_ && shown && shown->allStations(); };
    SelectionDialog dialog(
        services_.clock.now().date(), kitNames_ ? kitNames_() : QStringList(),
        [this, archive, &shown](const ResultsSelection::Range& range) {
            if (archive()) {
                ResultsQuery query;
                // A ranged query uses mode 1; the all-results callback passes a default
                // ResultsQuery.
                query.mode = 1;
                query.from = range.from;
                query.to = range.to;
                query.kits = range.kits;
                LoadArchive(query, shown);
                return;
            }
            // range is captured by reference; Reload runs load() before returning, while range is
            // still valid.
            Reload([this, &range] {
                list_->LoadResultsList(1, range.from, range.to, range.kits,
                                       ResultsQuery::Order::ByDatum);
            });
        },
        [this, archive, &shown] {
            if (archive())
                LoadArchive(ResultsQuery{}, shown);
            else
                Reload([this] { list_->LoadResultsList(0, {}, {}); });
        },
        mainWindow_.widget());
    shown = &dialog;
    // The all-stations choice is offered only when an archive exists, and it is preset when the
    // archive is shown.
    if (shared_)
        dialog.OfferAllStations(archiveShown_);
    FormFrame::CentreOver(&dialog, mainWindow_.widget());
    if (selectionOpened_)
        QTimer::singleShot(0, &dialog, [this, &dialog] { selectionOpened_(dialog); });
    dialog.exec();
}

void ResultsPanel::Delete() {
    if (archiveShown_)
        shared_->Delete();
    else
        list_->Delete();
    ShowCurrentCell();
}

QString ResultsPanel::pdfFolder() const {
    return services_.path(QStringLiteral("TISK"));
}

void ResultsPanel::Print() {
    // printing_ blocks a second Print while ReadAll or delivery is still running.
    if (printing_)
        return;
    ResultsReport::Rows rows;
    if (archiveShown_) {
        // Every row of the selection is read from the archive first.
        printing_ = true;
        const bool read = shared_->ReadAll([this](bool waiting) { SetBusy(waiting); });
        printing_ = false;
        // A failed or dropped archive read prints nothing.
        if (!read)
            return;
        // The lambdas keep a reference to the model, so they are valid only during this call.
        const SharedResultsModel& model = shared_->grid();
        // gridRows counts the single placeholder row when the selection is empty.
        rows.count = model.gridRows();
        rows.cells = [&model](int gridRow) { return model.rowCells(gridRow); };
        rows.origin = [&model](int gridRow) {
            const SharedResults::Row* row = model.archivedRow(gridRow);
            return row ? ResultsReport::Rows::Origin{row->key.station, row->deleted}
                       : ResultsReport::Rows::Origin{};
        };
    } else {
        const ResultsGridModel& model = list_->grid();
        rows.count = model.gridRows();
        rows.cells = [&model](int gridRow) { return model.rowCells(gridRow); };
        rows.extras = [this, &model](int gridRow) {
            return ResultsReport::StoredExtras(data2_, model.rowKey(gridRow));
        };
    }

    const QString title = QStringLiteral("Radiochemická čistota / účinnost značení");
    PdfPagePainter painter({title, services_.state.shell.CurrentUserName});
    ResultsReport::PrintResultsReport(services_, painter, rows);
    // A report with no documents is not delivered.
    if (painter.documents().empty())
        return;

    ReportDelivery::Options options;
    options.folder = pdfFolder();
    options.filePrefix = QStringLiteral("Vysledky");
    options.jobName = QStringLiteral("Radiochemická čistota");
    options.promptTitle = QStringLiteral("Tisk výsledků");
    // pdfOnly_ limits delivery to PDF files in the TISK folder.
    options.usePrinter = !pdfOnly_;
    // The screen stays alive while the print server is asked; nothing else starts meanwhile.
    printing_ = true;
    SetBusy(true);
    ReportDelivery delivery(services_, std::move(options));
    delivery.Deliver(painter.documents());
    SetBusy(false);
    printing_ = false;
}
