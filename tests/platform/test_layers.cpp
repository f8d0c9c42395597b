#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include "LayerRules.h"
#include "TestPaths.h"

using namespace LayerRules;

namespace {

// Every source file of every layer, each under its own layer.
QList<TSourceFile> SourceFiles()
{
    const QString root = QStringLiteral(VOR_SOURCE_DIR);
    QList<TSourceFile> files;
    for (const QString &layer : Layers()) {
        QDirIterator it(root + u'/' + layer, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (LayerOf(relative) != layer)
                continue; // a sub-layer's file is listed under its own name
            QFile file(path);
            const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            files.append(MakeSourceFile(relative, layer, text));
        }
    }
    return files;
}

QStringList UpwardIncludes(const QList<TSourceFile> &files)
{
    QStringList violations;
    for (const TSourceFile &file : files)
        violations += UpwardIncludes(file, LayerOf);
    return violations;
}

// Files of a made-up tree: {path, text}, each under the layer of its path.
QList<TSourceFile> Planted(std::initializer_list<std::pair<const char *, const char *>> files)
{
    QList<TSourceFile> planted;
    for (const auto &[path, text] : files)
        planted.append(
            MakeSourceFile(QString::fromUtf8(path), LayerOf(QString::fromUtf8(path)), QString::fromUtf8(text)));
    return planted;
}

} // namespace

