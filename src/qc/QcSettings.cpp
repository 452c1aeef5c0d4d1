/*
 * Reads, validates and writes the detector check settings file. Two tables tie each key to a
 * QcSettings member and its allowed range, and Json and Parse both walk them. Parse refuses a line
 * without "=", a key given twice, an unknown key or a value out of range; it then checks the
 * window order and that the reference rate and date come together. Read wraps Parse with the file
 * read and tells a missing file from an unreadable or damaged one. LoadQcSettings and
 * SaveQcReference act on that split: a missing file is rewritten from defaults, a damaged one is
 * only reported, and a good one gets new reference lines with all its other lines left as they
 * were.
 */
#include "qc/QcSettings.h"

#include "core/Dialogs.h"
#include "core/Services.h"
#include "core/TextFile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <array>
#include <cmath>
#include <set>

namespace {

// One decimal setting: its key in the file, the member it fills and the inclusive range Parse
// accepts. Member pointers let Json and Parse handle every key in one loop.
struct NumberKey {
    const char* key;
    double QcSettings::*member;
    double low;
    double high;
};
const std::array<NumberKey, 6> NumberKeys{{
    {"Poloha_piku_tolerance", &QcSettings::peakTolerancePercent, 0.1, 50},
    {"FWHM_max", &QcSettings::fwhmMaxPercent, 1, 100},
    {"Cetnost_tolerance", &QcSettings::rateTolerancePercent, 0.1, 100},
    {"Pozadi_max", &QcSettings::backgroundMax, 0.01, 1e6},
    {"Okno_od", &QcSettings::windowLowKev, 1, 3000},
    {"Okno_do", &QcSettings::windowHighKev, 1, 3000},
}};

// The whole-number counterpart of NumberKey. Pocet_chi2's range of 10 to 20 is not enforced as a
// range: Parse accepts only 10 or 20 themselves.
struct WholeKey {
    const char* key;
    int QcSettings::*member;
    int low;
    int high;
};
const std::array<WholeKey, 4> WholeKeys{{
    {"Cas_pozadi", &QcSettings::backgroundSeconds, 1, 86400},
    {"Cas_zdroje", &QcSettings::sourceSeconds, 1, 86400},
    {"Cas_chi2", &QcSettings::chiSquareSeconds, 1, 86400},
    {"Pocet_chi2", &QcSettings::chiSquareCounts, 10, 20},
}};

// The reference keys are not in the tables because they are judged together after the loop: the
// rate and date must both be given or both be left out.
const QString RateKey = QStringLiteral("Reference_cetnost");
const QString DateKey = QStringLiteral("Reference_datum");
const QString SourceKey = QStringLiteral("Reference_zdroj");
// The largest reference rate Parse accepts, in s-1.
constexpr double MaxReferenceRate = 1e9;

// The form DateText writes. StrictDate also reads it without seconds, or without a time.
const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A number and nothing else; a comma or a point as the decimal separator.
std::optional<double> StrictNumber(const QString& text) {
    // Turning a comma into a point and parsing with the C locale reads "1,5" and "1.5" both as
    // 1.5, whatever the system's locale is.
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The full form is tried first, then minutes only, then the date alone, which gives midnight.
std::optional<QDateTime> StrictDate(const QString& text) {
    for (const QString& format :
         {DateFormat, QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime date = QDateTime::fromString(text.trimmed(), format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

// Up to ten significant digits, with the user's locale separator, so 0.5 is written "0,5" in a
// Czech locale; StrictNumber reads either separator back.
QString DecimalText(double value) {
    QString text = QString::number(value, 'g', 10);
    text.replace(u'.', QLocale().decimalPoint());
    return text;
}

// The key of a setting line, or nothing for a blank line or a comment.
std::optional<QString> KeyOf(const QString& line) {
    // The key is the trimmed text before the first "=". A line with no "=" yields the whole line,
    // and Parse then rejects it.
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';'))
        return std::nullopt;
    return t.section(u'=', 0, 0).trimmed();
}

// Line breaks in the source's label would split it over several lines of the file and make a
// second, unknown key.
QString OneLine(const QString& text) {
    QString t = text;
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');
    return t.trimmed();
}

} // namespace

// Every table member is written under its file key, and the reference only when one is set.
QString QcSettings::Json() const {
    QJsonObject o;
    for (const NumberKey& k : NumberKeys)
        o.insert(QLatin1String(k.key), this->*k.member);
    for (const WholeKey& k : WholeKeys)
        o.insert(QLatin1String(k.key), this->*k.member);
    if (reference) {
        o.insert(RateKey, reference->rate);
        o.insert(DateKey, QcSettingsFile::DateText(reference->date));
        o.insert(SourceKey, reference->source);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

namespace QcSettingsFile {

QString DateText(const QDateTime& date) {
    return date.toString(DateFormat);
}

// The first error stops the parse, and no settings are returned with it. A key that is not in the
// file keeps its default from QcSettings.
Parsed Parse(const QStringList& lines) {
    QcSettings settings;
    std::set<QString> seen;
    QString rateText;
    QString dateText;
    // These line numbers let errors found after the loop name the line the rate or date came from.
    int rateLine = 0;
    int dateLine = 0;
    auto error = [](int line, const QString& what) {
        return Parsed{std::nullopt, QStringLiteral("Řádek %1: %2").arg(line).arg(what)};
    };

    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const std::optional<QString> key = KeyOf(lines[i]);
        if (!key)
            continue;
        // The value is everything after the first "=", so the value itself may contain "=".
        const QString line = lines[i].trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return error(number, QStringLiteral("chybí znak \"=\"."));
        const QString value = line.mid(eq + 1).trimmed();
        // Keys are stored lowercased, so "FWHM_max" followed by "fwhm_max" counts as a duplicate.
        // This check runs before the key is looked up, so an unknown key given twice is reported
        // as a duplicate.
        if (!seen.insert(key->toLower()).second)
            return error(number, QStringLiteral("údaj %1 je uveden podruhé.").arg(*key));

        bool known = false;
        for (const NumberKey& k : NumberKeys) {
            if (key->compare(QLatin1String(k.key), Qt::CaseInsensitive) != 0)
                continue;
            known = true;
            const std::optional<double> v = StrictNumber(value);
            // Bounds are inclusive. For example, Poloha_piku_tolerance=0,05 fails because it is
            // below 0.1. The message prints the bounds with the locale separator.
            if (!v || *v < k.low || *v > k.high)
                return error(number, QStringLiteral("%1 musí být číslo od %2 do %3.")
                                         .arg(QLatin1String(k.key), DecimalText(k.low),
                                              DecimalText(k.high)));
            settings.*k.member = *v;
        }
        for (const WholeKey& k : WholeKeys) {
            if (key->compare(QLatin1String(k.key), Qt::CaseInsensitive) != 0)
                continue;
            known = true;
            bool ok = false;
            const int v = value.toInt(&ok);
            // For example, 15 lies inside the table's range but is still refused.
            if (k.member == &QcSettings::chiSquareCounts) {
                if (!ok || (v != 10 && v != 20))
                    return error(
                        number,
                        QStringLiteral("%1 musí být 10 nebo 20.").arg(QLatin1String(k.key)));
            } else if (!ok || v < k.low || v > k.high) {
                return error(number, QStringLiteral("%1 musí být celé číslo od %2 do %3.")
                                         .arg(QLatin1String(k.key))
                                         .arg(k.low)
                                         .arg(k.high));
            }
            settings.*k.member = v;
        }
        // The rate and date are only remembered here. The source is parked in a temporary
        // reference until the checks after the loop.
        if (key->compare(RateKey, Qt::CaseInsensitive) == 0) {
            known = true;
            rateText = value;
            rateLine = number;
        } else if (key->compare(DateKey, Qt::CaseInsensitive) == 0) {
            known = true;
            dateText = value;
            dateLine = number;
        } else if (key->compare(SourceKey, Qt::CaseInsensitive) == 0) {
            known = true;
            if (!settings.reference)
                settings.reference = QcReference{};
            settings.reference->source = value;
        }
        if (!known)
            return error(number, QStringLiteral("neznámý údaj \"%1\".").arg(*key));
    }

    // Checked only after every line is read, so the order of the two keys in the file does not
    // matter. Defaults count too: Okno_od=800 alone fails against the default upper limit of 728.
    // Equal values are also refused.
    if (!(settings.windowLowKev < settings.windowHighKev))
        return Parsed{std::nullopt, QStringLiteral("Okno_od musí být menší než Okno_do.")};

    const QString source = settings.reference ? settings.reference->source : QString();
    // Dropping the parked reference means a source given without a rate and date produces no
    // reference.
    settings.reference.reset();
    // For example, a rate with an empty date is an error. Both values empty, as Lines writes them
    // when there is no reference, means no reference.
    if (rateText.isEmpty() != dateText.isEmpty())
        return Parsed{
            std::nullopt,
            QStringLiteral("%1 a %2 musí být uvedeny oba, nebo ani jeden.").arg(RateKey, DateKey)};
    if (!rateText.isEmpty()) {
        const std::optional<double> rate = StrictNumber(rateText);
        // The negated comparison refuses zero and negative rates.
        if (!rate || !(*rate > 0) || *rate > MaxReferenceRate)
            return error(rateLine, QStringLiteral("%1 musí být kladné číslo (s-1).").arg(RateKey));
        const std::optional<QDateTime> date = StrictDate(dateText);
        if (!date)
            return error(dateLine,
                         QStringLiteral("%1 musí mít tvar RRRR-MM-DD HH:MM:SS.").arg(DateKey));
        settings.reference = QcReference{*rate, *date, source};
    }
    return Parsed{settings, QString()};
}

// The lines are returned even when Parse fails. missing is set only when the read failed and the
// path does not exist, so an unreadable existing file counts as damaged.
ReadResult Read(const QString& path) {
    ReadResult result;
    const TextFile::ReadResult read = TextFile::ReadLines(path);
    if (!read.ok) {
        result.missing = !QFileInfo::exists(path);
        result.error = read.error;
        return result;
    }
    result.lines = read.lines;
    Parsed parsed = Parse(read.lines);
    result.settings = parsed.settings;
    result.error = parsed.error;
    return result;
}

// Writes fixed comments, then every key in a set order. Its output parses back to the same
// settings, since every value is in range when the settings came from Parse or the defaults.
QStringList Lines(const QcSettings& s) {
    QStringList lines{
        QStringLiteral("; Kontrola detektoru zářičem Cs-137 (Windows-1250, CR LF)."),
        QStringLiteral("; Tolerance: poloha píku v % z 661,59 keV, FWHM nejvýše v % energie,"),
        QStringLiteral("; čistá četnost v % reference přepočtené na rozpad Cs-137 (30,08 roku),"),
        QStringLiteral("; pozadí v okně nejvýše v s-1.")};
    auto number = [&](const char* key, double value) {
        lines << QStringLiteral("%1=%2").arg(QLatin1String(key), DecimalText(value));
    };
    auto whole = [&](const char* key, int value) {
        lines << QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(value);
    };
    number("Poloha_piku_tolerance", s.peakTolerancePercent);
    number("FWHM_max", s.fwhmMaxPercent);
    number("Cetnost_tolerance", s.rateTolerancePercent);
    number("Pozadi_max", s.backgroundMax);
    lines << QStringLiteral("; Doby měření v sekundách; test chí-kvadrát má 10 nebo 20 měření.");
    whole("Cas_pozadi", s.backgroundSeconds);
    whole("Cas_zdroje", s.sourceSeconds);
    whole("Cas_chi2", s.chiSquareSeconds);
    whole("Pocet_chi2", s.chiSquareCounts);
    lines << QStringLiteral("; Okno Cs-137 v keV.");
    number("Okno_od", s.windowLowKev);
    number("Okno_do", s.windowHighKev);
    lines << QStringLiteral("; Reference (zapisuje \"Nastavit referenci\"): čistá četnost v s-1,")
          << QStringLiteral("; datum a čas jejího měření, označení zářiče.");
    if (s.reference) {
        lines << QStringLiteral("%1=%2").arg(RateKey, DecimalText(s.reference->rate))
              << QStringLiteral("%1=%2").arg(DateKey, DateText(s.reference->date))
              << QStringLiteral("%1=%2").arg(SourceKey, OneLine(s.reference->source));
    } else {
        // Empty keys show the worker where the reference belongs. Parse reads them as no
        // reference.
        lines << RateKey + u'=' << DateKey + u'=' << SourceKey + u'=';
    }
    return lines;
}

// For each reference key, the first line whose key matches (ignoring case) is replaced using the
// key's spelling from the constants, and the other lines are kept as they are. Only the first
// match is replaced; a file that passed Parse has no duplicates.
QStringList WithReference(const QStringList& lines, const QcReference& reference) {
    const std::array<std::pair<QString, QString>, 3> values{{
        {RateKey, DecimalText(reference.rate)},
        {DateKey, DateText(reference.date)},
        {SourceKey, OneLine(reference.source)},
    }};
    QStringList out = lines;
    for (const auto& [key, value] : values) {
        bool replaced = false;
        for (QString& line : out) {
            const std::optional<QString> k = KeyOf(line);
            if (k && k->compare(key, Qt::CaseInsensitive) == 0) {
                line = key + u'=' + value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out << key + u'=' + value;
    }
    return out;
}

} // namespace QcSettingsFile

// Good settings are returned. A damaged or unreadable file is reported and yields nothing. A
// missing file is written from the defaults and reported either way, and the defaults are returned
// even if the write failed.
std::optional<QcSettings> LoadQcSettings(Services& services) {
    const QString path = services.path(QcSettingsFile::FileName);
    const QcSettingsFile::ReadResult read = QcSettingsFile::Read(path);
    if (read.settings)
        return read.settings;
    const QString failure = QcSettingsFile::Failure + QStringLiteral("\r\n") + read.error;
    if (!read.missing) {
        services.dialogs.MessageBox(MessageIcon::Error, failure);
        return std::nullopt;
    }
    const QcSettings defaults;
    QString error;
    if (TextFile::WriteLines(path, QcSettingsFile::Lines(defaults), &error))
        services.dialogs.MessageBox(
            MessageIcon::Error,
            failure + QStringLiteral("\r\nSoubor byl zapsán znovu s výchozími hodnotami, "
                                     "reference není nastavena."));
    else
        services.dialogs.MessageBox(MessageIcon::Error, failure + QStringLiteral("\r\n") + error);
    return defaults;
}

// A readable file keeps its lines and changes only the reference. A missing file is written from
// the defaults plus the reference. A damaged file is reported and not written, so a mistyped
// tolerance is not silently replaced.
bool SaveQcReference(Services& services, const QcReference& reference) {
    const QString path = services.path(QcSettingsFile::FileName);
    const QcSettingsFile::ReadResult read = QcSettingsFile::Read(path);
    QStringList lines;
    if (read.settings) {
        lines = QcSettingsFile::WithReference(read.lines, reference);
    } else if (read.missing) {
        QcSettings settings;
        settings.reference = reference;
        lines = QcSettingsFile::Lines(settings);
    } else {
        services.dialogs.MessageBox(MessageIcon::Error,
                                    QcSettingsFile::Failure + QStringLiteral("\r\n") + read.error);
        return false;
    }
    QString error;
    if (TextFile::WriteLines(path, lines, &error))
        return true;
    services.dialogs.MessageBox(MessageIcon::Error, error);
    return false;
}
