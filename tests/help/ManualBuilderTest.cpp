/*
 * Builds the user manual from its Markdown sources into a temporary folder with
 * ManualBuilder::Build and checks the HTML it leaves behind. The chapter page of each screen and
 * the contents page must exist, each page must have a title, and each href or src must point to a
 * file that was written. A second test builds a small hand-made source to show that a missing
 * chapter, an outside address, an anchor and a missing image each give one problem and stop the
 * build before anything is written.
 */
#include "help/ManualBuilder.h"
#include "help/ManualChapters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The manual sources sit two levels above the test data folder, under docs/manual.
const QString ManualSource = QStringLiteral(TAVORIN_TEST_DATA "/../../docs/manual");

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT in a void helper ends only the helper, so a failed open is reported but the test goes
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString Read(const QString& path) {
    QFile file(path);
    // An unreadable file reads as empty, which then fails the title and link checks instead of
    // stopping the test.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The manual as it is kept: every chapter builds, every link reaches a page that was written,
// every image shown is beside the pages, and every screen's chapter is there.
TEST(ManualBuilder, TheManualBuildsWithNoBrokenLinkOrMissingImage) {
    QTemporaryDir out;
    const ManualBuilder::Result result = ManualBuilder::Build(ManualSource, out.path());
    ASSERT_TRUE(result.ok) << result.problems.join(u'\n').toStdString();
    const QDir folder(out.path());
    for (auto screen : {ManualChapters::Screen::Start, ManualChapters::Screen::KitRegister,
                        ManualChapters::Screen::Measurement, ManualChapters::Screen::Service,
                        ManualChapters::Screen::DetectorChecks, ManualChapters::Screen::Results})
        EXPECT_TRUE(folder.exists(ManualChapters::PageOf(screen)))
            << ManualChapters::PageOf(screen).toStdString();
    EXPECT_TRUE(folder.exists(ManualChapters::Contents));

    // This captures the quoted value of every href and src attribute. A target holding ':' would
    // be an address, which the check below refuses.
    const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]+)\""));
    int links = 0;
    for (const QString& page : result.pages) {
        const QString html = Read(folder.filePath(page));
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (const auto& match : reference.globalMatch(html)) {
            const QString target = match.captured(1);
            EXPECT_FALSE(target.contains(u':'))
                << page.toStdString() << " -> " << target.toStdString();
            // Targets are resolved against the output folder, so each image must be copied beside
            // the pages.
            EXPECT_TRUE(folder.exists(target))
                << page.toStdString() << " -> " << target.toStdString();
            ++links;
        }
    }
    // More than 20 links shows that the pattern matched at all, so the loop did not pass by
    // checking nothing.
    EXPECT_GT(links, 20);
}

TEST(ManualBuilder, ABrokenLinkOrAMissingImageStopsTheBuild) {
    QTemporaryDir source;
    QTemporaryDir out;
    // The index has one good link and four faults: a missing chapter, an outside address, an
    // anchor and a missing image.
    Write(source.filePath(QStringLiteral("index.md")),
          "# Obsah\n\n[Dobrá](dobra.md) [Chybí](nic.md) [Web](https://example.org/x.md) "
          "[Kotva](dobra.md#a)\n\n![obrázek](nic.png)\n");
    Write(source.filePath(QStringLiteral("dobra.md")), "# Dobrá\n\n![ok](ok.png)\n");
    Write(source.filePath(QStringLiteral("ok.png")), "png");

    const ManualBuilder::Result result = ManualBuilder::Build(source.path(), out.path());
    EXPECT_FALSE(result.ok);
    const QString problems = result.problems.join(u'\n');
    EXPECT_EQ(result.problems.size(), 4) << problems.toStdString();
    EXPECT_TRUE(problems.contains(QStringLiteral("neexistující kapitolu nic.md")));
    EXPECT_TRUE(problems.contains(QStringLiteral("https://example.org/x.md")));
    EXPECT_TRUE(problems.contains(QStringLiteral("dobra.md#a")));
    EXPECT_TRUE(problems.contains(QStringLiteral("obrázek nic.png neexistuje")));
    // One fault is enough for nothing to be written, not even the pages that had none.
    EXPECT_TRUE(QDir(out.path()).isEmpty()) << "nothing is written";

    // Mended, it builds; the links name the HTML pages.
    Write(source.filePath(QStringLiteral("index.md")), "# Obsah\n\n[Dobrá](dobra.md)\n");
    const ManualBuilder::Result mended = ManualBuilder::Build(source.path(), out.path());
    ASSERT_TRUE(mended.ok) << mended.problems.join(u'\n').toStdString();
    EXPECT_TRUE(Read(out.filePath(QStringLiteral("index.html")))
                    .contains(QStringLiteral("href=\"dobra.html\"")));
    // Only images that a page shows are listed, and ok.png is shown by dobra.md.
    EXPECT_EQ(mended.images, QStringList{QStringLiteral("ok.png")});
}
