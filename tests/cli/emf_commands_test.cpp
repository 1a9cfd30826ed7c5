// ostrel-cli emf-render: exit status, PNG output and messages for whole, partial and
// unreadable pictures.
#include <gtest/gtest.h>

#include <QDir>

#include "support/cli_runner.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "support/emf_builder.h"

namespace {

// Returns the path even when the file cannot be written or is written short. ADD_FAILURE records
// the failure without stopping, so the test runs on and then fails its own checks.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// Builds a picture holding one filled square. With breakChain set, raw bytes are appended and the
// picture is ended with finish(false); the command must report this damaged picture as running
// past the end. Otherwise one unknown record is added, which the command must only warn about.
QByteArray redSquare(bool breakChain) {
    emf::EmfBuilder b(QRect(0, 0, 10000, 5000), QSize(1000, 500), QSize(100, 50));
    b.createBrush(1, emf::BS_SOLID, 0x0000FF);
    b.selectObject(1);
    b.rectangle(QRect(QPoint(0, 0), QPoint(500, 500)));
    if (breakChain) {
        b.rawBytes(QByteArray::fromHex("2B000000FFFF0000"));
        return b.finish(false);
    }
    b.record(0x7777, {});  // unknown: a warning only
    return b.finish();
}

TEST(EmfRenderCommand, WritesThePngAtTheAskedWidth) {
    QTemporaryDir dir;
    const QString in = writeFile(dir, QStringLiteral("page.emf"), redSquare(false));
    const QString out = dir.filePath(QStringLiteral("page.png"));
    const CliRun r = runCli(
        {QStringLiteral("emf-render"), in, out, QStringLiteral("--width"), QStringLiteral("300")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The unknown record from redSquare(false) must show up as a warning while the status stays 0.
    EXPECT_TRUE(r.err.contains(QStringLiteral("warning: "))) << r.err.toStdString();
    const QImage img(out);
    ASSERT_FALSE(img.isNull());
    // The picture's bounds are twice as wide as high, so a width of 300 gives a height of 150.
    EXPECT_EQ(img.size(), QSize(300, 150));
    // Pixel 50,50 lies inside the filled square; pixel 250,50 lies to its right, on the white
    // background.
    EXPECT_EQ(img.pixelColor(50, 50), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(250, 50), QColor(255, 255, 255));
}

TEST(EmfRenderCommand, DamagedPictureFailsAndKeepsThePartBeforeOnlyWhenAsked) {
    QTemporaryDir dir;
    const QString in = writeFile(dir, QStringLiteral("cut.emf"), redSquare(true));
    const QString out = dir.filePath(QStringLiteral("cut.png"));
    // Without --keep-going the damaged picture fails and no PNG may be left at out.
    CliRun r = runCli({QStringLiteral("emf-render"), in, out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("runs past the end"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // With --keep-going the status is still 1, but the image keeps what was drawn before the
    // damage.
    r = runCli({QStringLiteral("emf-render"), in, out, QStringLiteral("--keep-going")});
    EXPECT_EQ(r.exitCode, 1);
    const QImage img(out);
    ASSERT_FALSE(img.isNull());
    // No --width was given, so 1240 is the default width the command is expected to use.
    EXPECT_EQ(img.width(), 1240);
    EXPECT_EQ(img.pixelColor(100, 100), QColor(255, 0, 0));
}

TEST(EmfRenderCommand, RefusesBadInputWithoutWritingAnything) {
    QTemporaryDir dir;
    const QString junk = writeFile(dir, QStringLiteral("junk.emf"), QByteArray(200, 'x'));
    const QString good = writeFile(dir, QStringLiteral("good.emf"), redSquare(false));
    // A strip 100 times as high as wide: at the default width, far past the bound.
    const QString tall = writeFile(dir, QStringLiteral("tall.emf"),
                                   emf::EmfBuilder(QRect(0, 0, 1000, 100000)).finish());
    const QString out = dir.filePath(QStringLiteral("out.png"));
    // Each case holds the arguments after emf-render and the expected status: 2 for option and
    // usage errors, 1 for input the command cannot use. It also holds a text that standard error
    // must contain.
    struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* message;
    } cases[] = {
        {"no metafile", {junk, out}, 1, "not an enhanced metafile"},
        {"missing file", {dir.filePath(QStringLiteral("none.emf")), out}, 1, "cannot be opened"},
        {"a folder", {dir.path(), out}, 1, "is a folder, not a metafile"},
        {"a device", {QStringLiteral("/dev/zero"), out}, 1, "is a device, not a metafile"},
        {"unknown image extension",
         {good, dir.filePath(QStringLiteral("out.xyz"))},
         1,
         "unknown image extension .xyz"},
        {"no image extension", {good, dir.filePath(QStringLiteral("out"))}, 1, "no extension"},
        {"bad width", {good, out, QStringLiteral("--width"), QStringLiteral("0")}, 2, "--width"},
        {"width past the bound",
         {good, out, QStringLiteral("--width"), QStringLiteral("8193")},
         2,
         "from 1 to 8192"},
        {"missing output", {good}, 2, "Usage: ostrel-cli emf-render"},
        {"picture past the bound", {tall, out}, 1, "at most 8192 a side"},
    };
    // Every case aims at the same out path. Checking that path after each run catches any case
    // that writes the image despite failing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = runCli(QStringList{QStringLiteral("emf-render")} + c.args);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // Only junk.emf, good.emf and tall.emf may remain, with no image, partial or temporary file
    // from any case. Hidden is included so that dot-prefixed files are counted too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

}  // namespace
