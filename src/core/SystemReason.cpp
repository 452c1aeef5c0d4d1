/*
 * Gives Czech words for system error reasons. SystemReasonText looks an errno value up in the
 * program's own table. CzechReason first maps an English system text back to its errno, through a
 * table built once from strerror_r for the values 1 to 255. It then goes through SystemReasonText,
 * so both paths give the same words for the same error.
 */
#include "core/SystemReason.h"

#include <QHash>

#include <cerrno>
#include <cstring>

namespace {

// One row of the lookup table. OwnWords scans the rows in order, and the first row with a matching
// value wins.
struct Reason {
    int errnoValue;
    const char* text;
};

// Reasons a worker or a technician meets with files, disks, devices and the network.
constexpr Reason Reasons[] = {
    {ENOSPC, "na disku není volné místo"},
    {EDQUOT, "překročena kvóta disku"},
    {EACCES, "chybí oprávnění"},
    {EPERM, "operace není povolena"},
    {EROFS, "disk je jen pro čtení"},
    {ENOENT, "soubor nebo složka neexistuje"},
    {EISDIR, "je to složka, ne soubor"},
    {ENOTDIR, "část cesty není složka"},
    {EIO, "chyba čtení nebo zápisu na zařízení"},
    {ENOTTY, "operace není pro toto zařízení vhodná"},
    {EEXIST, "soubor již existuje"},
    {EBUSY, "zařízení nebo prostředek je používán"},
    {ETXTBSY, "soubor je používán"},
    {ENAMETOOLONG, "jméno souboru je příliš dlouhé"},
    {EMFILE, "příliš mnoho otevřených souborů"},
    {ENFILE, "příliš mnoho otevřených souborů v systému"},
    {ELOOP, "příliš mnoho symbolických odkazů"},
    {EINVAL, "neplatný parametr"},
    {EFBIG, "soubor je příliš velký"},
    {ENXIO, "zařízení neexistuje"},
    {ENODEV, "zařízení neexistuje"},
    {EAGAIN, "prostředek je dočasně nedostupný"},
    {EINTR, "operace byla přerušena"},
    {ENOMEM, "nedostatek paměti"},
    {EXDEV, "nelze přesunout na jiný disk"},
    {ESPIPE, "v souboru nelze přejít na jiné místo"},
    {EPIPE, "spojení bylo přerušeno"},
    {ENOTEMPTY, "složka není prázdná"},
    {ECONNREFUSED, "spojení bylo odmítnuto"},
    {ECONNRESET, "spojení bylo přerušeno druhou stranou"},
    {ETIMEDOUT, "vypršel časový limit spojení"},
    {EHOSTUNREACH, "počítač není dostupný"},
    {ENETUNREACH, "síť není dostupná"},
    {ESTALE, "soubor na síťovém disku již neplatí"},
};

// A linear search. nullptr for an unlisted value, which SystemReasonText then turns into a
// numbered message.
const char* OwnWords(int errnoValue) {
    for (const Reason& reason : Reasons)
        if (reason.errnoValue == errnoValue)
            return reason.text;
    return nullptr;
}

// The system's English text of every errno value, to find the value behind a text that Qt made
// with strerror (Qt gives no errno with its error strings).
const QHash<QString, int>& EnglishTexts() {
    // Built on first use and then shared. The initialisation of a static local runs only once,
    // even with several threads.
    static const QHash<QString, int> texts = [] {
        QHash<QString, int> map;
        for (int value = 1; value < 256; ++value) {
            char buffer[256];
            // The GNU strerror_r returns the text (possibly not in buffer).
            const char* text = strerror_r(value, buffer, sizeof buffer);
            const QString key = QString::fromLocal8Bit(text);
            // When two values share a text, the lower value keeps it, because only the first
            // insert is made. Texts starting "Unknown error" are left out, since CzechReason
            // answers those itself.
            if (!key.startsWith(QLatin1String("Unknown error")) && !map.contains(key))
                map.insert(key, value);
        }
        return map;
    }();
    return texts;
}

} // namespace

QString SystemReasonText(int errnoValue) {
    if (errnoValue == 0)
        return QStringLiteral("neznámá chyba");
    if (const char* words = OwnWords(errnoValue))
        return QString::fromUtf8(words);
    // An unlisted value such as 200 gives "systémová chyba č. 200".
    return QStringLiteral("systémová chyba č. %1").arg(errnoValue);
}

QString CzechReason(const QString& systemText) {
    const QString text = systemText.trimmed();
    // Trimmed first, so that surrounding blanks or a line end do not stop the text from matching
    // the table.
    if (text.isEmpty() || text.startsWith(QLatin1String("Unknown error")))
        return QStringLiteral("neznámá chyba");
    const auto found = EnglishTexts().constFind(text);
    if (found != EnglishTexts().constEnd())
        return SystemReasonText(found.value());
    return text;
}

QString NotRegularFileReason() {
    return QStringLiteral("není to obyčejný soubor");
}
