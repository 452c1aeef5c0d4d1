/*
 * Runs the results panel's export. It first checks that the results database is open. It then has
 * ResultsExport.WriteFiles write both files into the export folder, under names taken from the
 * clock's current time. Finally it tells the worker how many results went out and which files hold
 * them, or, on failure, why the export failed.
 */
#include "export/ListedResultsExport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "export/ResultsExport.h"
#include "records/Database.h"

#include <QDir>
#include <QFileInfo>

namespace ListedResultsExport {

void ExportListed(Services& services, Database& data2, const ResultsQuery& listed) {
    if (!data2.isOpen()) {
        services.dialogs.MessageBox(
            MessageIcon::Error,
            QStringLiteral("Databáze výsledků není otevřena, výsledky nelze exportovat."));
        return;
    }
    // One reading of the time serves both the file names and the JSON creation time, so the two
    // always agree.
    const QDateTime now = services.clock.now();
    const QString folder = services.path(ResultsExport::FolderName);
    ResultsExport::JsonContext context{now, services.state.shell.Program, listed};
    const ResultsExport::Written written = ResultsExport::WriteFiles(
        data2.handle(), listed, folder, ResultsExport::BaseName(now), context);
    if (!written.ok) {
        services.dialogs.MessageBox(MessageIcon::Error,
                                    QStringLiteral("Export výsledků se nepodařil.\r\n") +
                                        written.error);
        return;
    }
    // The prompt lists only the file names; the folder is named once, with native separators.
    const QString crLf = QStringLiteral("\r\n");
    services.dialogs.Prompt(PromptRequest::Notice(
        QStringLiteral("Export výsledků"),
        QStringLiteral("Počet exportovaných výsledků : %1").arg(written.count) + crLf +
            QStringLiteral("Soubory :") + crLf + QFileInfo(written.csvPath).fileName() + crLf +
            QFileInfo(written.jsonPath).fileName() + crLf + QStringLiteral("ve složce ") +
            QDir::toNativeSeparators(folder)));
}

} // namespace ListedResultsExport