TEST(Layers, IncludesPointOnlyDownTheList)
{
    const QList<TSourceFile> files = SourceFiles();
    for (const TSourceFile &file : files)
        EXPECT_FALSE(file.Text.isEmpty()) << file.Relative.toStdString();
    EXPECT_GT(files.size(), 100);
    const QStringList violations = UpwardIncludes(files);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

TEST(Layers, AFolderOutOfOrderIsFound)
{
    EXPECT_EQ(LayerOf(QStringLiteral("inspector/Inspector.h")), QStringLiteral("inspector"));
    EXPECT_EQ(LayerOf(QStringLiteral("designer/pages/CellPage.h")), QStringLiteral("designer"));
    EXPECT_EQ(LayerOf(QStringLiteral("designer/main.cpp")), QStringLiteral("designer"));
    EXPECT_LT(RankOf(LayerOf(QStringLiteral("model/CellInfo.h"))), RankOf(LayerOf(QStringLiteral("sheet/VorGrids.h"))));
    EXPECT_TRUE(LayerOf(QStringLiteral("tests/support/DamageLog.h")).isEmpty());
    // A room of the platform is a layer of its own, not the platform's root.
    EXPECT_EQ(LayerOf(QStringLiteral("platform/pdf/PdfDocument.h")), QStringLiteral("platform/pdf"));
    EXPECT_EQ(LayerOf(QStringLiteral("platform/ByteStream.h")), QStringLiteral("platform"));
    EXPECT_LT(RankOf(LayerOf(QStringLiteral("platform/fonts/FontData.h"))),
              RankOf(LayerOf(QStringLiteral("platform/picture/Picture.h"))));
}

// Including is not the only way up the list: a forward declaration, a
// pointer of a type declared above, names it as well.
TEST(Layers, NoLayerNamesATypeOfALayerAboveIt)
{
    const QList<TSourceFile> files = SourceFiles();
    const QHash<QString, int> declared = DeclaringLayers(files);
    EXPECT_GT(declared.size(), 200);
    // The names the check must know where they stand, whatever they are
    // spelt like.
    const struct
    {
        const char *name;
        const char *layer;
    } known[] = {
        {"TCustomVorGrid", "sheet"},     {"Canvas", "platform/canvas"},     {"Picture", "platform/picture"},
        {"FontData", "platform/fonts"},  {"PrintDevice", "platform/print"}, {"Variant", "platform/data"},
        {"PdfDocument", "platform/pdf"}, {"ScreenDpi::", "platform"},       {"TCellInfo", "model"},
    };
    for (const auto &k : known)
        EXPECT_EQ(declared.value(QString::fromUtf8(k.name), -1), RankOf(QString::fromUtf8(k.layer))) << k.name;
    const QStringList violations = UpwardNames(files);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

// The rules find what crosses the arrows in a tree made for it, and let
// pass what only looks like it.
TEST(Layers, APlantedCrossingIsFound)
{
    const char *variantHeader = "#pragma once\nclass Variant\n{\npublic:\n    int Kind() const;\n};\n";
    const char *canvasHeader = "#pragma once\nclass Picture;\nclass Canvas\n{\npublic:\n"
                               "    void Draw(const Picture &picture);\n};\n";
    const struct
    {
        const char *name;
        QList<TSourceFile> files;
        QStringList expected;
    } cases[] = {
        {"a room includes a room after it",
         Planted({{"platform/text/Format.cpp", "#include \"platform/data/Variant.h\"\n"}}),
         {"platform/text/Format.cpp includes platform/data/Variant.h"}},
        {"the root includes a room",
         Planted({{"platform/Color.cpp", "#include \"platform/Dpi.h\"\n#include \"platform/fonts/FontData.h\"\n"}}),
         {"platform/Color.cpp includes platform/fonts/FontData.h"}},
        {"a room includes a layer above the platform",
         Planted({{"platform/print/PrintDevice.cpp", "#  include \"model/CellInfo.h\"\n"}}),
         {"platform/print/PrintDevice.cpp includes model/CellInfo.h"}},
        {"a room includes the rooms before it, the root and its own",
         Planted({{"platform/pdf/PdfText.cpp", "#include \"platform/canvas/Canvas.h\"\n#include "
                                               "\"platform/ByteStream.h\"\n#include \"Pdf_p.h\"\n"}}),
         {}},
        {"a room names a type of a room after it, declared ahead",
         Planted({{"platform/data/Variant.h", variantHeader},
                  {"platform/text/NumberText.h", "#pragma once\nclass Variant;\nQString Format(const Variant &v);\n"}}),
         {"platform/text/NumberText.h names Variant of platform/data"}},
        {"a room names a type of a room before it",
         Planted({{"platform/canvas/Canvas.h", canvasHeader},
                  {"platform/picture/Picture.h", "#pragma once\nclass Picture\n{\n};\n"}}),
         {}},
        {"structs, enumerations, aliases, templates and namespaces of a room after it",
         Planted({{"platform/fonts/FontData.h",
                   "struct FontData final : public QObject\n{\n    int Size = 9;\n};\n"
                   "enum class TFontPitch : quint8\n{\n    fpDefault\n};\nusing FontList = QList<FontData>;\n"
                   "template <class T>\nclass TFontCache\n{\n};\nnamespace FontNames {\nQString Default();\n}\n"},
                  {"platform/text/Use.cpp", "void F(FontData f, TFontPitch p, FontList l, TFontCache<int> c)\n"
                                            "{\n    FontNames::Default();\n}\n"}}),
         {"platform/text/Use.cpp names FontData of platform/fonts",
          "platform/text/Use.cpp names FontList of platform/fonts",
          "platform/text/Use.cpp names FontNames:: of platform/fonts",
          "platform/text/Use.cpp names TFontCache of platform/fonts",
          "platform/text/Use.cpp names TFontPitch of platform/fonts"}},
        {"what a class or a named namespace holds is reached through its name",
         Planted({{"platform/pdf/Pdf_p.h", "namespace Pdf {\nstruct Frame\n{\n};\n} // namespace Pdf\n"
                                           "class PdfDocument\n{\n    struct Record\n    {\n    };\n"
                                           "    enum class Position { Start };\n};\n"},
                  {"platform/picture/Picture.cpp", "QRect Frame(const Record &r, Position p);\nint Pdf = 0;\n"},
                  {"platform/picture/PictureWmf.cpp", "Pdf::Frame frame;\n"}}),
         {"platform/picture/PictureWmf.cpp names Pdf:: of platform/pdf"}},
        {"a member, a qualified name, a comment or a text of the same spelling",
         Planted({{"platform/data/Variant.h", variantHeader},
                  {"platform/text/Use.cpp", "// turns a Variant into text\nint a = v.Variant + p->Variant + "
                                            "Other::Variant;\nconst char *t = \"Variant\";\n/* Variant */\n"}}),
         {}},
        {"a helper of the file's own that shares a name with one above",
         Planted({{"platform/data/Variant.h", variantHeader},
                  {"platform/text/Use.cpp", "namespace {\nstruct Variant\n{\n};\n} // namespace\nVariant v;\n"}}),
         {}},
        {"a name declared at two layers belongs to the lower",
         Planted({{"platform/text/Range.h", "struct TRange\n{\n};\n"},
                  {"sheet/Range.h", "struct TRange\n{\n};\n"},
                  {"platform/Use.cpp", "TRange r;\n"}}),
         {"platform/Use.cpp names TRange of platform/text"}},
        {"braces and quotes inside literals keep the scopes",
         Planted({{"platform/data/Variant.h", "char Open() { return '{'; }\nconst char *t = \"}\";\n"
                                              "const int n = 1'000;\nclass Variant\n{\n};\n"},
                  {"platform/text/Use.cpp", "Variant v;\n"}}),
         {"platform/text/Use.cpp names Variant of platform/data"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList found = UpwardIncludes(c.files) + UpwardNames(c.files);
        found.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(found.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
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
