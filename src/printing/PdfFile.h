#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A finished PDF document saved into a folder (TISK of the program folder) under a name of its
// own: "<prefix>_yyyy-MM-dd_HH-mm-ss.pdf", "_2", "_3" ... when the name is taken. The document is
// written under a temporary name beside it, every write and the flush checked, its size and its
// end ("%%EOF") read back, synced and renamed, and the folder synced; on any failure no file is
// left and the reason is given in Czech.
namespace PdfFile {

struct Saved {
    bool ok = false;
    QString path;  // the file written
    QString error; // when not ok: what failed and why, naming the file
};

Saved Save(const QString& folder, const QString& prefix, const QDateTime& when,
           const QByteArray& document);

} // namespace PdfFile
