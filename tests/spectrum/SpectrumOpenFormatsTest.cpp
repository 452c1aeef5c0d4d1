/*
 * Checks the N42 and SPE exports of a spectrum by parsing the produced bytes back and comparing
 * every value with the sample it came from. The last test drives the same export through the
 * service fixture's screen, fake dialogs and MCA. ReadN42 flattens the XML into text and
 * attributes keyed by element path. ReadSpe splits the CR LF lines into sections under their
 * "$NAME:" headers. Sample holds a count at the int32 maximum, a fractional calibration and a
 * title with XML special characters, so escaping and number formatting are both exercised.
 */
#include "SpectrumFixture.h"

#include "spectrum/SpectrumExport.h"
#include "spectrum/SpectrumOpenFormats.h"

#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <map>

namespace {

using SpectrumOpenFormats::Spectrum;

// What a reader of N42 finds: every element's text by its path below the root, and the attributes
// of the elements, after checking that the document is well formed and in the N42 namespace.
struct N42Read {
    // Keys leave out the root element; text of the root itself would sit under the empty key.
    std::map<QString, QString> text;                      // "RadMeasurement/StartDateTime"
    // The root's attributes sit under the empty key, since its path below the root is empty.
    std::map<QString, std::map<QString, QString>> attrib; // path -> name -> value
    bool wellFormed = false;
    bool allInNamespace = true;
};

// Keeps a stack of the open element names and uses the stack without its first entry as the key. A
// start element pushes its name and an end element pops it, so a key always names the element
// whose text or attributes are being read.
N42Read ReadN42(const QByteArray& bytes) {
    N42Read read;
    QXmlStreamReader xml(bytes);
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // One element outside the namespace clears the flag, and nothing sets it back.
            if (xml.namespaceUri() != QLatin1String(SpectrumOpenFormats::N42Namespace))
                read.allInNamespace = false;
            path << xml.name().toString();
            const QString key = path.mid(1).join(u'/');
            for (const QXmlStreamAttribute& a : xml.attributes())
                read.attrib[key][a.name().toString()] = a.value().toString();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            // Whitespace-only runs are skipped, so indentation between elements leaves no entries.
            // The += joins every character run of an element, so text reported in several pieces
            // comes back whole.
            read.text[path.mid(1).join(u'/')] += xml.text().toString();
        } else if (xml.isEndElement()) {
            path.removeLast();
        }
    }
    // After a parse error atEnd() is true, so the loop stops, and the error leaves this false.
    read.wellFormed = !xml.hasError();
    return read;
}

// Accepts only "PT<number>S". For example "PT10.25S" gives 10.25. Any other form fails the
// expectation and returns 0, because the empty capture converts to 0.
double Seconds(const QString& duration) {
    const QRegularExpression pattern(QStringLiteral("^PT([0-9.]+)S$"));
    const auto match = pattern.match(duration);
    EXPECT_TRUE(match.hasMatch()) << duration.toStdString();
    return match.captured(1).toDouble();
}

// Sections of an SPE file: the lines under each "$NAME:".
std::map<QString, QStringList> ReadSpe(const QByteArray& bytes) {
    // Lines before the first header land under the empty key.
    std::map<QString, QStringList> sections;
    QString current;
    // A file whose every line ends in CR LF splits into the lines plus one empty last element.
    // That element is checked next and then dropped from the loop.
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.back().isEmpty()) << "every line ends with CR LF";
    for (const QString& line : lines.mid(0, lines.size() - 1)) {
        if (line.startsWith(u'$') && line.endsWith(u':')) {
            current = line.mid(1, line.size() - 2);
            // Creates the section even when no lines follow its header, so a header alone still
            // counts as present.
            sections[current];
        } else {
            sections[current] << line;
        }
    }
    return sections;
}

