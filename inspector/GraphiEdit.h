#pragma once

#include <QDialog>

#include <memory>

#include "platform/picture/Picture.h"

class Canvas;
class QPushButton;

// The kind of picture whose file formats the file dialogs offer;
// Picture::Kind::None stands for any picture (every format that pictures
// read).
using TGraphicClass = Picture::Kind;

// Where a picture of the given size shows in a preview box: nothing for an
// empty picture; at its own size in the middle when it fits; else scaled to
// the box keeping its proportions, from the box's top-left corner.
QRect PicturePreviewRect(QSize picture, QSize box);

// The picture editor dialog: a preview and Load, Save and Clear buttons over
// a picture of its own; it never touches the caller's picture.
class TPictureEditorDlg : public QDialog
{
public:
    explicit TPictureEditorDlg(QWidget *parent = nullptr);
    ~TPictureEditorDlg() override;

    Picture &GetPicture() { return *m_picture; }
    // Save and Clear follow whether the picture has a graphic.
    void UpdateButtons();
    // The preview box's content, in its own pixels.
    void PaintPreview(Canvas &canvas) const;
    // What Load offers, and the extension a typed name without one gets.
    void SetGraphicClass(TGraphicClass graphicClass) { m_graphicClass = graphicClass; }
    TGraphicClass GetGraphicClass() const { return m_graphicClass; }

    QWidget *ImagePaintBox = nullptr;
    QPushButton *Load = nullptr;
    QPushButton *Save = nullptr;
    QPushButton *Clear = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void LoadClick();
    void SaveClick();
    void ClearClick();

    std::unique_ptr<Picture> m_picture;
    TGraphicClass m_graphicClass = TGraphicClass::None;
};

// Runs the picture editor over a copy of a picture: the caller copies its
// picture in, runs Execute, and on true copies GetPicture() back.
class TPictureEditor
{
public:
    TPictureEditor();
    ~TPictureEditor();
    TPictureEditor(const TPictureEditor &) = delete;
    TPictureEditor &operator=(const TPictureEditor &) = delete;

    void SetPicture(const Picture &picture);
    const Picture &GetPicture() const { return *m_picture; }
    // The formats the dialog's Load offers: any picture at first.
    void SetGraphicClass(TGraphicClass graphicClass) { m_graphicClass = graphicClass; }
    TGraphicClass GetGraphicClass() const { return m_graphicClass; }
    TPictureEditorDlg *Dialog() const { return m_dialog.get(); }

    // Shows the dialog modally; on OK the dialog's picture becomes Picture.
    bool Execute();

private:
    std::unique_ptr<Picture> m_picture;
    std::unique_ptr<TPictureEditorDlg> m_dialog;
    TGraphicClass m_graphicClass = TGraphicClass::None;
};
