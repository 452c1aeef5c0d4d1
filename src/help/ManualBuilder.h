#pragma once

#include <QString>
#include <QStringList>

// The manual's Markdown chapters (*.md of one folder) as HTML pages in another folder, with the
// images they show copied beside them. A link must name another chapter ("mereni.md", written
// as "mereni.html"); a link out of the manual, to a missing chapter or to a missing image is a
// problem, and a manual with any problem is not built: the help must never show a dead end.
namespace ManualBuilder {

struct Result {
    bool ok = false;
    QStringList pages;    // the HTML files written
    QStringList images;   // the images copied
    QStringList problems; // "mereni.md: obrázek ../nic.png neexistuje"
};

Result Build(const QString& sourceFolder, const QString& outputFolder);

// A chapter's file name as HTML: "mereni.md" -> "mereni.html".
QString HtmlName(const QString& markdownName);

} // namespace ManualBuilder
