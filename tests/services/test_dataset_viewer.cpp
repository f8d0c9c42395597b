#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/data/DataSource.h"
#include "platform/Exception.h"
#include "platform/data/MemDataSet.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "services/dataset/BlobPictures.h"
#include "services/dataset/GridControlBinding.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/ViewBlobForm.h"
#include "sheet/VorGrids.h"
#include "support/model/PictureBytes.h"

namespace {

QByteArray GraphicBlob(const QByteArray &bitmap)
{
    QByteArray bytes("\x01\x00\x00\x01", 4);
    const quint32 size = quint32(bitmap.size());
    bytes.append(reinterpret_cast<const char *>(&size), 4);
    return bytes + bitmap;
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One record with a field of every kind the viewer tells apart, shown in a
// sheet control whose columns are the fields.
struct ViewerFixture
{
    ViewerFixture()
    {
        records.AddField("name", ftString);
        records.AddField("scan", ftGraphic).SetDisplayLabel("扫描图");
        records.AddField("photo", ftBlob).SetDisplayLabel("照片");
        records.AddField("empty", ftBlob);
        records.AddField("odd", ftBlob);
        records.AddField("note", ftMemo).SetDisplayLabel("备注");
        records.AppendRow({"Wang", GraphicBlob(BitmapBytes(5, 3)), ImageBytes(9, 7, "JPG"), QByteArray(),
                           QByteArray("not a picture"), "肝脏大小正常"});
        binding.SetDataSource(&source);
        records.Open();
        grid.Model().SetAutoShowBlobField(true);
    }

    ~ViewerFixture()
    {
        delete TfrmViewBlob::Instance();
    }

    // The viewer follows the current cell by itself.
    TfrmViewBlob &Show(int col)
    {
        grid.SetCurrentCell(0, col);
        TfrmViewBlob *viewer = TfrmViewBlob::Instance();
        EXPECT_TRUE(viewer);
        return *viewer;
    }

    // The save dialog answered with a name and a filter.
    void AnswerSave(ScriptedPrompts &prompts, const QString &path, int filter)
    {
        prompts.AnswerDialog([path, filter](QDialog &dialog) {
            auto &files = static_cast<QFileDialog &>(dialog);
            files.selectNameFilter(TfrmViewBlob::SaveFilters().at(filter));
            files.selectFile(path);
            return int(QDialog::Accepted);
        });
    }

    TVorGrid grid;
    TMemDataSet records;
    TDataSource source{&records};
    TDataSetBinding &binding = BindGridControl(grid);
};

} // namespace

TEST(DataSetViewer, ShowsTheFieldBehindTheCurrentCell)
{
    ViewerFixture fixture;
    ASSERT_EQ(fixture.grid.GetCols(), 6);
    struct Case
    {
        int Col;
        QString Caption;
        int Shown; // 0 DBImage1, 1 DBMemo1, 2 Image1, 3 Panel1
        QString PanelText;
    };
    const Case cases[] = {
        {1, "扫描图", 0, ""}, {2, "照片", 2, ""}, {3, "empty", 3, "( Empty )"}, {4, "odd", 3, "( Unknow )"},
        {5, "备注", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Col);
        TfrmViewBlob &viewer = fixture.Show(c.Col);
        EXPECT_EQ(viewer.windowTitle(), c.Caption);
        EXPECT_TRUE(viewer.isVisible());
        const QWidget *children[] = {viewer.DBImage1(), viewer.DBMemo1(), viewer.Image1(), viewer.Panel1()};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(children[i]->isVisibleTo(&viewer), i == c.Shown) << i;
        if (!c.PanelText.isEmpty()) {
            EXPECT_EQ(viewer.Panel1()->text(), c.PanelText);
        }
    }
    EXPECT_EQ(fixture.Show(5).DBMemo1()->toPlainText(), "肝脏大小正常");
    EXPECT_EQ(fixture.Show(2).Image1()->pixmap().size(), QSize(9, 7));
    // A text field empties the viewer, which stays where it is.
    TfrmViewBlob &viewer = fixture.Show(0);
    EXPECT_TRUE(viewer.windowTitle().isEmpty());
    EXPECT_TRUE(viewer.isVisible());
    for (const QWidget *child : {static_cast<QWidget *>(viewer.DBImage1()), static_cast<QWidget *>(viewer.DBMemo1()),
                                 static_cast<QWidget *>(viewer.Image1()), static_cast<QWidget *>(viewer.Panel1())})
        EXPECT_FALSE(child->isVisibleTo(&viewer));
    // Typing into the memo writes the field.
    fixture.Show(5).DBMemo1()->setPlainText("胆囊");
    EXPECT_EQ(fixture.records.FieldByName("note").AsString(), "胆囊");
}

// Switching AutoShowBlobField with the current cell on a memo field shows
// the viewer with the memo at once, and switching it off hides the viewer.
TEST(DataSetViewer, SwitchingAutoShowShowsTheCurrentFieldAtOnceOrHidesIt)
{
    ViewerFixture fixture;
    fixture.grid.SetAutoShowBlobField(false);
    fixture.grid.SetCurrentCell(0, 5);
    TfrmViewBlob *viewer = TfrmViewBlob::Instance();
    EXPECT_TRUE(!viewer || !viewer->isVisible()) << "nothing is shown while switched off";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fixture.grid.SetAutoShowBlobField(true);
        EXPECT_TRUE(fixture.grid.GetAutoShowBlobField());
        viewer = TfrmViewBlob::Instance();
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_EQ(viewer->windowTitle(), "备注");
        EXPECT_TRUE(viewer->DBMemo1()->isVisibleTo(viewer));
        EXPECT_EQ(viewer->DBMemo1()->toPlainText(), "肝脏大小正常");
        fixture.grid.SetAutoShowBlobField(false);
        EXPECT_FALSE(fixture.grid.GetAutoShowBlobField());
        EXPECT_FALSE(viewer->isVisible());
    }
}