struct Sample {
    // Index 0 is unused, so channel i is stored at index i for i from 1 to 1024.
    std::vector<int32_t> channels = std::vector<int32_t>(1025, 0);
    Spectrum spectrum;
    Sample() {
        for (int i = 1; i <= 1024; ++i)
            channels[size_t(i)] = int32_t((int64_t(i) * 7919) % 100003);
        // The int32 maximum in channel 500 shows whether large counts pass through the export
        // without truncation or rounding.
        channels[500] = 2147483647;
        spectrum.channels = channels;
        spectrum.realTime = 10.25;
        // This literal parses to the same double as 9.87, the value the readers compare the
        // exported live time against.
        spectrum.liveTime = 9.8700000000000001;
        spectrum.start = QDateTime(QDate(2026, 3, 14), QTime(9, 29, 50));
        // With this value, channel 512 comes to 512 × 661.59 / 512 = 661.59 keV.
        spectrum.kevPerChannel = 661.59 / 512;
        // The <, >, & and quote characters must be escaped in XML. The N42 remark must still read
        // back equal to this title.
        spectrum.title = QStringLiteral("Servis MCA: <spektrum> & \"zkouška\"");
        // The N42 identifier expected below joins the fourth, second and third of these fields.
        spectrum.instrument = {QStringLiteral("Tavorin_2k 1.0.0"), QStringLiteral("MCA-2"),
                               QStringLiteral("01"), QStringLiteral("stanice"), false};
    }
};

} // namespace

TEST(SpectrumOpenFormats, N42ReadsBackWithEveryRequiredElementAndExactValues) {
    Sample sample;
    const QByteArray bytes =
        SpectrumOpenFormats::N42(sample.spectrum, QDateTime(QDate(2026, 3, 14), QTime(9, 30)),
                                 QStringLiteral("fc0fe9d6-cf29-4256-a54d-88b09644496e"));
    // The document UUID is given explicitly so the root attribute can be compared exactly.
    const N42Read n42 = ReadN42(bytes);
    ASSERT_TRUE(n42.wellFormed);
    EXPECT_TRUE(n42.allInNamespace);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // The root's attributes are found under the empty path, as ReadN42 builds it.
    EXPECT_EQ(n42.attrib.at(QString()).at(QStringLiteral("n42DocUUID")),
              QStringLiteral("fc0fe9d6-cf29-4256-a54d-88b09644496e"));
    // Each required element must carry some non-whitespace text, or it has no entry in the text
    // map.
    for (const char* required :
         {"RadInstrumentInformation/RadInstrumentManufacturerName",
          "RadInstrumentInformation/RadInstrumentModelName",
          "RadInstrumentInformation/RadInstrumentClassCode",
          "RadInstrumentInformation/RadInstrumentVersion/RadInstrumentComponentName",
          "RadInstrumentInformation/RadInstrumentVersion/RadInstrumentComponentVersion",
          "RadDetectorInformation/RadDetectorCategoryCode", "EnergyCalibration/CoefficientValues",
          "RadMeasurement/MeasurementClassCode", "RadMeasurement/StartDateTime",
          "RadMeasurement/RealTimeDuration", "RadMeasurement/Spectrum/LiveTimeDuration",
          "RadMeasurement/Spectrum/ChannelData"})
        EXPECT_FALSE(n42.text.count(QString::fromLatin1(required)) == 0) << required;
    EXPECT_EQ(n42.text.at(QStringLiteral("RadInstrumentInformation/RadInstrumentIdentifier")),
              QStringLiteral("stanice, MCA-2, adresa 01"));
    EXPECT_EQ(n42.text.at(QStringLiteral("Remark")), sample.spectrum.title);

    // The spectrum refers to the detector and the calibration that exist.
    const auto& refs = n42.attrib.at(QStringLiteral("RadMeasurement/Spectrum"));
    // Both references must equal the id of an element that exists in the same document.
    EXPECT_EQ(refs.at(QStringLiteral("radDetectorInformationReference")),
              n42.attrib.at(QStringLiteral("RadDetectorInformation")).at(QStringLiteral("id")));
    EXPECT_EQ(refs.at(QStringLiteral("energyCalibrationReference")),
              n42.attrib.at(QStringLiteral("EnergyCalibration")).at(QStringLiteral("id")));

    // Splitting on single spaces with SkipEmptyParts tolerates repeated spaces between counts.
    const QStringList counts = n42.text.at(QStringLiteral("RadMeasurement/Spectrum/ChannelData"))
                                   .split(u' ', Qt::SkipEmptyParts);
    // Channel 0 is not exported, so counts[i − 1] holds channel i.
    ASSERT_EQ(counts.size(), 1024);
    for (int i = 1; i <= 1024; ++i)
        ASSERT_EQ(counts[i - 1].toLongLong(), sample.channels[size_t(i)]) << "channel " << i;

    EXPECT_EQ(Seconds(n42.text.at(QStringLiteral("RadMeasurement/RealTimeDuration"))), 10.25);
    EXPECT_EQ(Seconds(n42.text.at(QStringLiteral("RadMeasurement/Spectrum/LiveTimeDuration"))),
              9.87);
    // The start time must round-trip through its ISO text to the same QDateTime.
    EXPECT_EQ(QDateTime::fromString(n42.text.at(QStringLiteral("RadMeasurement/StartDateTime")),
                                    Qt::ISODate),
              sample.spectrum.start);
    const QStringList c =
        n42.text.at(QStringLiteral("EnergyCalibration/CoefficientValues")).split(u' ');
    // The first two coefficients must both equal the calibration and the third must be zero.
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].toDouble(), 661.59 / 512);
    EXPECT_EQ(c[1].toDouble(), 661.59 / 512);
    EXPECT_EQ(c[2].toDouble(), 0.0);
}

