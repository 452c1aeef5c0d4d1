#include "archivesync/ArchiveSchema.h"

namespace ArchiveSchema {

namespace {

const char* const Tables[] = {"pracoviste", "zaznam", "audit", "vysledek", "spektrum", "zruseni"};

} // namespace

QList<QByteArray> InitStatements() {
    QList<QByteArray> statements{
        "CREATE TABLE IF NOT EXISTS verze_schematu (verze integer NOT NULL)",
        "CREATE TABLE IF NOT EXISTS pracoviste ("
        " nazev text PRIMARY KEY,"
        " role name NOT NULL DEFAULT current_user,"
        " zalozeno timestamptz NOT NULL DEFAULT now())",
        // druh: audit (carries a trail entry, and the result it recorded), vysledek (a result
        // stored before the station's trail existed), chybi (a result gone from the station
        // before it could be sent).
        "CREATE TABLE IF NOT EXISTS zaznam ("
        " pracoviste text NOT NULL REFERENCES pracoviste (nazev),"
        " soubor text NOT NULL,"
        " zaznam bigint NOT NULL,"
        " druh text NOT NULL,"
        " poradi bigint,"
        " otisk text NOT NULL,"
        " zalozeno text,"
        " prijato timestamptz NOT NULL DEFAULT now(),"
        " PRIMARY KEY (pracoviste, soubor, zaznam))",
        "CREATE INDEX IF NOT EXISTS zaznam_prijato ON zaznam (pracoviste, prijato)",
        "CREATE TABLE IF NOT EXISTS audit ("
        " pracoviste text NOT NULL,"
        " soubor text NOT NULL,"
        " poradi bigint NOT NULL,"
        " cas_utc text NOT NULL,"
        " cas_mistni text NOT NULL,"
        " uzivatel text,"
        " akce text NOT NULL,"
        " objekt text,"
        " podrobnosti text,"
        " otisk text NOT NULL,"
        " zaznam bigint NOT NULL,"
        " PRIMARY KEY (pracoviste, soubor, poradi),"
        " FOREIGN KEY (pracoviste, soubor, zaznam) REFERENCES zaznam)",
        "CREATE TABLE IF NOT EXISTS vysledek ("
        " pracoviste text NOT NULL,"
        " soubor text NOT NULL,"
        " zaznam bigint NOT NULL,"
        " poradi bigint,"
        " id bigint,"
        " datum_mereni timestamp,"
        " uzivatel_m text,"
        " nazev_kitu text,"
        " metoda integer,"
        " nuklid text,"
        " spod_1 double precision, spod_2 double precision,"
        " horn_1 double precision, horn_2 double precision,"
        " cistota double precision, necistota double precision, pozadi double precision,"
        " par_1 double precision, par_2 double precision,"
        " spod_3 double precision, horn_3 double precision,"
        " PRIMARY KEY (pracoviste, soubor, zaznam),"
        " FOREIGN KEY (pracoviste, soubor, zaznam) REFERENCES zaznam)",
        // The results list's selections: every station's results in time order (the list's
        // own order, so that its first rows and a date range are read straight from the index),
        // a kit in a date range, a station. The index on the date alone of version 1 is covered.
        "CREATE INDEX IF NOT EXISTS vysledek_poradi"
        " ON vysledek (datum_mereni NULLS FIRST, pracoviste, soubor, zaznam)",
        "DROP INDEX IF EXISTS vysledek_datum",
        "CREATE INDEX IF NOT EXISTS vysledek_kit ON vysledek (nazev_kitu, datum_mereni)",
        "CREATE INDEX IF NOT EXISTS vysledek_pracoviste ON vysledek (pracoviste, datum_mereni)",
        "CREATE INDEX IF NOT EXISTS vysledek_id ON vysledek (pracoviste, soubor, id)",
        // Kits chosen in the list match their name anywhere in nazev_kitu (ILIKE '%...%'): a
        // trigram index finds a rarely used kit, or one never used, without reading every
        // result. pg_trgm comes with the server's package; where it is missing the list still
        // works, only slower.
        "DO $$ BEGIN CREATE EXTENSION IF NOT EXISTS pg_trgm;"
        " EXCEPTION WHEN OTHERS THEN RAISE NOTICE 'pg_trgm: %', SQLERRM; END $$",
        "DO $$ BEGIN IF EXISTS (SELECT FROM pg_extension WHERE extname = 'pg_trgm') THEN"
        " CREATE INDEX IF NOT EXISTS vysledek_kit_text ON vysledek"
        " USING gin (nazev_kitu gin_trgm_ops); END IF; END $$",
        "CREATE TABLE IF NOT EXISTS spektrum ("
        " pracoviste text NOT NULL,"
        " soubor text NOT NULL,"
        " zaznam bigint NOT NULL,"
        " poradi integer NOT NULL,"
        " druh text,"
        " cislo integer,"
        " frakce text,"
        " pouzito integer,"
        " dokonceno integer,"
        " real_cas double precision,"
        " live_cas double precision,"
        " kanal_od integer,"
        " kanal_do integer,"
        " impulzy bigint,"
        " pozadi double precision,"
        " demo integer,"
        " data bytea,"
        " PRIMARY KEY (pracoviste, soubor, zaznam, poradi),"
        " FOREIGN KEY (pracoviste, soubor, zaznam) REFERENCES vysledek)",
        // Version 2: when a count started, the energy calibration it was counted with and its
        // MCA, as the station keeps them for the open spectrum formats.
        "ALTER TABLE spektrum ADD COLUMN IF NOT EXISTS zacatek text",
        "ALTER TABLE spektrum ADD COLUMN IF NOT EXISTS kev_kanal double precision",
        "ALTER TABLE spektrum ADD COLUMN IF NOT EXISTS mca integer",
        "CREATE TABLE IF NOT EXISTS zruseni ("
        " pracoviste text NOT NULL,"
        " soubor text NOT NULL,"
        " zaznam bigint NOT NULL,"
        " poradi bigint NOT NULL,"
        " id bigint,"
        " datum_mereni timestamp,"
        " uzivatel text,"
        " cas_utc text,"
        " vysledek_zaznam bigint,"
        " PRIMARY KEY (pracoviste, soubor, zaznam),"
        " FOREIGN KEY (pracoviste, soubor, zaznam) REFERENCES zaznam)",
        "CREATE UNIQUE INDEX IF NOT EXISTS zruseni_vysledek"
        " ON zruseni (pracoviste, soubor, vysledek_zaznam)",
        // The view reads as its owner: the planner then sees the statistics of vysledek (which
        // kits are rare) for a station's login too, which row-level security hides from it.
        // It shows nothing more: only SELECT is granted on it, and every row may be read.
        "CREATE OR REPLACE VIEW vysledky WITH (security_invoker = false) AS"
        " SELECT v.*, z.zaznam IS NOT NULL AS zruseno, z.uzivatel AS zrusil,"
        " z.cas_utc AS zruseno_utc"
        " FROM vysledek v LEFT JOIN zruseni z ON z.pracoviste = v.pracoviste"
        " AND z.soubor = v.soubor AND z.vysledek_zaznam = v.zaznam",
        "INSERT INTO verze_schematu (verze) SELECT 0"
        " WHERE NOT EXISTS (SELECT 1 FROM verze_schematu)",
        "UPDATE verze_schematu SET verze = " + QByteArray::number(Version) + " WHERE verze < " +
            QByteArray::number(Version),
        "DO $$ BEGIN"
        " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'tavorin_pracoviste') THEN"
        "  CREATE ROLE tavorin_pracoviste NOLOGIN; END IF;"
        " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'tavorin_cteni') THEN"
        "  CREATE ROLE tavorin_cteni NOLOGIN; END IF;"
        " END $$",
        "GRANT USAGE ON SCHEMA public TO tavorin_pracoviste, tavorin_cteni",
        "GRANT SELECT ON verze_schematu, vysledky TO tavorin_pracoviste, tavorin_cteni",
    };
    for (const char* table : Tables) {
        const QByteArray name(table);
        statements << "REVOKE ALL ON " + name + " FROM PUBLIC, tavorin_pracoviste, tavorin_cteni"
                   << "GRANT SELECT, INSERT ON " + name + " TO tavorin_pracoviste"
                   << "GRANT SELECT ON " + name + " TO tavorin_cteni"
                   << "ALTER TABLE " + name + " ENABLE ROW LEVEL SECURITY"
                   << "DROP POLICY IF EXISTS cteni ON " + name
                   << "CREATE POLICY cteni ON " + name + " FOR SELECT USING (true)"
                   << "DROP POLICY IF EXISTS zapis ON " + name;
        // A station writes only under the names its own login registered.
        if (name == "pracoviste")
            statements << "CREATE POLICY zapis ON pracoviste FOR INSERT TO tavorin_pracoviste"
                          " WITH CHECK (role = current_user)";
        else
            statements << "CREATE POLICY zapis ON " + name +
                              " FOR INSERT TO tavorin_pracoviste WITH CHECK (pracoviste IN"
                              " (SELECT p.nazev FROM pracoviste p WHERE p.role = current_user))";
    }
    return statements;
}

int VersionOf(const std::vector<std::vector<std::optional<QByteArray>>>& answer) {
    return answer.empty() || answer.front().empty() || !answer.front().front()
               ? 1
               : answer.front().front()->toInt();
}

QList<Prepared> StationStatements(int archiveVersion) {
    const QByteArray spectrum =
        archiveVersion >= 2
            ? "INSERT INTO spektrum (pracoviste, soubor, zaznam, poradi, druh, cislo, frakce,"
              " pouzito, dokonceno, real_cas, live_cas, kanal_od, kanal_do, impulzy, pozadi, demo,"
              " data, zacatek, kev_kanal, mca) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10,"
              " $11, $12, $13, $14, $15, $16, $17, $18, $19, $20)"
            : "INSERT INTO spektrum (pracoviste, soubor, zaznam, poradi, druh, cislo, frakce,"
              " pouzito, dokonceno, real_cas, live_cas, kanal_od, kanal_do, impulzy, pozadi, demo,"
              " data) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15,"
              " $16, $17)";
    return {
        {"registrace", "INSERT INTO pracoviste (nazev) VALUES ($1) ON CONFLICT (nazev) DO NOTHING"},
        {"vlastnik", "SELECT role = current_user FROM pracoviste WHERE nazev = $1"},
        // What the archive holds of the entries a batch carries, and its last one of the file.
        {"drzi", "SELECT zaznam, otisk FROM zaznam WHERE pracoviste = $1 AND soubor = $2 AND"
                 " (zaznam BETWEEN $3 AND $4 OR zaznam = (SELECT max(zaznam) FROM zaznam"
                 " WHERE pracoviste = $1 AND soubor = $2))"},
        {"zaznam", "INSERT INTO zaznam (pracoviste, soubor, zaznam, druh, poradi, otisk, zalozeno)"
                   " VALUES ($1, $2, $3, $4, $5, $6, $7)"},
        {"audit",
         "INSERT INTO audit (pracoviste, soubor, zaznam, poradi, cas_utc, cas_mistni, uzivatel,"
         " akce, objekt, podrobnosti, otisk) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "
         "$11)"},
        {"vysledek",
         "INSERT INTO vysledek (pracoviste, soubor, zaznam, poradi, id, datum_mereni, uzivatel_m,"
         " nazev_kitu, metoda, nuklid, spod_1, spod_2, horn_1, horn_2, cistota, necistota, pozadi,"
         " par_1, par_2, spod_3, horn_3) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11,"
         " $12, $13, $14, $15, $16, $17, $18, $19, $20, $21)"},
        {"spektrum", spectrum},
        // The deleted row is the newest of that ID and time that the archive holds from the
        // station and that no deletion names yet.
        {"zruseni",
         "INSERT INTO zruseni (pracoviste, soubor, zaznam, poradi, id, datum_mereni, uzivatel,"
         " cas_utc, vysledek_zaznam) SELECT $1::text, $2::text, $3::bigint, $4::bigint, $5::bigint,"
         " $6::timestamp, $7::text, $8::text,"
         " (SELECT v.zaznam FROM vysledek v WHERE v.pracoviste = $1 AND v.soubor = $2"
         " AND v.id = $5 AND v.datum_mereni IS NOT DISTINCT FROM $6::timestamp AND v.zaznam < $3"
         " AND NOT EXISTS (SELECT 1 FROM zruseni z WHERE z.pracoviste = $1 AND z.soubor = $2"
         " AND z.vysledek_zaznam = v.zaznam) ORDER BY v.zaznam DESC LIMIT 1)"},
    };
}

} // namespace ArchiveSchema
