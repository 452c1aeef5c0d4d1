/*
 * Saves a finished PDF into a folder under the first free timestamped name, creating the folder
 * first. A document that does not start with "%PDF-" and end with "%%EOF\n" is refused. The write
 * goes through AtomicFile: open, write, read-back check of size and end, then commit. Every
 * failure returns the chosen path with a Czech reason.
 */
#include "printing/PdfFile.h"

#include "core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

namespace PdfFile {

namespace {

// Tries base.pdf, then base_2.pdf, base_3.pdf and so on; two saves in the same second give
// base.pdf and base_2.pdf.
QString FreeName(const QString& folder, const QString& prefix, const QDateTime& when) {
    const QString base = prefix + u'_' + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString path = dir.filePath(n == 1 ? base + QStringLiteral(".pdf")
                                                 : base + QStringLiteral("_%1.pdf").arg(n));
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString NotSaved(const QString& path, const QString& reason) {
    return QStringLiteral("Sestavu se nepodařilo uložit do souboru %1 (%2).")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

Saved Save(const QString& folder, const QString& prefix, const QDateTime& when,
           const QByteArray& document) {
    Saved saved;
    if (!QDir().mkpath(folder)) {
        saved.error =
            QStringLiteral("Složku %1 nelze vytvořit.").arg(QDir::toNativeSeparators(folder));
        return saved;
    }
    saved.path = FreeName(folder, prefix, when);
    const QByteArray end = QByteArrayLiteral("%%EOF\n");
    // The end must match "%%EOF\n" exactly; the error still names the path that would have been
    // used.
    if (!document.startsWith("%PDF-") || !document.endsWith(end)) {
        saved.error = NotSaved(saved.path, QStringLiteral("sestava není úplná"));
        return saved;
    }
    AtomicFile file(saved.path);
    saved.ok =
        file.open() && file.write(document) && file.check(document.size(), end) && file.commit();
    if (!saved.ok)
        saved.error = NotSaved(saved.path, file.reason());
    return saved;
}

} // namespace PdfFile
