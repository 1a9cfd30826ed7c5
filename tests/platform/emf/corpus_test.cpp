// Plays every metafile of the shared sample corpus: real files from many programs must
// draw whole; damaged ones must end in a clear error or a partial picture, never a crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <algorithm>

#include "platform/core/error.h"
#include "platform/emf/metafile.h"

namespace {

QStringList corpusFiles(const char* folder) {
    const QDir dir(QStringLiteral(OSTREL_CORPUS_DIR) + QLatin1Char('/') + QLatin1String(folder));
    QStringList files;
    for (const QString& name : dir.entryList({QStringLiteral("*.emf")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

TEST(EmfCorpus, EveryRealFileDrawsWhole) {
    const QStringList files = corpusFiles("emf");
    if (files.isEmpty())
        GTEST_SKIP() << "no sample metafiles in " << OSTREL_CORPUS_DIR << "/emf";
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const emf::Metafile mf = emf::Metafile::fromFile(path);
        emf::PlayResult res;
        const QImage img = emf::renderToImage(mf, 240, &res);
        EXPECT_FALSE(img.isNull());
        EXPECT_TRUE(res.complete) << res.error.toStdString();
    }
}

TEST(EmfCorpus, DamagedFilesEndInAnErrorOrAPartialPicture) {
    const QStringList files = corpusFiles("emf-corrupted");
    if (files.isEmpty())
        GTEST_SKIP() << "no damaged metafiles in " << OSTREL_CORPUS_DIR << "/emf-corrupted";
    // Files whose damage breaks the header or the record chain; the others carry damage
    // inside records (skipped with warnings) or in values that still draw.
    const QStringList rejected = {QStringLiteral("2014-12-02-215338"),
                                  QStringLiteral("2014-12-02-215428")};
    const QStringList stopped = {QStringLiteral("2014-12-13-132605"),
                                 QStringLiteral("2016-02-02-220639"),
                                 QStringLiteral("2017-02-11-230400")};
    int checked = 0;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const bool mustReject = std::any_of(rejected.begin(), rejected.end(),
                                            [&](const QString& s) { return path.contains(s); });
        const bool mustStop = std::any_of(stopped.begin(), stopped.end(),
                                          [&](const QString& s) { return path.contains(s); });
        try {
            const emf::Metafile mf = emf::Metafile::fromFile(path);
            emf::PlayResult res;
            emf::renderToImage(mf, 240, &res);
            EXPECT_FALSE(mustReject);
            if (mustStop) {
                EXPECT_FALSE(res.complete);
            }
            if (!res.complete) {
                EXPECT_TRUE(res.error.contains(path)) << res.error.toStdString();
            }
        } catch (const ostrel::Error& e) {
            EXPECT_TRUE(mustReject) << e.what();
            EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos)
                << e.what();
        }
        ++checked;
    }
    EXPECT_EQ(checked, files.size());
}

}  // namespace