TEST(DataSetViewer, SavingConvertsByTheFileExtension)
{
    ViewerFixture fixture;
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    TfrmViewBlob &viewer = fixture.Show(2);
    const QByteArray jpeg = fixture.records.FieldByName("photo").AsBytes();

    fixture.AnswerSave(prompts, folder.filePath("same.jpeg"), 0);
    viewer.menSImgClick();
    EXPECT_EQ(FileBytes(folder.filePath("same.jpeg")), jpeg);

    fixture.AnswerSave(prompts, folder.filePath("plain"), 2);
    viewer.menSImgClick();
    const QByteArray bitmap = FileBytes(folder.filePath("plain.bmp"));
    EXPECT_TRUE(bitmap.startsWith("BM"));
    Picture read;
    ASSERT_TRUE(read.LoadFromBytes(bitmap));
    EXPECT_EQ(read.GetKind(), Picture::Kind::Bitmap);
    EXPECT_EQ(read.Size(), QSize(9, 7));

    // A picture extension in the name wins over the chosen filter.
    fixture.AnswerSave(prompts, folder.filePath("vector.emf"), 0);
    viewer.menSImgClick();
    ASSERT_TRUE(read.LoadFromBytes(FileBytes(folder.filePath("vector.emf"))));
    EXPECT_EQ(read.GetKind(), Picture::Kind::Emf);
    EXPECT_EQ(read.Size(), QSize(9, 7));
    EXPECT_EQ(prompts.CallCount(), 0);

    // The GIF filter appends its extension, and a GIF is written.
    fixture.AnswerSave(prompts, folder.filePath("moving"), 3);
    viewer.menSImgClick();
    ASSERT_TRUE(read.LoadFromBytes(FileBytes(folder.filePath("moving.gif"))));
    EXPECT_EQ(read.GetKind(), Picture::Kind::Gif);
    EXPECT_EQ(read.Size(), QSize(9, 7));
    EXPECT_EQ(prompts.CallCount(), 0);

    // A file that cannot be written is reported.
    fixture.AnswerSave(prompts, folder.filePath("missing/x.jpg"), 0);
    viewer.menSImgClick();
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Caption, "提示");
    EXPECT_TRUE(prompts.LastCall().Text.contains("x.jpg"));

    // So is a graphic field that holds no picture; no file is left.
    fixture.records.Edit();
    fixture.records.FieldByName("scan").SetAsBytes(GraphicBlob(QByteArray()));
    fixture.records.Post();
    fixture.AnswerSave(prompts, folder.filePath("empty.bmp"), 2);
    fixture.Show(1).menSaveImageClick();
    EXPECT_EQ(prompts.CallCount(), 2);
    EXPECT_TRUE(prompts.LastCall().Text.contains("empty.bmp"));
    EXPECT_FALSE(QFile::exists(folder.filePath("empty.bmp")));
}

