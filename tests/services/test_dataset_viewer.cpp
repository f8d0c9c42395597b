#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "platform/DataSource.h"
#include "platform/MemDataSet.h"
#include "platform/Picture.h"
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

    // No GIF can be written: said so, and no file is left.
    fixture.AnswerSave(prompts, folder.filePath("moving.gif"), 3);
    viewer.menSImgClick();
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Caption, "提示");
    EXPECT_TRUE(prompts.LastCall().Text.contains("GIF"));
    EXPECT_FALSE(QFile::exists(folder.filePath("moving.gif")));

    // A file that cannot be written is reported too.
    fixture.AnswerSave(prompts, folder.filePath("missing/x.jpg"), 0);
    viewer.menSImgClick();
    EXPECT_EQ(prompts.CallCount(), 2);
    EXPECT_TRUE(prompts.LastCall().Text.contains("x.jpg"));
}

TEST(DataSetViewer, MetafilesOfABitmapDrawIt)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(qRgb(200, 10, 30));
    image.setPixel(0, 0, qRgb(0, 0, 255));
    for (const QByteArray &bytes : {EnhancedMetafileOfImage(image), PlaceableMetafileOfImage(image)}) {
        Picture picture;
        ASSERT_TRUE(picture.LoadFromBytes(bytes));
        EXPECT_EQ(picture.Size(), QSize(6, 4));
        QImage drawn(6, 4, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        picture.Draw(painter, QRectF(0, 0, 6, 4));
        painter.end();
        EXPECT_EQ(drawn.pixel(3, 2), qRgb(200, 10, 30));
        EXPECT_EQ(drawn.pixel(0, 0), qRgb(0, 0, 255));
    }
    // The field's own kind is kept byte for byte.
    const QByteArray gif = ImageBytes(3, 3, "PNG");
    EXPECT_EQ(ConvertBlobPicture(gif, "a.gif"), gif) << "not a picture this program reads: bytes as they are";
    const QByteArray bmp = BitmapBytes(4, 4);
    EXPECT_EQ(ConvertBlobPicture(GraphicBlob(bmp), "a.BMP"), bmp);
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