TEST(SpectrumOpenFormats, SpeHasItsSectionsWithExactValues) {
    Sample sample;
    const auto spe = ReadSpe(SpectrumOpenFormats::Spe(sample.spectrum));
    // A std::map holds each key at most once, so this checks that each section is present.
    for (const char* section :
         {"SPEC_ID", "SPEC_REM", "DATE_MEA", "MEAS_TIM", "DATA", "ENER_FIT", "MCA_CAL"})
        EXPECT_EQ(spe.count(QString::fromLatin1(section)), 1u) << section;
    // Month, day, year, then 24-hour time with seconds.
    EXPECT_EQ(spe.at(QStringLiteral("DATE_MEA")),
              QStringList{QStringLiteral("03/14/2026 09:29:50")});
    // value(0) yields an empty string on an empty section. The size check then fails instead of
    // indexing out of range.
    const QStringList times = spe.at(QStringLiteral("MEAS_TIM")).value(0).split(u' ');
    ASSERT_EQ(times.size(), 2);
    EXPECT_EQ(times[0].toDouble(), 9.87);  // live first
    EXPECT_EQ(times[1].toDouble(), 10.25); // then real
    const QStringList data = spe.at(QStringLiteral("DATA"));
    // The first line gives the channel range and each of the 1024 lines after it holds one count.
    ASSERT_EQ(data.size(), 1025);
    EXPECT_EQ(data[0], QStringLiteral("0 1023"));
    for (int i = 1; i <= 1024; ++i)
        ASSERT_EQ(data[i].trimmed().toLongLong(), sample.channels[size_t(i)]) << "channel " << i;
    const QStringList cal = spe.at(QStringLiteral("MCA_CAL"));
    ASSERT_EQ(cal.size(), 2);
    // The first line is the coefficient count; the next holds the coefficients followed by the
    // unit, and the third coefficient is not checked.
    EXPECT_EQ(cal[0], QStringLiteral("3"));
    const QStringList c = cal[1].split(u' ');
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[0].toDouble(), 661.59 / 512);
    EXPECT_EQ(c[1].toDouble(), 661.59 / 512);
    EXPECT_EQ(c[3], QStringLiteral("keV"));
    // The remark must name the detector by the instrument's second field.
    EXPECT_TRUE(spe.at(QStringLiteral("SPEC_REM")).contains(QStringLiteral("DET# MCA-2")));
}