TEST(DataSetViewer, MetafilesOfABitmapDrawIt)
{
    // The wide one is written in more than one piece.
    for (const QSize size : {QSize(6, 4), QSize(4100, 3)}) {
        SCOPED_TRACE(size.width());
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(200, 10, 30));
        image.setPixel(0, 0, qRgb(0, 0, 255));
        image.setPixel(size.width() - 1, size.height() - 1, qRgb(0, 255, 0));
        for (const QByteArray &bytes : {EnhancedMetafileOfImage(image), PlaceableMetafileOfImage(image)}) {
            Picture picture;
            ASSERT_TRUE(picture.LoadFromBytes(bytes));
            EXPECT_EQ(picture.Size(), size);
            QImage drawn(size, QImage::Format_RGB32);
            drawn.fill(Qt::white);
            QPainter painter(&drawn);
            picture.Draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
            painter.end();
            EXPECT_EQ(drawn.pixel(3, 2), qRgb(200, 10, 30));
            EXPECT_EQ(drawn.pixel(0, 0), qRgb(0, 0, 255));
            EXPECT_EQ(drawn.pixel(size.width() - 1, size.height() - 1), qRgb(0, 255, 0)) << bytes.left(4).toHex().toStdString();
        }
    }
    // The field's own kind is kept byte for byte.
    const QByteArray png = ImageBytes(3, 3, "PNG");
    EXPECT_EQ(ConvertBlobPicture(png, "a.gif"), png) << "not a picture this program reads: bytes as they are";
    const QByteArray bmp = BitmapBytes(4, 4);
    EXPECT_EQ(ConvertBlobPicture(GraphicBlob(bmp), "a.BMP"), bmp);
}

// What the viewer saves, it reads back: every picture kind it reads, saved
// under every picture extension, is a picture of that kind and of the
// source's size, wider and taller ones than a screen included.
TEST(DataSetViewer, EverySavedPictureReadsBack)
{
    // A metafile saved as a metafile keeps its bytes, and with them its kind.
    const auto kindOf = [](const QString &extension, Picture::Kind source) {
        if ((extension == ".emf" || extension == ".wmf") && (source == Picture::Kind::Emf || source == Picture::Kind::Wmf))
            return source;
        if (extension == ".bmp")
            return Picture::Kind::Bitmap;
        if (extension == ".gif")
            return Picture::Kind::Gif;
        if (extension == ".emf")
            return Picture::Kind::Emf;
        if (extension == ".wmf")
            return Picture::Kind::Wmf;
        return Picture::Kind::Jpeg;
    };
    for (const QSize size : {QSize(9, 7), QSize(5000, 3), QSize(3, 5000)}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(200, 10, 30));
        image.setPixel(0, 0, qRgb(0, 0, 255));
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "BMP"));
        QByteArray jpeg;
        QBuffer jpegBuffer(&jpeg);
        jpegBuffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&jpegBuffer, "JPG"));
        const struct
        {
            const char *name;
            QByteArray bytes;
            Picture::Kind kind;
        } sources[] = {
            {"graphic field", GraphicBlob(bmp), Picture::Kind::Bitmap},
            {"bitmap", bmp, Picture::Kind::Bitmap},
            {"JPEG", jpeg, Picture::Kind::Jpeg},
            {"GIF", GifOfImage(image), Picture::Kind::Gif},
            {"enhanced metafile", EnhancedMetafileOfImage(image), Picture::Kind::Emf},
            {"placeable metafile", PlaceableMetafileOfImage(image), Picture::Kind::Wmf},
        };
        for (const auto &source : sources) {
            for (const QString extension : {".bmp", ".jpg", ".jpeg", ".gif", ".emf", ".wmf"}) {
                SCOPED_TRACE(QStringLiteral("%1 x %2 %3 as %4")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(QLatin1String(source.name), extension)
                                 .toStdString());
                Picture read;
                ASSERT_TRUE(read.LoadFromBytes(ConvertBlobPicture(source.bytes, "a" + extension)));
                EXPECT_EQ(read.GetKind(), kindOf(extension, source.kind));
                EXPECT_EQ(read.Size(), size);
            }
        }
    }
}

// GIF keeps a picture's colours exactly while it has no more than 256.
TEST(DataSetViewer, GifKeepsFewColoursExactly)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(qRgb(200, 10, 30));
    image.setPixel(0, 0, qRgb(0, 0, 255));
    image.setPixel(5, 3, qRgb(0, 255, 0));
    Picture read;
    ASSERT_TRUE(read.LoadFromBytes(GifOfImage(image)));
    ASSERT_EQ(read.GetKind(), Picture::Kind::Gif);
    const QImage back = read.Image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), image.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
}

