#pragma once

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

private:
    void Build();
    template <typename Load> void Reload(Load load);
    void ShowCurrentCell();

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
};
