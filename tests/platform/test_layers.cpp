#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

// Every folder of the source tree is a layer that may include only the layers
// listed before it (and itself). An include that points up the list would
// tie a lower library to a higher one.
namespace {

// Lower layers first. designer/inspector stands below the wizard, which
// publishes into the inspector; the designer's main window opens the wizard.
const QStringList Layers = {"platform", "calc",     "model", "stream",             "richtext", "render",
                            "sheet",    "services", "print", "designer/inspector", "wizard",   "designer"};

// The layer a path inside the source tree belongs to; empty for none.
QString LayerOf(const QString &relativePath)
{
    QString best;
    for (const QString &layer : Layers) {
        if (relativePath.startsWith(layer + u'/') && layer.size() > best.size())
            best = layer;
    }
    return best;
}

} // namespace

TEST(Layers, IncludesPointOnlyDownTheList)
{
    const QString root = QStringLiteral(VOR_SOURCE_DIR);
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    QStringList violations;
    int files = 0;
    for (const QString &layer : Layers) {
        QDirIterator it(root + u'/' + layer, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            const QString own = LayerOf(relative);
            if (own != layer)
                continue; // a sub-layer's file is checked under its own name
            ++files;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = include.globalMatch(text);
            while (matches.hasNext()) {
                const QString target = matches.next().captured(1);
                const QString targetLayer = LayerOf(target);
                if (targetLayer.isEmpty())
                    continue; // a sibling header of the same folder or a test helper
                if (Layers.indexOf(targetLayer) > Layers.indexOf(own))
                    violations.append(relative + QStringLiteral(" includes ") + target);
            }
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

TEST(Layers, AFolderOutOfOrderIsFound)
{
    EXPECT_EQ(LayerOf(QStringLiteral("designer/inspector/Inspector.h")), QStringLiteral("designer/inspector"));
    EXPECT_EQ(LayerOf(QStringLiteral("designer/main.cpp")), QStringLiteral("designer"));
    EXPECT_LT(Layers.indexOf(LayerOf(QStringLiteral("model/CellInfo.h"))),
              Layers.indexOf(LayerOf(QStringLiteral("sheet/VorGrids.h"))));
    EXPECT_TRUE(LayerOf(QStringLiteral("tests/support/DamageLog.h")).isEmpty());
}
