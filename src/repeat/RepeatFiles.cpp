/*
 * Reads and writes the repeat measurement's files: OPAK.CFG by fixed line positions, saved tables
 * as whole files through AtomicFile, a saved table read back by a bounded streaming parser, and
 * single log lines appended straight to the disk. Reading a table works in two layers. ReadTable
 * splits the byte stream into lines and stops once the table is full, and TableLine checks the
 * five fields of one line. The last two functions tie OPAK.CFG to the program's Services and show
 * any failure in a message box.
 */
#include "repeat/RepeatFiles.h"

#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "core/NumberText.h"
#include "core/RegularFile.h"
#include "core/SystemReason.h"
#include "core/TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RepeatFiles {

namespace {

QString Number(const QString& text) {
    // Pads a value with one blank on each side, so "30" becomes " 30 ".
    return u' ' + text + u' ';
}

// The leading number of a line taken to the nearest whole number; false when it does not fit.
bool WholeNumber(const QString& line, int32_t low, int32_t high, int32_t& out) {
    // Under the default rounding mode nearbyint rounds halves to even, so 2.5 gives 2 and 3.5
    // gives 4. A value that is not finite, or that lies outside low..high, fails before any
    // conversion.
    const double value = std::nearbyint(NumberText::LeadingNumber(line));
    if (!std::isfinite(value) || value < low || value > high)
        return false;
    out = NumberText::RoundHalfEven(value);
    return true;
}

} // namespace

QStringList ConfigLines(const RepeatSettings& s) {
    return {QStringLiteral("[Cas mereni]"),
            Number(QString::number(s.RepeatCountTime)),
            QStringLiteral("[Cas cekani]"),
            Number(QString::number(s.RepeatWait[0])),
            Number(QString::number(s.RepeatWait[1])),
            Number(QString::number(s.RepeatWait[2])),
            QStringLiteral("[Nuklid]"),
            Number(QString::number(s.RepeatNuclide)),
            QStringLiteral("[STOP cetnost]"),
            Number(NumberText::PlainDecimal(s.RepeatStopRate))};
}

bool ReadConfig(const QString& path, RepeatSettings& s) {
    const TextFile::ReadResult file = TextFile::ReadLines(path);
    if (!file.ok)
        return false;
    const QStringList& lines = file.lines;
    // Lines are counted from 1, and a line past the end reads as empty text.
    auto line = [&lines](int n) { return n <= lines.size() ? lines[n - 1] : QString(); };
    // Every whole number must fit a 16-bit signed value, -32768 to 32767.
    constexpr int32_t Low = std::numeric_limits<int16_t>::min();
    constexpr int32_t High = std::numeric_limits<int16_t>::max();
    int32_t value = 0;
    if (lines.size() < 2 || !WholeNumber(line(2), Low, High, value))
        return false;
    s.RepeatCountTime = value;
    for (int part = 0; part < 3; ++part) {
        if (lines.size() < 4 + part || !WholeNumber(line(4 + part), Low, High, value))
            return false;
        s.RepeatWait[size_t(part)] = value;
    }
    if (lines.size() < 8 || !WholeNumber(line(8), Low, High, value))
        return false;
    s.RepeatNuclide = int16_t(value);
    if (lines.size() < 10)
        return false;
    s.RepeatStopRate = NumberText::DecimalTextToNumber(line(10));
    return true;
}

bool WriteConfig(const QString& path, const RepeatSettings& settings, QString* error) {
    return WriteWhole(path, TableContent(ConfigLines(settings)), error);
}

