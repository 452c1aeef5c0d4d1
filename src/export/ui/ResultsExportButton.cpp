/*
 * Puts an Export button on the results panel; a click first asks the refusal callback, and a
 * non-empty text is shown in an information box instead of exporting. Otherwise the selection the
 * listed callback returns at that moment goes to ListedResultsExport.
 */
#include "export/ui/ResultsExportButton.h"

#include "core/Dialogs.h"
#include "core/Services.h"
#include "export/ListedResultsExport.h"
#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QPushButton>

ResultsExportButton::ResultsExportButton(QWidget* panel, Services& services, Database& data2,
                                         Listed listed)
    : QObject(panel), services_(services), data2_(data2), listed_(std::move(listed)) {
    // The fifth place of the column of "Info", "Vyber", "Zruš" and "Tisk", in their size.
    button_ = Buttons::Make(panel, QStringLiteral("cmdExport"), QStringLiteral("Export"),
                            Screen::TwipsRect(8760, 120 + 4 * 960, 1800, 780),
                            QStringLiteral("Export zobrazených výsledků do souborů CSV a JSON"));
    button_->setFont(Screen::UiFont(12, true));
    connect(button_, &QPushButton::clicked, this, &ResultsExportButton::Export);
}

void ResultsExportButton::Export() {
    // With no refusal callback set, the list can always be exported.
    const QString refused = refusal_ ? refusal_() : QString();
    if (!refused.isEmpty()) {
        services_.dialogs.MessageBox(MessageIcon::Information, refused);
        return;
    }
    ListedResultsExport::ExportListed(services_, data2_, listed_());
}
