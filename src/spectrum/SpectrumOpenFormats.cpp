/*
 * Turns one spectrum into the N42 XML and SPE texts and writes both files. ServiceSpectrum
 * assembles a Spectrum from the application state and the MCA's last read. CalibrationOf derives
 * the energy coefficients, N42 and Spe serialize the spectrum, and Write places both files in one
 * folder. Number and Duration give both formats the same locale-free number text. Count lets a
 * spectrum claim more channels than its span holds, since missing channels read as zero.
 */
#include "spectrum/SpectrumOpenFormats.h"

#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "spectrum/PlotMath.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>
#include <QXmlStreamWriter>

#include <charconv>

namespace SpectrumOpenFormats {

namespace {

// A channel past the end of the span counts as 0. This keeps N42 and Spe from reading outside the
// data when channelCount exceeds the span.
int32_t Count(const Spectrum& s, int channel) {
    return channel < int(s.channels.size()) ? s.channels[size_t(channel)] : 0;
}

// Converting the time to its own offset makes the ISO text carry an explicit numeric UTC offset
// rather than a bare local time.
QString IsoWithOffset(const QDateTime& when) {
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

// The station and address are left out when empty. With station "PC1", mca "MCA-1" and no address,
// the result is "PC1, MCA-1".
QString Identifier(const Instrument& i) {
    QStringList parts;
    if (!i.station.isEmpty())
        parts << i.station;
    parts << i.mca;
    if (!i.address.isEmpty())
        parts << QStringLiteral("adresa ") + i.address;
    return parts.join(QStringLiteral(", "));
}

QString DetectorDescription(const Instrument& i) {
    return i.demo ? QStringLiteral("Demonstrační verze: simulované spektrum, bez detektoru")
                  : QStringLiteral("Scintilační detektor na %1, 1024 kanálů").arg(i.mca);
}

QString CalibrationRemark(const Calibration& c) {
    return c.calibrated ? QStringLiteral("Energie kanálu n (n = x + 1) je n krát keV na kanál "
                                         "podle kalibračního píku Cs-137.")
                        : QStringLiteral("Bez energetické kalibrace: energie je číslo kanálu.");
}

// NotSpecified, and any value outside the three enumerators, ends up as "NotSpecified".
const char* ClassCode(Spectrum::Kind kind) {
    switch (kind) {
    case Spectrum::Kind::Foreground:
        return "Foreground";
    case Spectrum::Kind::Background:
        return "Background";
    case Spectrum::Kind::NotSpecified:
        break;
    }
    return "NotSpecified";
}

} // namespace

// The format-less to_chars gives the shortest text that reads back as the same double, independent
// of the locale: 0.5 gives "0.5" and 600 gives "600".
QString Number(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// 600 seconds gives "PT600S".
QString Duration(double seconds) {
    return QStringLiteral("PT") + Number(seconds) + u'S';
}

// Only a positive keV per channel counts. An absent, zero or negative value keeps the defaults 1,
// 1, 0 and calibrated false. With 0.5 keV per channel, c0 = c1 = 0.5, so channel 1 (x = 0) gets
// 0.5 keV and channel 2 (x = 1) gets 1.0 keV.
Calibration CalibrationOf(const Spectrum& spectrum) {
    Calibration c;
    if (spectrum.kevPerChannel && *spectrum.kevPerChannel > 0) {
        c.c0 = c.c1 = *spectrum.kevPerChannel;
        c.calibrated = true;
    }
    return c;
}

// The elements come in the order instrument, detector, calibration, measurement. The Spectrum
// element refers to the detector and the calibration by the id attributes written earlier. Title
// and remark each become their own Remark element when not empty.
QByteArray N42(const Spectrum& s, const QDateTime& created, const QString& uuid) {
    const Calibration calibration = CalibrationOf(s);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    // As the default namespace, every element written after this lies in the N42 namespace.
    xml.writeDefaultNamespace(QString::fromLatin1(N42Namespace));
    xml.writeStartElement(QStringLiteral("RadInstrumentData"));
    xml.writeAttribute(QStringLiteral("n42DocUUID"), uuid);
    xml.writeAttribute(QStringLiteral("n42DocDateTime"), IsoWithOffset(created));
    if (!s.title.isEmpty())
        xml.writeTextElement(QStringLiteral("Remark"), s.title);
    if (!s.remark.isEmpty())
        xml.writeTextElement(QStringLiteral("Remark"), s.remark);
    xml.writeTextElement(QStringLiteral("RadInstrumentDataCreatorName"), s.instrument.program);

    xml.writeStartElement(QStringLiteral("RadInstrumentInformation"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RadInstrumentInformation-1"));
    xml.writeTextElement(QStringLiteral("RadInstrumentManufacturerName"),
                         QStringLiteral("neuvedeno"));
    xml.writeTextElement(QStringLiteral("RadInstrumentIdentifier"), Identifier(s.instrument));
    xml.writeTextElement(QStringLiteral("RadInstrumentModelName"),
                         QStringLiteral("Mnohokanálový analyzátor %1").arg(s.instrument.mca));
    xml.writeTextElement(QStringLiteral("RadInstrumentClassCode"), QStringLiteral("Other"));
    xml.writeStartElement(QStringLiteral("RadInstrumentVersion"));
    xml.writeTextElement(QStringLiteral("RadInstrumentComponentName"), QStringLiteral("Software"));
    xml.writeTextElement(QStringLiteral("RadInstrumentComponentVersion"), s.instrument.program);
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("RadDetectorInformation"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RadDetectorInformation-1"));
    xml.writeTextElement(QStringLiteral("RadDetectorName"), s.instrument.mca);
    xml.writeTextElement(QStringLiteral("RadDetectorCategoryCode"), QStringLiteral("Gamma"));
    xml.writeTextElement(QStringLiteral("RadDetectorKindCode"), QStringLiteral("Other"));
    xml.writeTextElement(QStringLiteral("RadDetectorDescription"),
                         DetectorDescription(s.instrument));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("EnergyCalibration"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("EnergyCalibration-1"));
    xml.writeTextElement(QStringLiteral("Remark"), CalibrationRemark(calibration));
    // The three coefficients c0, c1 and c2, separated by single spaces.
    xml.writeTextElement(QStringLiteral("CoefficientValues"), Number(calibration.c0) + u' ' +
                                                                  Number(calibration.c1) + u' ' +
                                                                  Number(calibration.c2));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("RadMeasurement"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RadMeasurement-1"));
    xml.writeTextElement(QStringLiteral("MeasurementClassCode"),
                         QString::fromLatin1(ClassCode(s.kind)));
    xml.writeTextElement(QStringLiteral("StartDateTime"), IsoWithOffset(s.start));
    xml.writeTextElement(QStringLiteral("RealTimeDuration"), Duration(s.realTime));
    xml.writeStartElement(QStringLiteral("Spectrum"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("Spectrum-1"));
    // These references must match the id values written for RadDetectorInformation and
    // EnergyCalibration above. Renaming either id without renaming its reference breaks the link.
    xml.writeAttribute(QStringLiteral("radDetectorInformationReference"),
                       QStringLiteral("RadDetectorInformation-1"));
    xml.writeAttribute(QStringLiteral("energyCalibrationReference"),
                       QStringLiteral("EnergyCalibration-1"));
    xml.writeTextElement(QStringLiteral("LiveTimeDuration"), Duration(s.liveTime));
    // The counts of channels 1..channelCount, separated by single spaces with none leading or
    // trailing. The reserve is only a size hint.
    QString data;
    data.reserve(s.channelCount * 6);
    for (int channel = 1; channel <= s.channelCount; ++channel) {
        if (channel > 1)
            data += u' ';
        data += QString::number(Count(s, channel));
    }
    xml.writeStartElement(QStringLiteral("ChannelData"));
    xml.writeAttribute(QStringLiteral("compressionCode"), QStringLiteral("None"));
    xml.writeCharacters(data);
    xml.writeEndElement();
    xml.writeEndElement(); // Spectrum
    xml.writeEndElement(); // RadMeasurement
    xml.writeEndElement(); // RadInstrumentData
    xml.writeEndDocument();
    return out;
}

// Each SPE section is a "$KEY:" line followed by its value lines. Everything is joined with CR LF,
// a final CR LF is added, and the text is encoded as UTF-8.
QByteArray Spe(const Spectrum& s) {
    const Calibration calibration = CalibrationOf(s);
    QStringList lines;
    lines << QStringLiteral("$SPEC_ID:")
          << (s.title.isEmpty() ? QStringLiteral("Spektrum") : s.title).simplified();
    lines << QStringLiteral("$SPEC_REM:") << QStringLiteral("DET# ") + s.instrument.mca
          << QStringLiteral("DETDESC# ") + Identifier(s.instrument) + QStringLiteral("; ") +
                 DetectorDescription(s.instrument)
          << QStringLiteral("AP# ") + s.instrument.program << CalibrationRemark(calibration);
    if (!s.remark.isEmpty())
        lines << s.remark.simplified();
    lines << QStringLiteral("$DATE_MEA:")
          << s.start.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    // The live time comes first, then the real time.
    lines << QStringLiteral("$MEAS_TIM:") << Number(s.liveTime) + u' ' + Number(s.realTime);
    // The first and last channel index, counted from 0: 1024 channels give "0 1023", with the
    // program's channel 1 at index 0.
    lines << QStringLiteral("$DATA:") << QStringLiteral("0 %1").arg(s.channelCount - 1);
    for (int channel = 1; channel <= s.channelCount; ++channel)
        lines << QStringLiteral("%1").arg(Count(s, channel), 8);
    lines << QStringLiteral("$ENER_FIT:") << Number(calibration.c0) + u' ' + Number(calibration.c1);
    // "3" is the number of coefficients that follow, then c0 c1 c2 and the unit.
    lines << QStringLiteral("$MCA_CAL:") << QStringLiteral("3")
          << Number(calibration.c0) + u' ' + Number(calibration.c1) + u' ' +
                 Number(calibration.c2) + QStringLiteral(" keV");
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// Both paths are set before anything is written, so the result names the files even on failure. A
// new UUID is drawn on every call. The N42 file is written first; if it fails, the SPE file is not
// attempted. If the SPE file fails, the N42 file already written stays on disk. In either case the
// error comes from AtomicFile::Write.
WriteResult Write(const QString& folder, const QString& baseName, const Spectrum& spectrum,
                  const QDateTime& created) {
    WriteResult result;
    result.n42Path = QDir(folder).filePath(baseName + QStringLiteral(".N42"));
    result.spePath = QDir(folder).filePath(baseName + QStringLiteral(".SPE"));
    if (!QDir().mkpath(folder)) {
        result.error =
            QStringLiteral("Složku %1 nelze vytvořit.").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!AtomicFile::Write(result.n42Path, N42(spectrum, created, uuid), &result.error) ||
        !AtomicFile::Write(result.spePath, Spe(spectrum), &result.error))
        return result;
    result.ok = true;
    return result;
}

// The start comes from CountStarted when it is valid. Otherwise now is used and a remark says the
// start is unknown. keV per channel is ServiceCalibrationKev divided by PeakCentre, so a peak at
// channel 400 gives ServiceCalibrationKev / 400. A PeakCentre of 0 leaves the spectrum
// uncalibrated. The kind is NotSpecified, and the station is the computer's host name.
Spectrum ServiceSpectrum(const AppState& state, const McaProtocol::SpectrumRead& read,
                         const QString& mcaAddress, bool simulated, const QDateTime& now) {
    const InstrumentState& inst = state.instrument;
    Spectrum s;
    s.channels = inst.ShownSpectrum;
    s.channelCount = inst.ChannelCount;
    s.realTime = read.RealTime;
    s.liveTime = read.LiveTime;
    if (inst.CountStarted.isValid()) {
        s.start = inst.CountStarted;
    } else {
        s.start = now;
        s.remark = QStringLiteral("Začátek měření není znám (spektrum z MCA bez měření v tomto "
                                  "běhu programu); uveden čas uložení.");
    }
    if (state.mca.PeakCentre != 0)
        s.kevPerChannel = PlotMath::ServiceCalibrationKev / state.mca.PeakCentre;
    s.kind = Spectrum::Kind::NotSpecified;
    s.instrument.program = state.shell.Program;
    s.instrument.mca = QStringLiteral("MCA-%1").arg(state.mca.ActiveMca);
    s.instrument.address = mcaAddress;
    s.instrument.station = QSysInfo::machineHostName();
    s.instrument.demo = simulated;
    s.title = QStringLiteral("Servis MCA: spektrum z %1").arg(s.instrument.mca);
    return s;
}

// Each file name goes on its own line after the folder prefix. Unlike the CSV notice, the names
// are not upper-cased.
QString SavedNotice(const WriteResult& result) {
    return QStringLiteral(" \r\nSpektrum bylo uloženo do souborů\r\n...\\SPEKTRA\\") +
           QFileInfo(result.n42Path).fileName() + QStringLiteral("\r\n...\\SPEKTRA\\") +
           QFileInfo(result.spePath).fileName();
}

} // namespace SpectrumOpenFormats
