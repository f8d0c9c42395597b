#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "TestPaths.h"

// Every folder of the source tree is a layer that may include only the layers
// listed before it (and itself). An include that points up the list would
// tie a lower library to a higher one.
namespace {

// Lower layers first. The inspector stands below the wizard, which publishes
// into the inspector; the designer's main window opens the wizard. The
// platform's rooms are layers of their own above the files at its root, which
// every room uses: texts and code pages, datasets, fonts, pictures (whose
// metafiles name fonts), the canvas (which draws pictures), the PDF writer
// (a canvas of its own) and the printers (which record and write PDF).
const QStringList Layers = {"platform",        "platform/text",   "platform/data", "platform/fonts",
                            "platform/picture", "platform/canvas", "platform/pdf",  "platform/print",
                            "calc",            "model",           "stream",        "richtext",
                            "render",          "sheet",           "services",      "print",
                            "inspector",       "wizard",          "designer"};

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

// A source text without its comments and string literals.
QString CodeOf(QString text)
{
    static const QRegularExpression blockComments(QStringLiteral("/\\*.*?\\*/"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineComments(QStringLiteral("//[^\\n]*"));
    static const QRegularExpression strings(QStringLiteral("\"(?:\\\\.|[^\"\\\\\\n])*\""));
    text.remove(blockComments);
    text.remove(lineComments);
    text.replace(strings, QStringLiteral("\"\""));
    return text;
}

struct TSourceFile
{
    QString Relative;
    QString Layer;
    QString Text;
    QString Code; // without comments and string literals
};

// Every source file of every layer, each under its own layer.
QList<TSourceFile> SourceFiles()
{
    const QString root = QStringLiteral(VOR_SOURCE_DIR);
    QList<TSourceFile> files;
    for (const QString &layer : Layers) {
        QDirIterator it(root + u'/' + layer, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (LayerOf(relative) != layer)
                continue; // a sub-layer's file is listed under its own name
            QFile file(path);
            const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            files.append({relative, layer, text, CodeOf(text)});
        }
    }
    return files;
}

} // namespace

TEST(Layers, IncludesPointOnlyDownTheList)
{
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    QStringList violations;
    const QList<TSourceFile> files = SourceFiles();
    for (const TSourceFile &file : files) {
        EXPECT_FALSE(file.Text.isEmpty()) << file.Relative.toStdString();
        auto matches = include.globalMatch(file.Text);
        while (matches.hasNext()) {
            const QString target = matches.next().captured(1);
            const QString targetLayer = LayerOf(target);
            if (targetLayer.isEmpty())
                continue; // a sibling header of the same folder or a test helper
            if (Layers.indexOf(targetLayer) > Layers.indexOf(file.Layer))
                violations.append(file.Relative + QStringLiteral(" includes ") + target);
        }
    }
    EXPECT_GT(files.size(), 100);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

TEST(Layers, AFolderOutOfOrderIsFound)
{
    EXPECT_EQ(LayerOf(QStringLiteral("inspector/Inspector.h")), QStringLiteral("inspector"));
    EXPECT_EQ(LayerOf(QStringLiteral("designer/pages/CellPage.h")), QStringLiteral("designer"));
    EXPECT_EQ(LayerOf(QStringLiteral("designer/main.cpp")), QStringLiteral("designer"));
    EXPECT_LT(Layers.indexOf(LayerOf(QStringLiteral("model/CellInfo.h"))),
              Layers.indexOf(LayerOf(QStringLiteral("sheet/VorGrids.h"))));
    EXPECT_TRUE(LayerOf(QStringLiteral("tests/support/DamageLog.h")).isEmpty());
    // A room of the platform is a layer of its own, not the platform's root.
    EXPECT_EQ(LayerOf(QStringLiteral("platform/pdf/PdfDocument.h")), QStringLiteral("platform/pdf"));
    EXPECT_EQ(LayerOf(QStringLiteral("platform/ByteStream.h")), QStringLiteral("platform"));
    EXPECT_LT(Layers.indexOf(LayerOf(QStringLiteral("platform/fonts/FontData.h"))),
              Layers.indexOf(LayerOf(QStringLiteral("platform/picture/Picture.h"))));
}

namespace {

// The project's type names (T... and I... classes, structs, enumerations and
// aliases) that a text declares. A forward declaration declares nothing.
QSet<QString> DeclaredNames(const QString &code)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*(?:(?:class|struct|union)\\s+(?:[A-Z_]+\\s+)?([TI][A-Z]\\w*)\\b[^;\\n]*$|"
                       "enum\\s+(?:class\\s+)?([TI][A-Z]\\w*)|using\\s+([TI][A-Z]\\w*)\\s*=)"),
        QRegularExpression::MultilineOption);
    QSet<QString> names;
    auto matches = declaration.globalMatch(code);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString name = match.captured(1);
        if (name.isEmpty())
            name = match.captured(2);
        if (name.isEmpty())
            name = match.captured(3);
        names.insert(name);
    }
    return names;
}

// The layer that declares each type name in its headers; a name declared in
// several layers belongs to the lowest.
QHash<QString, int> DeclaringLayers(const QList<TSourceFile> &files)
{
    QHash<QString, int> layers;
    for (const TSourceFile &file : files) {
        if (!file.Relative.endsWith(QLatin1String(".h")))
            continue;
        const int layer = int(Layers.indexOf(file.Layer));
        for (const QString &name : DeclaredNames(file.Code)) {
            if (!layers.contains(name) || layers.value(name) > layer)
                layers.insert(name, layer);
        }
    }
    return layers;
}

QSet<QString> Identifiers(const QString &code)
{
    static const QRegularExpression identifier(QStringLiteral("\\b[A-Za-z_]\\w*\\b"));
    QSet<QString> names;
    auto matches = identifier.globalMatch(code);
    while (matches.hasNext())
        names.insert(matches.next().captured(0));
    return names;
}

} // namespace

