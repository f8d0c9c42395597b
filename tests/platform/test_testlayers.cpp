#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include "TestPaths.h"

// The tests mirror the source folders: the tests of a layer, and the helpers
// they share, include only that layer and the ones below it, so that each
// test executable links only the libraries it tests. Helpers that need no
// sheet control live in tests/support/model, those that need only the
// platform in tests/support/platform.
namespace {

const QStringList Layers = {"platform", "calc",     "model", "stream",    "richtext", "render",
                            "sheet",    "services", "print", "inspector", "wizard",   "designer"};

// The layer a path names; empty for none.
QString LayerOf(const QString &path)
{
    QString best;
    for (const QString &layer : Layers) {
        if (path.startsWith(layer + u'/') && layer.size() > best.size())
            best = layer;
    }
    return best;
}

// The layer a test or helper file stands at: tests/<layer>/...,
// tests/support/platform/... (platform), tests/support/model/... (model)
// and tests/support/... (sheet).
QString TestLayerOf(const QString &relativePath)
{
    if (relativePath.startsWith(QLatin1String("support/platform/")))
        return QStringLiteral("platform");
    if (relativePath.startsWith(QLatin1String("support/model/")))
        return QStringLiteral("model");
    if (relativePath.startsWith(QLatin1String("support/")))
        return QStringLiteral("sheet");
    return LayerOf(relativePath);
}

} // namespace

TEST(TestLayers, TestsIncludeOnlyTheirLayerAndBelow)
{
    const QString root = QStringLiteral(VOR_SOURCE_DIR "/tests");
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    QStringList violations;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        const QString own = TestLayerOf(relative);
        if (own.isEmpty())
            continue;
        ++files;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            const QString target = matches.next().captured(1);
            const QString targetLayer = TestLayerOf(target);
            if (!targetLayer.isEmpty() && Layers.indexOf(targetLayer) > Layers.indexOf(own))
                violations.append(relative + QStringLiteral(" includes ") + target);
        }
    }
    EXPECT_GT(files, 50);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

TEST(TestLayers, HelpersStandAtTheLayerTheyNeed)
{
    EXPECT_EQ(TestLayerOf(QStringLiteral("support/model/PropertyTables.h")), QStringLiteral("model"));
    EXPECT_EQ(TestLayerOf(QStringLiteral("support/platform/Helper.h")), QStringLiteral("platform"));
    EXPECT_EQ(TestLayerOf(QStringLiteral("support/DamageLog.h")), QStringLiteral("sheet"));
    EXPECT_EQ(TestLayerOf(QStringLiteral("stream/test_template.cpp")), QStringLiteral("stream"));
    EXPECT_TRUE(TestLayerOf(QStringLiteral("test_main.cpp")).isEmpty());
}