// What cannot be written is refused under every other picture extension,
// never written empty or as a picture that does not read back: a graphic
// field whose header counts no bytes, and a metafile whose frame is wider
// than any bitmap (it keeps its bytes as a metafile).
TEST(DataSetViewer, PicturesThatCannotBeWrittenAreRefused)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray wide = EnhancedMetafileOfImage(image);
    qToLittleEndian<qint32>(50000000, wide.data() + 32); // the frame's right edge, 0.01 mm
    Picture metafile;
    ASSERT_TRUE(metafile.LoadFromBytes(wide));
    ASSERT_GT(metafile.Width(), 1000000);
    for (const char *name : {"a.bmp", "a.jpg", "a.gif", "a.emf", "a.wmf"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ConvertBlobPicture(GraphicBlob(QByteArray()), name), Exception);
        if (QByteArray(name).endsWith("mf"))
            EXPECT_EQ(ConvertBlobPicture(wide, name), wide);
        else
            EXPECT_THROW(ConvertBlobPicture(wide, name), Exception);
    }
    EXPECT_EQ(ConvertBlobPicture(GraphicBlob(QByteArray()), "a.dat"), GraphicBlob(QByteArray()))
        << "other extensions keep the bytes";
}

// Bytes whose leading bytes name a picture kind that this program reads,
// but that do not read as that picture (damaged, or an image beyond the
// raster caps), keep their bytes under their own kind and are refused under
// any other, the reason named: a ".bmp" file that holds a GIF is no bitmap.
// Through the viewer the refusal is shown and no file is written.
TEST(DataSetViewer, APictureThatDoesNotReadIsRefusedAsAnotherKind)
{
    const auto gif = [](int imageWidth, int imageHeight) {
        QByteArray bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00", 23);
        bytes += char(imageWidth & 0xFF);
        bytes += char(imageWidth >> 8);
        bytes += char(imageHeight & 0xFF);
        bytes += char(imageHeight >> 8);
        return QByteArray(bytes + QByteArray::fromHex("000202440100") + ";");
    };
    QByteArray emf(120, '\0');
    qToLittleEndian<quint32>(1, emf.data());      // the header record ...
    qToLittleEndian<quint32>(88, emf.data() + 4); // ... of 88 bytes, and no end record
    qToLittleEndian<quint32>(0x464D4520, emf.data() + 40);
    QByteArray wmf(40, '\0');
    qToLittleEndian<quint32>(0x9AC6CDD7, wmf.data()); // a placeable header without records
    qToLittleEndian<quint16>(0x9AC6 ^ 0xCDD7, wmf.data() + 20);
    const QByteArray damagedBitmap = "BM" + QByteArray(40, '\0');
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        QString OwnKind; // the extensions that keep the bytes
        QByteArray Kept;
    } cases[] = {
        {"GIF whose first image is 16385 x 1", gif(16385, 1), ".gif", {}},
        {"GIF of its screen alone", gif(1, 1).left(13), ".gif", {}},
        {"JPEG cut after its first marker", QByteArray::fromHex("ffd8ffe000104a464946"), ".jpg .jpeg", {}},
        {"bitmap of zeros", damagedBitmap, ".bmp", {}},
        {"graphic field of a bitmap of zeros", GraphicBlob(damagedBitmap), ".bmp", damagedBitmap},
        {"enhanced metafile without its end", emf, ".emf .wmf", {}},
        {"placeable metafile without records", wmf, ".emf .wmf", {}},
    };
    for (const auto &c : cases) {
        for (const QString extension : {".bmp", ".jpg", ".jpeg", ".gif", ".emf", ".wmf"}) {
            SCOPED_TRACE(QStringLiteral("%1 as %2").arg(QLatin1String(c.Name), extension).toStdString());
            if (c.OwnKind.split(u' ').contains(extension)) {
                EXPECT_EQ(ConvertBlobPicture(c.Bytes, "a" + extension), c.Kept.isNull() ? c.Bytes : c.Kept);
                continue;
            }
            try {
                ConvertBlobPicture(c.Bytes, "a" + extension);
                ADD_FAILURE() << "converted";
            } catch (const Exception &error) {
                EXPECT_EQ(error.Message(),
                          QStringLiteral("图片已损坏或太大，不能转换为 %1 格式").arg(extension.mid(1).toUpper()));
            }
        }
    }

    ViewerFixture fixture;
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    fixture.records.Edit();
    fixture.records.FieldByName("photo").SetAsBytes(gif(16385, 1));
    fixture.records.Post();
    TfrmViewBlob &viewer = fixture.Show(2);
    fixture.AnswerSave(prompts, folder.filePath("wide"), 2);
    viewer.menSImgClick();
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_TRUE(prompts.LastCall().Text.contains("wide.bmp"));
    EXPECT_TRUE(prompts.LastCall().Text.contains(QStringLiteral("不能转换为 BMP 格式"))) << prompts.LastCall().Text.toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath("wide.bmp")));
    fixture.AnswerSave(prompts, folder.filePath("wide"), 3);
    viewer.menSImgClick();
    EXPECT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(FileBytes(folder.filePath("wide.gif")), gif(16385, 1)) << "its own kind: the bytes as they are";
}

