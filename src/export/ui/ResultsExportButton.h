#pragma once

#include "archive/ResultsQuery.h"

#include <QObject>

#include <functional>

class Database;
class QPushButton;
class QWidget;
struct Services;

// "Export" on the results panel Vys_list, below "Tisk": the results the list shows go to CSV and
// JSON (ListedResultsExport). The other controls of the panel stay where they are.
class ResultsExportButton final : public QObject {
    Q_OBJECT
public:
    using Listed = std::function<ResultsQuery()>;

    ResultsExportButton(QWidget* panel, Services& services, Database& data2, Listed listed);

    QPushButton* button() const { return button_; }
    void Export();
    // Why the list shown cannot be exported (empty: it can): it is told instead.
    void setRefusal(std::function<QString()> refusal) { refusal_ = std::move(refusal); }

private:
    Services& services_;
    Database& data2_;
    Listed listed_;
    std::function<QString()> refusal_;
    QPushButton* button_ = nullptr;
};
