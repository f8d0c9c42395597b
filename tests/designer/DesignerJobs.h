#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <functional>

#include "designer/FrmMain.h"
#include "model/CellInfo.h"
#include "platform/Prompts.h"
#include "platform/picture/Picture.h"
#include "print/VorPreview.h"
#include "print/VorPrint.h"
#include "sheet/VorGrids.h"

// The designer's print commands run through to their end, and the
// templates and sheets of pictures that the pictures' tests and benchmarks
// open and paint.

namespace DesignerJobs {

// Events until done is set or limitMs pass.
inline void RunUntil(const bool &done, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// File > Print of the window's template to the PDF file pdf, named to the
// file chooser: whether the job ended within limitMs.
inline bool PrintToPdf(TFrmMain &window, ScriptedPrompts &prompts, const QString &pdf, int limitMs = 600000)
{
    bool ended = false;
    window.ReportPrint->OnAfterPrint = [&](TVorPrint *) { ended = true; };
    window.ReportPrint->SetShowProgress(false);
    prompts.AnswerFileName(pdf);
    window.Action(QStringLiteral("menPrint"))->trigger();
    RunUntil(ended, limitMs);
    window.ReportPrint->OnAfterPrint = nullptr;
    return ended;
}

// The preview of the window's template from its print button: look runs on
// the preview while it shows, and the preview is closed after it. Whether
// the job finished within limitMs.
inline bool Preview(TFrmMain &window, ScriptedPrompts &prompts, const std::function<void(TfrmVorPreview &)> &look,
                    int limitMs = 600000)
{
    prompts.AnswerDialog([&](QDialog &dialog) {
        if (auto *preview = dynamic_cast<TfrmVorPreview *>(&dialog))
            look(*preview);
        return int(QDialog::Rejected);
    });
    bool finished = false;
    window.ReportPrint->OnPrintFinish = [&](TVorPrint *) { finished = true; };
    window.Action(QStringLiteral("btnPrint"))->trigger();
    RunUntil(finished, limitMs);
    window.ReportPrint->OnPrintFinish = nullptr;
    return finished;
}

// Writes to path a template of two rows and two columns whose first cell,
// of width x height pixels, holds the rich text rtf.
inline void WriteRichCellTemplate(const QString &path, const QByteArray &rtf, int width, int height)
{
    TVorGrid source;
    source.SetRows(2);
    source.SetCols(2);
    source.SetColWidth(0, width);
    source.SetRowHeight(0, height);
    TCellInfo *cell = source.EnsureCell(0, 0);
    cell->SetCellType(ctRichEdit);
    cell->SetRichTextBytes(rtf);
    source.SaveToFile(path);
}

// A sheet that counts the cells it paints, on whichever thread.
class TCellCountingGrid : public TVorGrid
{
public:
    bool PaintCell(Canvas &canvas, TCellInfo *cell, int xOff, int yOff, bool blackLines) override
    {
        ++Painted;
        return TVorGrid::PaintCell(canvas, cell, xOff, yOff, blackLines);
    }
    // The cells a full paint of the view draws.
    int PaintAll()
    {
        InvalidateGrid();
        Painted = 0;
        PaintBackBuffer();
        return Painted;
    }
    std::atomic<int> Painted = 0;
};

// Thirty rows of text and, in cell (3, 1), picture stretched over 200 x 300
// pixels, across the edges of the stripes a view of 700 x 900 pixels is
// painted in on several threads. False when the picture's bytes are not
// read as one.
inline bool FillWithPicture(TVorGrid &grid, const QByteArray &picture)
{
    grid.SetRows(30);
    grid.SetCols(6);
    for (int c = 0; c < 6; ++c)
        grid.SetColWidth(c, c == 1 ? 200 : 80);
    for (int r = 0; r < 30; ++r) {
        grid.SetRowHeight(r, r == 3 ? 300 : 24);
        for (int c = 0; c < 6; ++c)
            grid.EnsureCell(r, c)->SetText(QStringLiteral("肝脏 %1-%2").arg(r).arg(c));
    }
    TCellInfo *cell = grid.EnsureCell(3, 1);
    cell->SetText(QString());
    if (!cell->GetGraphic().LoadFromBytes(picture))
        return false;
    cell->SetStretch(true);
    grid.SetParallelPaint(true);
    grid.resize(700, 900);
    return true;
}

} // namespace DesignerJobs
