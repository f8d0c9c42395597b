// The picture files the choosers offer are the ones the pictures read: every
// kind's file, named by the kind's extension, loads as that kind, a PNG as a
// bitmap of its pixels (the form templates keep), and the filter of any
// picture offers each of them.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>

#include "TestPaths.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureFiles.h"

TEST(PictureFiles, EveryKindOfferedIsReadAsThatKind)
{
    QSet<Picture::Kind> keptKinds;
    const QString all = PictureFileFilter().section(QStringLiteral(";;"), 0, 0);
    for (const TPictureFileKind &kind : PictureFileKinds()) {
        SCOPED_TRACE(kind.Patterns);
        const QString path = QStringLiteral(VOR_TEST_DATA "/fuzz/seeds/pictures/small.") + QLatin1String(kind.Extension);
        ASSERT_TRUE(QFile::exists(path));
        Picture picture;
        ASSERT_TRUE(picture.LoadFromFile(path));
        EXPECT_EQ(picture.GetKind(), kind.Kind);
        EXPECT_FALSE(picture.Size().isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (kind.KeptAsRead) {
            EXPECT_EQ(picture.Bytes(), bytes) << "kept as read";
            keptKinds.insert(kind.Kind);
        } else {
            EXPECT_TRUE(picture.Bytes().startsWith("BM")) << "kept as a bitmap";
            EXPECT_EQ(picture.Image().convertToFormat(QImage::Format_ARGB32),
                      QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32));
        }
        for (const QString &pattern : QString::fromLatin1(kind.Patterns).split(u' '))
            EXPECT_TRUE(all.contains(pattern)) << qPrintable(pattern);
        if (kind.KeptAsRead) {
            EXPECT_EQ(PictureFileFilter(kind.Kind), QStringLiteral("%1 (%2)").arg(kind.Description, kind.Patterns));
        }
    }
    // Every kind of picture is offered with its own files.
    for (Picture::Kind kind : {Picture::Kind::Bitmap, Picture::Kind::Jpeg, Picture::Kind::Gif, Picture::Kind::Icon,
                               Picture::Kind::Emf, Picture::Kind::Wmf})
        EXPECT_TRUE(keptKinds.contains(kind)) << int(kind);
}
