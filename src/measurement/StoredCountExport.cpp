/*
 * Turns one stored count of a result into an open-format spectrum and writes it to the spectrum
 * export folder. SpectrumOf copies the count's channels, times, calibration and kind, and fills
 * the instrument and title from the result and the station. When the count has no start time or no
 * calibration, it falls back and notes that in the remark. BaseName gives another station's result
 * a file name distinct from this station's. Save combines the two, writes the files and reports
 * the outcome to the worker through the dialogs.
 */
#include "measurement/StoredCountExport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "measurement/StoredRecomputation.h"
#include "spectrum/SpectrumExport.h"

#include <QSysInfo>

namespace StoredCountExport {

SpectrumOpenFormats::Spectrum SpectrumOf(const StoredCount& count, const ResultRecord& result,
                                         int position, int total, const QString& program,
                                         const QString& station) {
    using SpectrumOpenFormats::Spectrum;
    Spectrum s;
    s.channels = count.spectrum;
    // The channel count is the fixed StoredSpectra::Channels, not taken from the length of
    // count.spectrum.
    s.channelCount = StoredSpectra::Channels;
    s.realTime = count.realTime;
    s.liveTime = count.liveTime;
    s.kevPerChannel = count.kevPerChannel;
    s.kind = count.kind == StoredCount::Kind::Background ? Spectrum::Kind::Background
                                                         : Spectrum::Kind::Foreground;
    QStringList remarks;
    // An invalid start marks an older count, which takes the result's Datum_Mereni as its start
    // and says so in the remark.
    if (count.started.isValid()) {
        s.start = count.started;
    } else {
        s.start = result.Datum_Mereni;
        remarks << QStringLiteral("Začátek měření nebyl uložen (starší výsledek); uveden čas "
                                  "uložení výsledku.");
    }
    if (!count.kevPerChannel)
        remarks << QStringLiteral("Energetická kalibrace nebyla uložena.");
    // The remarks are joined by single spaces, so the remark is empty when both the start and the
    // calibration were stored.
    s.remark = remarks.join(u' ');
    s.instrument.program = program;
    s.instrument.mca =
        count.mca > 0 ? QStringLiteral("MCA-%1").arg(count.mca) : QStringLiteral("MCA");
    s.instrument.station = station.isEmpty() ? QSysInfo::machineHostName() : station;
    s.instrument.demo = count.demo;
    // Only the first line of Describe goes into the title, cut at the first newline, for example
    // "2/5: Pozadí, měření č. 1".
    s.title = QStringLiteral("Výsledek ID %1, %2, %3: %4")
                  .arg(result.ID)
                  .arg(result.Datum_Mereni.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                       result.Nazev_Kitu.trimmed(),
                       StoredRecomputation::Describe(count, position, total).section(u'\n', 0, 0));
    return s;
}

QString BaseName(const ResultRecord& result, int position, const QString& station) {
    if (station.isEmpty())
        return QStringLiteral("VYS_%1_%2").arg(result.ID).arg(position);
    QString name;
    // Each character that is not a letter or digit becomes "_": station "LAB 2-A" with ID 17 and
    // position 3 gives "VYS_LAB_2_A_17_3".
    for (const QChar c : station)
        name += c.isLetterOrNumber() ? c : QChar(u'_');
    return QStringLiteral("VYS_%1_%2_%3").arg(name).arg(result.ID).arg(position);
}

void Save(Services& services, const ResultRecord& result, const StoredCount& count, int position,
          int total, const QString& station) {
    // The files take the current time from the services' clock, and they go into the
    // SpectrumExport folder under the base name.
    const auto written = SpectrumOpenFormats::Write(
        services.path(SpectrumExport::FolderName), BaseName(result, position, station),
        SpectrumOf(count, result, position, total, services.state.shell.Program, station),
        services.clock.now());
    // On failure the worker sees only the error box with the writer's message, and the saved-files
    // notice is skipped.
    if (!written.ok) {
        services.dialogs.MessageBox(MessageIcon::Error,
                                    QStringLiteral("Spektrum se nepodařilo uložit !\r\n") +
                                        written.error);
        return;
    }
    services.dialogs.Prompt(PromptRequest::Notice(QStringLiteral("Uložení spektra"),
                                                  SpectrumOpenFormats::SavedNotice(written)));
}

} // namespace StoredCountExport
