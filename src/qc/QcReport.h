#pragma once

#include "qc/QcSettings.h"
#include "records/CheckTable.h"

#include <QDateTime>
#include <QString>

#include <vector>

class ReportPainter;
struct Services;

// The monthly report of the detector's checks for the record an inspector asks for: the
// month's trend of the daily checks (the peak's energy, the FWHM and the decay-corrected net
// rate against their tolerance bands, drawn by the trend's own chart code), every check of the
// month with its values and verdicts, a summary and a line to sign. Landscape pages drawn
// through printing's ReportPainter, like the results report.
namespace QcReport {

// "březen 2026".
QString MonthText(int year, int month);

// The report's title, which the document's metadata carries too.
QString Title(int year, int month);

struct Content {
    int year = 0;
    int month = 0;
    std::vector<CheckRow> checks; // of the month, oldest first (CheckStore::Month)
    QcSettings settings;          // the tolerances and the reference the bands show
    QString program;              // "Tavorin_2k"
    QString user;                 // who prints it
    QDateTime printed;
};

// Draws the report. A failed step is reported as "Chyba : ..." and the report goes on, as the
// results report does. Returns the number of pages drawn.
int PrintMonthlyReport(Services& services, ReportPainter& painter, const Content& content);

} // namespace QcReport