// Including is not the only way up the list: a forward declaration, a
// pointer of a type declared above, names it as well.
TEST(Layers, NoLayerNamesATypeOfALayerAboveIt)
{
    const QList<TSourceFile> files = SourceFiles();
    const QHash<QString, int> declared = DeclaringLayers(files);
    EXPECT_GT(declared.size(), 200);
    EXPECT_EQ(declared.value(QStringLiteral("TCustomVorGrid"), -1), Layers.indexOf(QStringLiteral("sheet")));
    QStringList violations;
    for (const TSourceFile &file : files) {
        const int own = int(Layers.indexOf(file.Layer));
        // A type of the file's own (a helper in an unnamed namespace) that
        // shares its name with one above is not that one.
        const QSet<QString> local = DeclaredNames(file.Code);
        for (const QString &name : Identifiers(file.Code)) {
            if (local.contains(name))
                continue;
            const int layer = declared.value(name, -1);
            if (layer > own)
                violations.append(file.Relative + QStringLiteral(" names ") + name + QStringLiteral(" of ") +
                                  Layers.at(layer));
        }
    }
    violations.sort();
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

// The sheet's data and its byte formats know no widget: no widget header, no
// class of Qt's widget module, not even declared ahead.
TEST(Layers, TheModelAndTheStreamNameNoWidget)
{
    QSet<QString> widgetNames;
    for (const QString &name : QDir(QStringLiteral(VOR_QT_WIDGETS_DIR)).entryList(QDir::Files)) {
        if (name.startsWith(u'Q') && !name.contains(u'.') && !name.startsWith(QLatin1String("QtWidgets")))
            widgetNames.insert(name);
    }
    ASSERT_TRUE(widgetNames.contains(QStringLiteral("QWidget")));
    ASSERT_TRUE(widgetNames.contains(QStringLiteral("QMessageBox")));
    QStringList violations;
    for (const TSourceFile &file : SourceFiles()) {
        if (file.Layer != QLatin1String("model") && file.Layer != QLatin1String("stream"))
            continue;
        if (file.Code.contains(QLatin1String("QtWidgets")))
            violations.append(file.Relative + QStringLiteral(" includes the widget module"));
        for (const QString &name : Identifiers(file.Code)) {
            if (widgetNames.contains(name))
                violations.append(file.Relative + QStringLiteral(" names ") + name);
        }
    }
    violations.sort();
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}
