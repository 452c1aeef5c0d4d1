/*
 * Turns every *.md of the source folder, in name order, into an HTML page. Each chapter is parsed
 * as GitHub Markdown into a QTextDocument, its image and link fragments are checked and rewritten,
 * and its first heading becomes the page title. All pages are built in memory first, and nothing
 * is written unless every chapter passed. Then the pages and the collected images are written to
 * the output folder one file at a time through AtomicFile.
 */
#include "help/ManualBuilder.h"

#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <set>

namespace ManualBuilder {

namespace {

// Width in pixels above which an image is scaled down, keeping its aspect ratio.
constexpr int MaxImageWidth = 560;

// A format change noted while walking the fragments and applied only after the walk, so the
// fragments being iterated stay as they are.
struct Rewrite {
    int position = 0;
    int length = 0;
    QTextCharFormat format;
};

// Text of the first block with any heading level; empty when the chapter has none, which leaves
// the page title empty.
QString FirstHeading(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0)
            return block.text();
    return QString();
}

} // namespace

QString HtmlName(const QString& markdownName) {
    return QFileInfo(markdownName).completeBaseName() + QStringLiteral(".html");
}

Result Build(const QString& sourceFolder, const QString& outputFolder) {
    Result result;
    const QDir source(sourceFolder);
    const QStringList chapters =
        source.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    if (chapters.isEmpty())
        result.problems << QStringLiteral("%1: žádná kapitola (*.md)").arg(sourceFolder);
    // Checked only when chapters exist, so an empty folder reports one problem, not two.
    if (!chapters.isEmpty() && !chapters.contains(QStringLiteral("index.md")))
        result.problems << QStringLiteral("chybí obsah index.md");

    struct Page {
        QString name;
        QString html;
    };
    std::vector<Page> pages;
    // Keyed by absolute path, so an image shown in several chapters is copied once.
    std::set<QString> images; // absolute paths
    for (const QString& chapter : chapters) {
        QFile file(source.filePath(chapter));
        if (!file.open(QIODevice::ReadOnly)) {
            result.problems << QStringLiteral("%1: nelze přečíst").arg(chapter);
            // An unreadable chapter is a problem, but the loop goes on so that one build reports
            // every problem.
            continue;
        }
        QTextDocument document;
        document.setMarkdown(QString::fromUtf8(file.readAll()),
                             QTextDocument::MarkdownDialectGitHub);
        std::vector<Rewrite> rewrites;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                QTextCharFormat format = fragment.charFormat();
                bool changed = false;
                if (format.isImageFormat()) {
                    QTextImageFormat image = format.toImageFormat();
                    const QString name = image.name();
                    const QFileInfo info(source.filePath(name));
                    // A scheme longer than one character (http: and the like) is refused. A single
                    // letter is let through, because a drive letter such as C: parses as a scheme.
                    if (QUrl(name).scheme().size() > 1 || !info.isFile()) {
                        result.problems
                            << QStringLiteral("%1: obrázek %2 neexistuje").arg(chapter, name);
                    } else {
                        images.insert(info.absoluteFilePath());
                        // The page names the image by bare file name, since the image is copied
                        // beside the pages.
                        image.setName(info.fileName());
                        // Screenshots of the 800 x 600 screen fit the window's page with room.
                        const QSize size = QImageReader(info.filePath()).size();
                        if (size.width() > MaxImageWidth) {
                            // Example: an 800 x 600 screenshot becomes 560 x 420 (600 * 560 / 800,
                            // integer division).
                            image.setWidth(MaxImageWidth);
                            image.setHeight(size.height() * MaxImageWidth / size.width());
                        }
                        format = image;
                        changed = true;
                    }
                }
                // Only links with a target are checked; an anchor without an href is left as it
                // is.
                if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                    const QString href = format.anchorHref();
                    const QUrl url(href);
                    // Only a bare chapter file name passes: no scheme, no #fragment, ending in .md
                    // and without a folder part, so mereni.md#x or ../mereni.md are problems.
                    if (!url.scheme().isEmpty() || url.hasFragment() ||
                        !href.endsWith(QStringLiteral(".md")) || href.contains(u'/')) {
                        result.problems << QStringLiteral("%1: odkaz %2 nevede na kapitolu "
                                                          "příručky")
                                               .arg(chapter, href);
                    } else if (!chapters.contains(href)) {
                        result.problems << QStringLiteral("%1: odkaz na neexistující kapitolu %2")
                                               .arg(chapter, href);
                    } else {
                        // Points the link at the HTML name its target page will get.
                        format.setAnchorHref(HtmlName(href));
                        changed = true;
                    }
                }
                if (changed)
                    rewrites.push_back({fragment.position(), fragment.length(), format});
            }
        }
        // Each rewrite spans exactly the fragment it came from, and only the character format
        // changes, not the text, so the positions recorded earlier stay valid.
        for (const Rewrite& rewrite : rewrites) {
            QTextCursor cursor(&document);
            cursor.setPosition(rewrite.position);
            cursor.setPosition(rewrite.position + rewrite.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(rewrite.format);
        }
        document.setMetaInformation(QTextDocument::DocumentTitle, FirstHeading(document));
        pages.push_back({HtmlName(chapter), document.toHtml()});
    }
    // Any problem stops the build here, before the output folder is touched.
    if (!result.problems.isEmpty())
        return result;

    if (!QDir().mkpath(outputFolder)) {
        result.problems << QStringLiteral("složku %1 nelze vytvořit").arg(outputFolder);
        return result;
    }
    const QDir output(outputFolder);
    for (const Page& page : pages) {
        QString error;
        // A failed write is recorded and the remaining files are still written; the page is listed
        // either way, and ok then ends up false.
        if (!AtomicFile::Write(output.filePath(page.name), page.html.toUtf8(), &error))
            result.problems << error;
        result.pages << page.name;
    }
    for (const QString& image : images) {
        QFile in(image);
        QString error;
        const QString target = output.filePath(QFileInfo(image).fileName());
        if (!in.open(QIODevice::ReadOnly) || !AtomicFile::Write(target, in.readAll(), &error))
            result.problems << QStringLiteral("%1: %2").arg(image, error);
        result.images << QFileInfo(image).fileName();
    }
    // True only when nothing failed, neither in the checks nor in writing.
    result.ok = result.problems.isEmpty();
    return result;
}

} // namespace ManualBuilder