QByteArray TableContent(const QStringList& lines) {
    QByteArray bytes;
    // Every line ends in CR LF, the last one included, so two lines give text, CR LF, text, CR LF.
    for (const QString& line : lines) {
        bytes += TextFile::Encode(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool WriteWhole(const QString& path, const QByteArray& content, QString* error) {
    return AtomicFile::Write(path, content, error);
}

namespace {

bool Digits(const QByteArray& field, int longest) {
    // Refuses an empty field, any character other than an ASCII digit (a sign or a blank included)
    // and more than longest digits.
    return !field.isEmpty() && field.size() <= longest &&
           std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A table line as the worker may read it in a message: not too long, and not at all when it is
// binary data rather than text.
QString Shown(const QByteArray& line) {
    // Any control character other than tab, or DEL, marks the line as unreadable data.
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return (uchar(c) < 0x20 && c != '\t') || c == '\x7f'; }))
        return QStringLiteral("nečitelná data");
    // At most the first 40 bytes are decoded, and a longer line gets an ellipsis.
    const QString text = TextFile::Decode(line.left(40));
    return line.size() > 40 ? text + QStringLiteral("…") : text;
}

} // namespace

std::optional<std::array<QString, 5>> TableLine(const QByteArray& line) {
    // The length limit is checked before the split, so no line longer than 128 bytes is ever
    // split.
    if (line.size() > MaxTableLineLength)
        return std::nullopt;
    const QList<QByteArray> fields = line.split(';');
    // Five fields means exactly four semicolons. An empty line splits into one field and is
    // refused.
    if (fields.size() != 5)
        return std::nullopt;
    std::array<QString, 5> cells;
    for (int i = 0; i < 5; ++i)
        cells[size_t(i)] = QString::fromLatin1(fields[i]);
    // 1. the measurement number
    if (!fields[0].isEmpty() && (!Digits(fields[0], 5) || fields[0].toInt() < 1 ||
                                 fields[0].toInt() > RepeatSettings::MaxNumber))
        return std::nullopt;
    // 2. the start of the count, dd.mm.yyyy hh:MM:ss
    if (!fields[1].isEmpty() &&
        !QDateTime::fromString(cells[1], QStringLiteral("d.M.yyyy H:mm:ss")).isValid())
        return std::nullopt;
    // 3.-4. counts, whole numbers within a long
    for (int i : {2, 3})
        if (!fields[i].isEmpty() && (!Digits(fields[i], 10) ||
                                     fields[i].toLongLong() > std::numeric_limits<int32_t>::max()))
            return std::nullopt;
    // 5. the live time in s, within the longest counting time
    if (!fields[4].isEmpty()) {
        // Whichever separator comes last splits the field: "12,5" gives the whole part "12" and
        // the fraction "5", while "12," has an empty fraction and is refused.
        const qsizetype point = std::max(fields[4].indexOf(','), fields[4].indexOf('.'));
        const QByteArray whole = point < 0 ? fields[4] : fields[4].left(point);
        const QByteArray fraction = point < 0 ? QByteArray("0") : fields[4].mid(point + 1);
        // The whole part may be at most 32767 and the fraction at most three digits, so
        // "32767.999" passes and "32768.0" does not.
        if (!Digits(whole, 5) || !Digits(fraction, 3) ||
            whole.toInt() > std::numeric_limits<int16_t>::max())
            return std::nullopt;
    }
    return cells;
}

TableRead ReadTable(const QString& path, int rows) {
    TableRead read;
    const QString name = QDir::toNativeSeparators(path);
    RegularFile file(path);
    if (!file.isOpen()) {
        read.error = QStringLiteral("Soubor %1 nelze přečíst (%2).").arg(name, file.error());
        return read;
    }
    std::vector<std::array<QString, 5>> lines;
    QByteArray line;
    bool endedByCr = false; // a CR LF pair is one line end
    int lineNumber = 0;
    auto refuse = [&](const QString& why) {
        read.error = QStringLiteral("Soubor %1 není tabulka opakovaného měření: %2.\r\n"
                                    "Z tabulky nebylo nic načteno.")
                         .arg(name, why);
        read.bytesRead = file.bytesRead();
        return read;
    };
    auto badLine = [&](const QByteArray& text) {
        return refuse(QStringLiteral("řádek %1 nemá tvar číslo;čas;číslo;číslo;číslo (%2)")
                          .arg(lineNumber)
                          .arg(Shown(text)));
    };
    // Reads the file in chunks of 4096 bytes. An empty chunk marks the end of the file, and a
    // missing chunk marks a read error.
    for (;;) {
        const std::optional<QByteArray> chunk = file.read(4096);
        if (!chunk) {
            read.error = QStringLiteral("Soubor %1 nelze přečíst (%2).").arg(name, file.error());
            read.bytesRead = file.bytesRead();
            return read;
        }
        const bool atEnd = chunk->isEmpty();
        QByteArray rest = *chunk;
        // A file that ends in a line end leaves an empty pending line, so nothing is added.
        if (atEnd && !line.isEmpty())
            rest = "\n"; // the last line without its end
        for (char c : rest) {
            // The LF of a CR LF pair is skipped, so CR LF, a lone CR and a lone LF each end
            // exactly one line.
            if (c == '\n' && endedByCr) {
                endedByCr = false;
                continue;
            }
            endedByCr = c == '\r';
            // Once rows lines are kept, the first character that is not a line end shows that the
            // file holds more, and the scan stops there.
            if (c != '\r' && c != '\n' && int(lines.size()) == rows) {
                read.more = true; // only that a line follows is read, not the line
                break;
            }
            if (c != '\r' && c != '\n') {
                line += c;
                // A line is refused as soon as it passes 128 bytes, before its end is read, so an
                // unbroken binary file costs at most that much memory.
                if (line.size() > MaxTableLineLength) {
                    ++lineNumber;
                    return badLine(line);
                }
                continue;
            }
            ++lineNumber;
            if (int(lines.size()) == rows)
                continue; // blank lines after the table's last row
            // A blank line inside the table reaches TableLine as an empty line, and the whole file
            // is refused.
            const std::optional<std::array<QString, 5>> cells = TableLine(line);
            if (!cells)
                return badLine(line);
            lines.push_back(*cells);
            line.clear();
        }
        if (read.more || atEnd)
            break;
    }
    read.bytesRead = file.bytesRead();
    // A file with no characters, or with only line ends, keeps no rows and is refused as empty.
    // With rows 0, any content sets more, and the read succeeds with no rows.
    if (lines.empty() && !read.more)
        return refuse(QStringLiteral("soubor je prázdný"));
    read.ok = true;
    read.rows = std::move(lines);
    return read;
}

bool AppendLine(const QString& path, const QString& line, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Whether the file existed decides the rollback: a file created here is removed, and an
    // existing one is cut back to its old length.
    const bool existed = QFileInfo::exists(path);
    // Unbuffered: the line goes out in one write() whose outcome is known, never in a buffer
    // that a later flush writes in part.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0)
        return fail(SystemReasonText(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return fail(SystemReasonText(errno));
    // A FIFO, a device or any other file that is not regular is refused before anything is
    // written.
    if (!S_ISREG(status.st_mode))
        return fail(NotRegularFileReason());
    const off_t before = status.st_size;

    QByteArray bytes;
    // A line cut off before (a crash, a full disk in an older version) is ended first, so that
    // this one starts on a line of its own.
    char last = '\n';
    // Only the last byte is read. A file that ends in CR or LF, or an empty file, needs no extra
    // line end.
    if (before > 0 && ::pread(fd, &last, 1, before - 1) == 1 && last != '\n' && last != '\r')
        bytes = "\r\n";
    bytes += TextFile::Encode(line) + "\r\n";

    qsizetype done = 0;
    int reason = 0;
    while (done < bytes.size()) {
        // O_APPEND puts every write at the current end. A partial write goes on from done, and a
        // call interrupted by a signal is tried again.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes makes no progress, so it counts as an I/O error instead of
            // looping.
            reason = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    // After fsync, a true result means the line is on the disk. A failed fsync also rolls the file
    // back.
    if (reason == 0 && ::fsync(fd) != 0)
        reason = errno;
    if (reason != 0) {
        // The file exactly as it was before the line: no cut line for the next one to run into.
        if (!existed) {
            ::unlink(QFile::encodeName(path).constData());
        } else if (::ftruncate(fd, before) == 0) {
            ::fsync(fd);
        }
        return fail(SystemReasonText(reason));
    }
    if (!existed)
        TextFile::SyncFolder(QFileInfo(path).absolutePath());
    return true;
}

} // namespace RepeatFiles

#include "core/Dialogs.h"
#include "core/Services.h"

void ReadRepeatConfig(Services& services) {
    // On failure the settings keep what ReadConfig stored before the failing line, and the error
    // message is shown.
    if (!RepeatFiles::ReadConfig(services.path(RepeatFiles::ConfigFileName), services.state.repeat))
        services.dialogs.MessageBox(MessageIcon::Error, RepeatFiles::ConfigFailure);
}

bool WriteRepeatConfig(Services& services) {
    if (RepeatFiles::WriteConfig(services.path(RepeatFiles::ConfigFileName), services.state.repeat))
        return true;
    services.dialogs.MessageBox(MessageIcon::Error, RepeatFiles::ConfigFailure);
    return false;
}
