#pragma once

#include "archive/SharedResultsList.h"

#include <QObject>

#include <functional>
#include <memory>

class Database;
class MainScreen;
class QTableView;
class ResultsList;
class SelectionDialog;
struct Services;

// The results panel Vys_list: the grid Grid_v and the buttons "Info", "Vyber" (the selection
// dialog Form11), "Zruš" and "Tisk" (the report), lvButtons_H1(20..23), built into the main
// window's panel. It shows its ResultsList and forwards clicks to it.
class ResultsPanel final : public QObject {
    Q_OBJECT
public:
    using ShowStoredResult = std::function<void(int code)>;
    using KitNames = std::function<QStringList()>;

    ResultsPanel(MainScreen& mainWindow, Services& services, Database& data2,
                 ShowStoredResult showStored, KitNames kitNames);
    ~ResultsPanel() override;

    // "Výsledky měření": today's results in order of ID.
    void LoadToday();
    // The shared archive's results of the selection, shown when the archive answers (Form11's
    // "Ok" and "Vše ..." with "Všechna pracoviště"; the dialog's two wait meanwhile).
    void LoadArchive(const ResultsQuery& query, SelectionDialog* dialog = nullptr);

    void Info();   // Command::ResultInfo
    void Select(); // Command::ResultSelect: Form11, modal
    void Delete(); // Command::ResultDelete
    void Print();  // Command::ResultPrint

    // The folder of the PDF reports: TISK in the program folder.
    QString pdfFolder() const;
    // Tests: never the system's printer (as when none is set up).
    void setPdfOnly(bool pdfOnly) { pdfOnly_ = pdfOnly; }
    // Called with Form11 when it opens (tests drive it from here).
    void setSelectionOpened(std::function<void(SelectionDialog&)> opened) {
        selectionOpened_ = std::move(opened);
    }

    ResultsList& logic() { return *list_; }
    QTableView* grid() const { return grid_; }

    // A station of the shared archive: Form11 offers "Všechna pracoviště", and the list can show
    // the results of every station, read from the archive; show opens an archived result.
    void setSharedResults(SharedResults* source, SharedResultsList::ShowArchived show);
    // The list shows the shared archive (the list of this station otherwise).
    bool showsArchive() const { return archiveShown_; }
    SharedResultsList* archive() { return shared_.get(); }

private:
    void Build();
    template <typename Load> void Reload(Load load);
    void ShowCurrentCell();
    int currentRow() const;
    int currentColumn() const;
    // The rows of this station (from Results.mdb) or of the archive in Grid_v.
    void ShowModel(bool archive);
    // The panel and the tool bar wait while the archive or the printer is asked.
    void SetBusy(bool busy);

    MainScreen& mainWindow_;
    Services& services_;
    Database& data2_;
    std::unique_ptr<ResultsList> list_;
    KitNames kitNames_;
    bool pdfOnly_ = false;
    bool printing_ = false;
    std::function<void(SelectionDialog&)> selectionOpened_;
    QTableView* grid_ = nullptr;
    bool syncing_ = false;
    std::unique_ptr<SharedResultsList> shared_;
    bool archiveShown_ = false;
};
