#pragma once

#include "archive/SharedResults.h"
#include "archiveread/ArchiveReader.h"
#include "archivesync/ArchiveConfig.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <unordered_map>

class QThread;

// The shared archive as the results list reads it ("Všechna pracoviště"), on the screen's thread:
// each question goes by queued signal to the reader on its worker thread, started at the first
// question (a station that never reads the archive opens no second connection), and each answer
// comes back by queued signal to the callback of its question. Nothing here waits.
class ArchiveReading final : public QObject, public SharedResults {
    Q_OBJECT
public:
    ArchiveReading(const ArchiveConfig& config, ArchiveReader::Settings settings);
    explicit ArchiveReading(const ArchiveConfig& config);
    ~ArchiveReading() override;

    // Stops the reader (at once); a question still open is answered as not read.
    void Stop();

    QString station() const override { return station_; }
    quint64 NewSelection() override { return ++selections_; }
    void Forget(quint64 selection) override { forgotten_->Forget(selection); }
    void ReadRows(quint64 selection, const ResultsQuery& query, qint64 offset, int limit,
                  qint64 total, QObject* context, RowsAnswer answer) override;
    void CountRows(quint64 selection, const ResultsQuery& query, QObject* context,
                   CountAnswer answer) override;
    void ReadCounts(const Key& key, QObject* context, CountsAnswer answer) override;

signals:
    void read(const ArchiveReadRequest& request);

private:
    using Handler = std::function<void(const ArchiveReadAnswer&)>;
    void Ask(ArchiveReadRequest request, QObject* context, Handler handler);
    void OnAnswered(const ArchiveReadAnswer& answer);

    struct Waiting {
        QPointer<QObject> context;
        Handler handler;
    };

    QString station_;
    ArchiveReader::Settings settings_;
    std::shared_ptr<ForgottenSelections> forgotten_ = std::make_shared<ForgottenSelections>();
    std::unique_ptr<QThread> thread_;
    ArchiveReader* reader_ = nullptr; // lives on thread_
    std::unordered_map<quint64, Waiting> waiting_;
    quint64 tickets_ = 0;
    quint64 selections_ = 0;
    bool stopped_ = false;
};