TEST(DataSetViewer, LoadingFilesIntoFields)
{
    ViewerFixture fixture;
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    const QString jpegFile = folder.filePath("photo.jpg");
    const QString bitmapFile = folder.filePath("scan.bmp");
    const QString emptyFile = folder.filePath("empty.jpg");
    WriteFile(jpegFile, ImageBytes(4, 4, "JPG"));
    WriteFile(bitmapFile, BitmapBytes(8, 2));
    WriteFile(emptyFile, QByteArray());

    TfrmViewBlob &viewer = fixture.Show(1);
    const QByteArray scan = fixture.records.FieldByName("scan").AsBytes();
    prompts.AnswerFileName(jpegFile);
    viewer.menLoadImageClick();
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, "Invalid format type for 扫描图");
    EXPECT_EQ(prompts.LastCall().Caption, "提示");
    EXPECT_EQ(fixture.records.FieldByName("scan").AsBytes(), scan);

    prompts.AnswerFileName(bitmapFile);
    viewer.menLoadImageClick();
    EXPECT_EQ(fixture.records.TableValue(0, "scan").toByteArray(), FileBytes(bitmapFile));
    EXPECT_EQ(fixture.records.State(), TDataSetState::dsBrowse);

    TfrmViewBlob &plain = fixture.Show(3);
    prompts.AnswerFileName(emptyFile);
    plain.menLImgClick();
    EXPECT_EQ(prompts.CallCount(), 2);
    EXPECT_TRUE(prompts.LastCall().Text.contains("empty.jpg"));
    prompts.AnswerFileName(jpegFile);
    plain.menLImgClick();
    EXPECT_EQ(fixture.records.TableValue(0, "empty").toByteArray(), FileBytes(jpegFile));
    EXPECT_TRUE(plain.Image1()->isVisibleTo(&plain));

    // A post the database refuses is reported and leaves the field.
    fixture.records.Validator = [](const TMemDataSet &, const TRecordBuffer &) {
        throw EDatabaseError("disk I/O error");
    };
    prompts.AnswerFileName(bitmapFile);
    fixture.Show(4).menLImgClick();
    EXPECT_EQ(prompts.CallCount(), 3);
    EXPECT_TRUE(prompts.LastCall().Text.contains("disk I/O error"));
    EXPECT_EQ(fixture.records.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(fixture.records.FieldByName("odd").AsBytes(), QByteArray("not a picture"));
}

TEST(DataSetViewer, FollowsTheCurrentCellWhenLinesAreDeletedUnderIt)
{
    ViewerFixture fixture;
    // Master fields in two cells of a column no detail field binds, one
    // above the other.
    TMemDataSet report;
    report.AddField("seal", ftGraphic).SetDisplayLabel("印章");
    report.AddField("remark", ftMemo).SetDisplayLabel("说明");
    report.AppendRow({GraphicBlob(BitmapBytes(4, 4)), "复查"});
    TDataSource master(&report);
    fixture.binding.SetMasterDataSource(&master);
    report.Open();
    TSheetModel &sheet = fixture.grid.Model();
    sheet.AppendCols(1, false);
    sheet.AppendRows(2, false);
    const int col = sheet.GetCols() - 1;
    sheet.EnsureCell(1, col)->SetFieldName("seal");
    sheet.EnsureCell(2, col)->SetFieldName("remark");

    struct Case
    {
        const char *What;
        int Row;
        int Col;
        std::function<void()> Delete;
        QString Caption;
        int Shown; // 0 DBImage1, 1 DBMemo1, 2 Image1
    };
    const Case cases[] = {
        // The current line goes: the next one takes its place.
        {"row", 1, col, [&] { sheet.DeleteRow(1); }, "说明", 1},
        {"column", 0, 1, [&] { sheet.DeleteCol(1); }, "照片", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        fixture.grid.SetCurrentCell(c.Row, c.Col);
        TfrmViewBlob *viewer = TfrmViewBlob::Instance();
        ASSERT_TRUE(viewer);
        const QString before = viewer->windowTitle();
        c.Delete();
        EXPECT_EQ(fixture.grid.GetRow(), c.Row);
        EXPECT_EQ(viewer->windowTitle(), c.Caption) << "was " << before.toStdString();
        const QWidget *children[] = {viewer->DBImage1(), viewer->DBMemo1(), viewer->Image1()};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(children[i]->isVisibleTo(viewer), i == c.Shown) << i;
    }
}
