#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include "LayerRules.h"
#include "TestPaths.h"

// The tests mirror the source folders: the tests of a layer (of a room of
// the platform too), and the helpers they share, include only that layer and
// the ones below it, so that each test checks its layer without leaning on
// what stands above it. Helpers that need no sheet control live in
// tests/support/model, those that need only the platform in
// tests/support/platform, in the room they need.
using namespace LayerRules;

namespace {

// The layer a test or helper file stands at: tests/<layer>/...,
// tests/support/platform/<room>/... (that room of the platform),
// tests/support/model/... (model) and tests/support/... (sheet).
QString TestLayerOf(const QString &relativePath)
{
    const QLatin1String platformSupport("support/platform/");
    if (relativePath.startsWith(platformSupport))
        return LayerOf(QStringLiteral("platform/") + relativePath.mid(platformSupport.size()));
    if (relativePath.startsWith(QLatin1String("support/model/")))
        return QStringLiteral("model");
    if (relativePath.startsWith(QLatin1String("support/")))
        return QStringLiteral("sheet");
    return LayerOf(relativePath);
}

QStringList UpwardTestIncludes(const QList<TSourceFile> &files)
{
    QStringList violations;
    for (const TSourceFile &file : files)
        violations += UpwardIncludes(file, TestLayerOf);
    return violations;
}

} // namespace

TEST(TestLayers, TestsIncludeOnlyTheirLayerAndBelow)
{
    const QString root = QStringLiteral(VOR_SOURCE_DIR "/tests");
    QList<TSourceFile> files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        const QString own = TestLayerOf(relative);
        if (own.isEmpty())
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files.append(MakeSourceFile(relative, own, QString::fromUtf8(file.readAll())));
    }
    EXPECT_GT(files.size(), 50);
    const QStringList violations = UpwardTestIncludes(files);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

TEST(TestLayers, HelpersStandAtTheLayerTheyNeed)
{
    const struct
    {
        const char *path;
        const char *layer;
    } cases[] = {
        {"support/model/PropertyTables.h", "model"},
        {"support/platform/fonts/TestFonts.h", "platform/fonts"},
        {"support/platform/Scratch.h", "platform"},
        {"support/DamageLog.h", "sheet"},
        {"support/zip/ZipBuilder.h", "sheet"},
        {"stream/test_template.cpp", "stream"},
        {"platform/test_color.cpp", "platform"},
        {"platform/canvas/test_canvas.cpp", "platform/canvas"},
        {"platform/pdf/test_pdfdocument.cpp", "platform/pdf"},
        {"test_main.cpp", ""},
        {"ToolOutput.h", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TestLayerOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.layer)) << c.path;
}

// The rule finds a test that leans on a room after its own, and lets pass
// what its room may use.
TEST(TestLayers, APlantedCrossingIsFound)
{
    const struct
    {
        const char *path;
        const char *text;
        const char *expected; // empty: nothing crosses
    } cases[] = {
        {"platform/text/test_text.cpp", "#include \"platform/data/Variant.h\"\n",
         "platform/text/test_text.cpp includes platform/data/Variant.h"},
        {"platform/canvas/test_canvas_longtext.cpp", "#include \"platform/pdf/PdfDocument.h\"\n",
         "platform/canvas/test_canvas_longtext.cpp includes platform/pdf/PdfDocument.h"},
        {"platform/test_color.cpp", "#include \"platform/Color.h\"\n#include \"platform/fonts/FontData.h\"\n",
         "platform/test_color.cpp includes platform/fonts/FontData.h"},
        {"platform/text/test_text.cpp", "#include \"support/platform/fonts/TestFonts.h\"\n",
         "platform/text/test_text.cpp includes support/platform/fonts/TestFonts.h"},
        {"support/platform/fonts/TestFonts.h", "#include \"platform/canvas/Canvas.h\"\n",
         "support/platform/fonts/TestFonts.h includes platform/canvas/Canvas.h"},
        {"support/model/Fixtures.h", "#include \"sheet/VorGrids.h\"\n",
         "support/model/Fixtures.h includes sheet/VorGrids.h"},
        {"platform/pdf/test_pdfdocument.cpp",
         "#include \"platform/canvas/Canvas.h\"\n#include \"support/platform/fonts/TestFonts.h\"\n#include "
         "\"ToolOutput.h\"\n#include \"platform/Dpi.h\"\n",
         ""},
        {"render/test_textlayout.cpp", "#include \"support/platform/fonts/TestFonts.h\"\n", ""},
        {"sheet/test_mouse.cpp", "#include \"support/DamageLog.h\"\n#include \"support/model/Bytes.h\"\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        const QStringList found =
            UpwardTestIncludes({MakeSourceFile(path, TestLayerOf(path), QString::fromUtf8(c.text))});
        EXPECT_EQ(found.join(u'\n'), QString::fromUtf8(c.expected));
    }
}