TEST(SpectrumOpenFormats, WithoutACalibrationTheEnergyIsTheChannelNumber) {
    Sample sample;
    // An empty optional means no energy calibration is known.
    sample.spectrum.kevPerChannel.reset();
    const auto spe = ReadSpe(SpectrumOpenFormats::Spe(sample.spectrum));
    EXPECT_EQ(spe.at(QStringLiteral("ENER_FIT")), QStringList{QStringLiteral("1 1")});
    // A null creation time and a one-letter UUID are enough here, since only the calibration is
    // read.
    const N42Read n42 = ReadN42(SpectrumOpenFormats::N42(sample.spectrum, {}, QStringLiteral("u")));
    // The same pattern as with a calibration, but with 1 keV per channel.
    EXPECT_EQ(n42.text.at(QStringLiteral("EnergyCalibration/CoefficientValues")),
              QStringLiteral("1 1 0"));
    EXPECT_TRUE(n42.text.at(QStringLiteral("EnergyCalibration/Remark"))
                    .contains(QStringLiteral("Bez energetické kalibrace")));
}

using OpenFormatsServiceTest = ServiceFixture;

// Runs a two-second count on the fixture's virtual clock, exports it, and checks the file names
// and contents. A second export with the MCA silent must show the read error and create nothing.
TEST_F(OpenFormatsServiceTest, TheServiceScreensSpectrumGoesToN42AndSpeBesideTheCsvNames) {
    state.mca.CountTime = 2;
    const QDateTime started = clock.now();
    screen.acquisition().RunAcquisition();
    // The export shares the CSV export's file stem, the CSV name without its last four characters.
    const QString base = SpectrumExport::FileName(clock.now()).chopped(4);
    // The prompt is answered with button 1 and must contain the N42 path.
    dialogs.expectPrompt(1, QStringLiteral("...\\SPEKTRA\\") + base + QStringLiteral(".N42"));
    screen.ExportSpectrumOpenFormats();
    // The last dialog shown must mention the SPE file next to the N42 one.
    EXPECT_TRUE(dialogs.seen.back().text.contains(base + QStringLiteral(".SPE")));
    // Nothing of the CSV export: its file is written only by "Spektrum".
    EXPECT_EQ(QDir(path(QStringLiteral("SPEKTRA"))).entryList(QDir::Files),
              (QStringList{base + QStringLiteral(".N42"), base + QStringLiteral(".SPE")}));

    const N42Read n42 = ReadN42(ReadAll(path(QStringLiteral("SPEKTRA/") + base + ".N42")));
    ASSERT_TRUE(n42.wellFormed);
    // The start time written is the virtual clock's time when the acquisition began.
    EXPECT_EQ(QDateTime::fromString(n42.text.at(QStringLiteral("RadMeasurement/StartDateTime")),
                                    Qt::ISODate),
              started);
    // The final read of a count of 2 s.
    EXPECT_EQ(Seconds(n42.text.at(QStringLiteral("RadMeasurement/RealTimeDuration"))), 2.0);
    const QStringList counts = n42.text.at(QStringLiteral("RadMeasurement/Spectrum/ChannelData"))
                                   .split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(counts.size(), 1024);
    // Index 499 is channel 500, since the counts start at channel 1.
    EXPECT_EQ(counts[499].toInt(), state.instrument.ShownSpectrum[500]);
    // Index 1 holds the second coefficient, which the earlier tests expect to equal the
    // calibration.
    EXPECT_EQ(n42.text.at(QStringLiteral("EnergyCalibration/CoefficientValues"))
                  .split(u' ')[1]
                  .toDouble(),
              661.59 / 512);
    EXPECT_TRUE(n42.text.at(QStringLiteral("RadInstrumentInformation/RadInstrumentIdentifier"))
                    .contains(QStringLiteral("MCA-1, adresa 01")));

    // No spectrum from the MCA: the same message as "Spektrum", no file.
    mca.silentFrom = 0;
    // The folder is removed first so that its absence afterwards shows that the failed export
    // wrote nothing.
    QDir(path(QStringLiteral("SPEKTRA"))).removeRecursively();
    dialogs.expectMessage(QStringLiteral("Chyba při čtení spektra !"));
    screen.ExportSpectrumOpenFormats();
    EXPECT_FALSE(QDir(path(QStringLiteral("SPEKTRA"))).exists());
}
