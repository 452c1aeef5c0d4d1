// tavorin-audit verify beside a minimal C loop over the same file: SQLite stepping through the
// trail and OpenSSL's SHA-256 (the processor's SHA instructions) over each entry's stored bytes,
// nothing else. The file holds N results, each with its trail entry, as a year's archive would
// at a size beyond any radiopharmacy's. Runs interleaved, CPU times (user + system) and medians.
// A plain timed program (run it by hand): audit_verify_bench [N] [runs], N = 1000000 by default.

#include "records/AuditChain.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

// Declared here so that posix_spawn in RunTool can hand the tool this program's own environment.
extern char** environ;

namespace {

// Runs the SQL with no row callback. On failure it prints the statement and SQLite's message to
// stderr, frees the message and returns false. Fill looks at the result only for COMMIT and the
// checkpoint.
bool Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, message);
    sqlite3_free(message);
    return false;
}

// Results.mdb as the program leaves it: N results, each stored with its trail entry.
bool Fill(const std::string& path, int n) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // With WAL the rows go to the write-ahead log first. The TRUNCATE checkpoint at the end of
    // Fill copies them into the database file and empties the log before any timed run reads the
    // file.
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "CREATE TABLE Result (ID INTEGER, Datum_Mereni TEXT, Uzivatel_M TEXT, Nazev_Kitu "
             "TEXT, Metoda INTEGER, Nuklid TEXT, Spod_1 REAL, Spod_2 REAL, Horn_1 REAL, Horn_2 "
             "REAL, Cistota REAL, Necistota REAL, Pozadi REAL, Par_1 REAL, Par_2 REAL, Spod_3 "
             "REAL, Horn_3 REAL)");
    Exec(db, "CREATE INDEX Result_ID ON Result (ID)");
    // The chain's table: Poradi orders the entries, and Otisk holds each entry's hex digest as
    // Hasher writes it.
    Exec(db, "CREATE TABLE Audit (Poradi INTEGER PRIMARY KEY, Cas_UTC TEXT NOT NULL, Cas_Mistni "
             "TEXT NOT NULL, Uzivatel TEXT, Akce TEXT NOT NULL, Objekt TEXT, Podrobnosti TEXT, "
             "Otisk TEXT NOT NULL)");
    // One transaction around all 2N inserts, so the fill commits once instead of once per row.
    Exec(db, "BEGIN");
    sqlite3_stmt* result = nullptr;
    sqlite3_stmt* entry = nullptr;
    // Only ID and Datum_Mereni are bound; every other column of every result row is the same
    // literal.
    sqlite3_prepare_v2(db,
                       "INSERT INTO Result VALUES (?, ?, 'Laborant', ' MAG3', 11, ' Tc-99m', "
                       "12.5, 801.25, 0, 0, 90, 0, 3.5, 0, 0, 40.75, 0)",
                       -1, &result, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO Audit VALUES (?, ?, ?, 'Laborant', 'vysledek_ulozen', ?, ?, ?)",
                       -1, &entry, nullptr);
    // The chain starts from 64 '0' characters, the same seed that MinimalLoop starts from.
    AuditChain::Hasher hasher;
    std::string previous(64, '0');
    char hex[AuditChain::HexLength];
    // i is at once the result's ID, the entry's Poradi and the number in its Objekt text.
    for (int i = 1; i <= n; ++i) {
        // Minutes counted from 08:00, with every month 28 days long so each date is valid. For i =
        // 1, minute is 481, which gives month 1, day 1, 08:01, so when is "2020-01-01 08:01:00".
        // After 12 × 28 days the months repeat within 2020, so a million entries reuse dates.
        const long long minute = 8 * 60 + i;
        char when[32], utc[40], local[48], object[32], details[400];
        std::snprintf(when, sizeof when, "2020-%02lld-%02lld %02lld:%02lld:00",
                      1 + minute / (60 * 24 * 28) % 12, 1 + minute / (60 * 24) % 28,
                      minute / 60 % 24, minute % 60);
        // The first 10 characters (the date), a 'T', then the time from offset 11:
        // "2020-01-01T08:01:00.000Z". The local text carries the same clock time with a +01:00
        // suffix, not a converted one.
        std::snprintf(utc, sizeof utc, "%.10sT%s.000Z", when, when + 11);
        std::snprintf(local, sizeof local, "%.10sT%s.000+01:00", when, when + 11);
        std::snprintf(object, sizeof object, "Result ID=%d", i);
        // Only Datum_Mereni and ID vary in this JSON; the other values repeat the Result row's
        // literals.
        std::snprintf(
            details, sizeof details,
            "{\"Cistota\":90,\"Datum_Mereni\":\"%s\",\"Horn_1\":0,\"Horn_2\":0,"
            "\"Horn_3\":0,\"ID\":%d,\"Metoda\":11,\"Nazev_Kitu\":\" MAG3\",\"Necistota\":0,"
            "\"Nuklid\":\" Tc-99m\",\"Par_1\":0,\"Par_2\":0,\"Pozadi\":3.5,\"Spektra\":6,"
            "\"Spod_1\":12.5,\"Spod_2\":801.25,\"Spod_3\":40.75,\"Uzivatel_M\":"
            "\"Laborant\"}",
            when, i);
        // Each insert binds, steps and then resets, so the prepared statement is reused.
        // SQLITE_TRANSIENT makes SQLite copy the buffers, which the next iteration overwrites.
        sqlite3_bind_int(result, 1, i);
        sqlite3_bind_text(result, 2, when, -1, SQLITE_TRANSIENT);
        sqlite3_step(result);
        sqlite3_reset(result);
        // Chains the entry to the previous digest, its number and the six texts, in the order of
        // Audit's columns 2 to 7. The digest goes into hex with no terminating NUL, so its length
        // is always passed as sizeof hex.
        hasher.Hash(QByteArrayView(previous.data(), 64), i,
                    {utc, local, "Laborant", "vysledek_ulozen", object, details}, hex);
        // The next entry is chained to this digest.
        previous.assign(hex, sizeof hex);
        sqlite3_bind_int(entry, 1, i);
        sqlite3_bind_text(entry, 2, utc, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(entry, 3, local, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(entry, 4, object, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(entry, 5, details, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(entry, 6, hex, sizeof hex, SQLITE_TRANSIENT);
        sqlite3_step(entry);
        sqlite3_reset(entry);
    }
    sqlite3_finalize(result);
    sqlite3_finalize(entry);
    // If COMMIT fails, the && skips the checkpoint and Fill returns false.
    const bool ok = Exec(db, "COMMIT") && Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    return ok;
}

// The reference: the chain and nothing else, the shortest loop that checks it.
long long MinimalLoop(const std::string& path) {
    // Counts the entries whose stored digest matches the one computed here; main requires this
    // count to equal N.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT Poradi, Cas_UTC, Cas_Mistni, Uzivatel, Akce, Objekt, Podrobnosti, "
                       "Otisk FROM Audit ORDER BY Poradi",
                       -1, &s, nullptr);
    // The digest and its context are made once and reused. EVP_DigestInit_ex2 resets the context
    // for each row.
    EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    char previous[64];
    std::memset(previous, '0', sizeof previous);
    std::vector<char> content(4096);
    long long good = 0;
    // Each message is the previous digest's 64 bytes, then Poradi in decimal, then columns 1 to 6.
    // Every field after the digest ends with 0x1F. For the first entry: 64 '0's, "1\x1f", the UTC
    // text, "\x1f", and so on. This must match what Hasher hashed, or no entry counts as good.
    while (sqlite3_step(s) == SQLITE_ROW) {
        size_t length = 0;
        std::memcpy(content.data(), previous, 64);
        length = 64;
        length += size_t(
            std::snprintf(content.data() + length, 24, "%lld\x1f", sqlite3_column_int64(s, 0)));
        for (int c = 1; c <= 6; ++c) {
            const int bytes = sqlite3_column_bytes(s, c);
            const unsigned char* text = sqlite3_column_text(s, c);
            // The buffer grows to twice the length needed, so it has room for the text and its
            // separator. A NULL column has 0 bytes and adds only the separator.
            if (length + size_t(bytes) + 1 > content.size())
                content.resize(2 * (length + size_t(bytes) + 1));
            if (bytes > 0)
                std::memcpy(content.data() + length, text, size_t(bytes));
            length += size_t(bytes);
            content[length++] = '\x1f';
        }
        unsigned char digest[32];
        unsigned int digestLength = 0;
        EVP_DigestInit_ex2(context, sha256, nullptr);
        EVP_DigestUpdate(context, content.data(), length);
        EVP_DigestFinal_ex(context, digest, &digestLength);
        static const char digits[] = "0123456789abcdef";
        char hex[64];
        for (int i = 0; i < 32; ++i) {
            hex[2 * i] = digits[digest[i] >> 4];
            hex[2 * i + 1] = digits[digest[i] & 15];
        }
        const unsigned char* stored = sqlite3_column_text(s, 7);
        // The comparison adds 1 only when the stored digest is exactly 64 bytes long and equal to
        // the computed one.
        good += sqlite3_column_bytes(s, 7) == 64 && std::memcmp(stored, hex, 64) == 0;
        // The next entry is chained to the stored digest, not the computed one, so one bad entry
        // costs one count instead of every count after it.
        std::memcpy(previous, stored, 64);
    }
    EVP_MD_CTX_free(context);
    EVP_MD_free(sha256);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return good;
}

// CPU time of this whole process, user plus system. main takes it before and after MinimalLoop.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// The tool as a process of its own, as an administrator runs it: its CPU time.
double RunTool(const std::string& tool, const std::string& file, int* status) {
    const char* argv[] = {tool.c_str(), "verify", file.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    int wstatus = 0;
    rusage usage{};
    wait4(pid, &wstatus, 0, &usage);
    *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Sorts a copy. For an even count it takes the upper of the two middle values: with 4 values it
// takes index 2. runs ≥ 1 keeps the vector non-empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // A non-numeric count gives atoi's 0. runs is held at 1 or more.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath(QStringLiteral("Results.mdb")).toStdString();
    if (!Fill(file, n))
        return 1;
    const std::string tool =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/tavorin-audit")).toStdString();
    int status = 0;
    // An untimed first run, which also stops the program if the tool does not exit 0.
    RunTool(tool, file, &status); // the file into the page cache
    if (status != 0) {
        std::fprintf(stderr, "tavorin-audit verify exit %d\n", status);
        return 1;
    }
    std::vector<double> tools, loops;
    // Each run times the tool and then the loop, so a change in machine load falls on both alike.
    for (int run = 0; run < runs; ++run) {
        tools.push_back(RunTool(tool, file, &status));
        const double before = CpuSeconds();
        const long long good = MinimalLoop(file);
        loops.push_back(CpuSeconds() - before);
        // One wrong count or one nonzero exit ends the program before anything is printed.
        if (good != n || status != 0) {
            std::fprintf(stderr, "run %d: %lld of %d entries good, tool exit %d\n", run, good, n,
                         status);
            return 1;
        }
    }
    std::printf("verify over %d entries and %d results, CPU seconds, %d interleaved runs:\n", n, n,
                runs);
    std::printf("  tavorin-audit verify (chain + results): median %.3f s (min %.3f, max %.3f)\n",
                Median(tools), *std::min_element(tools.begin(), tools.end()),
                *std::max_element(tools.begin(), tools.end()));
    std::printf("  minimal C loop (SQLite + SHA-256):      median %.3f s (min %.3f, max %.3f)\n",
                Median(loops), *std::min_element(loops.begin(), loops.end()),
                *std::max_element(loops.begin(), loops.end()));
    // Above 1, the tool takes more CPU time than the loop.
    std::printf("  ratio of the medians: %.2f\n", Median(tools) / Median(loops));
    return 0;
}
