#pragma once

#include "wizard/WizardSettings.h"

#include <functional>

class TCellInfo;
class TInspector;
class TSheetModel;
class TVorPrint;

// Rebuilds a sheet into a complete report template from the wizard's
// settings: 24 equally wide columns in pixels, the blocks from the heading
// down to the signature, every data cell named with its field key, the page
// settings on the print component, then the spacer row stretched so that a
// one-page report fills its page. Works on a sheet model and a print
// component bound to it (the main window's, or any), without a window.
//
// Sizes are sheet pixels; the column index of a block runs 0..23.
class TReportGenerator
{
public:
    static constexpr int ColumnCount = 24;
    // The fitting loops take one pixel (columns) or five (the spacer row)
    // per pagination; a paper that never overflows ends them here.
    static constexpr int MaxFitSteps = 4000;

    TReportGenerator(TSheetModel &sheet, TVorPrint &print, const TWizardSettings &settings);

    // Checks what can be known to fail before the sheet is touched: a paper
    // with a code, a heading picture that loads, margins that leave a
    // printable area and what the page count will refuse (no room on the
    // page for its sections, repeated heading, patient or signature rows as
    // tall as the page), both on the page the generation will make, whatever
    // the print component holds now. Throws Exception with the message to
    // show; changes neither the sheet, the print component nor the printer.
    // Its time grows with the rows it lays out, as the generation's does.
    void Validate() const;
    // Validate, then Rebuild.
    void Generate();
    // The whole generation, fitting included, without Validate. Throws on
    // the first error; the sheet then holds what was built so far.
    void Rebuild();

    // Called inside the fitting loops to let pending window messages
    // through; empty by default.
    std::function<void()> ProcessMessages;
    // A ProcessMessages that lets pending window messages (user input
    // excepted) through about 20 times a second: each pass repaints the
    // sheet, which costs many fitting steps.
    static std::function<void()> MessagesNowAndThen();

    // The builders, each leaving the row cursor on the last row it wrote.
    void BuildPageSetup();
    void BuildTitle(int &cursor);
    void BuildPatientInfo(int &cursor);
    void BuildParameterTitle(int &cursor);
    void BuildParametersAuto(int &cursor);
    void BuildParametersManual(int &cursor);
    void BuildImages(int &cursor);
    void BuildResults(int &cursor);
    void BuildBlankRow(int &cursor);
    void BuildSignature(int &cursor);
    void BuildFooter();
    // Stretches the spacer row of a one-page report to the page's foot.
    void FitToPageFoot();

    // Paginations the fitting loops ran (benchmark figures).
    int Paginations() const { return m_paginations; }

    // The integer of a typed text, or fallback when it is none.
    static int NumberOr(const QString &text, int fallback);
    // The row of the spacer cell "空白行" (the last one), -1 when none.
    static int FindSpacerRow(const TSheetModel &sheet, const TSpecialKeys &keys);

private:
    // The start every generation shares: the print component's defaults,
    // the sheet emptied and in pixels.
    void StartAfresh();
    // The sheet's first two rows and its 24 columns of 15 pixels, the
    // paper, orientation and margins on the print component.
    void SetUpPage();
    // The page count of a sheet that holds only the rows the page repeats,
    // as this generation makes them, around one body row, on the page its
    // own set-up makes: throws what the real page count would throw.
    void CheckPageRoom() const;
    // Throws when the margins on the print component leave no paper.
    void CheckMargins();
    int NewRow(int &cursor, int height);
    int AppendRow(int &cursor);
    TCellInfo *Cell(int row, int col);
    // Gives the cell its field key, unless this generation names no cell.
    void Name(TCellInfo &cell, const QString &name);
    void ApplyStyle(TCellInfo &cell, const TStyleSet &set, bool withAlignment);
    void BuildFlowing(int &cursor, const QList<TFieldRow> &rows, const TStyleSet &title, const TStyleSet &content,
                      int titleDefault, int contentDefault, bool parameters);
    void BuildParametersTopDown(int &cursor);
    void BuildSignatureRightAligned(int &cursor);
    void BuildSeparatorLine(int &cursor);
    int Paginate();

    TSheetModel &m_sheet;
    TVorPrint &m_print;
    const TWizardSettings &m_settings;
    int m_paginations = 0;
    // Names change no page: the check lays its rows out without them (the
    // sheet's name index costs more per name the more it holds).
    bool m_nameCells = true;
};

// Copies the print component's settings by name into the Report page of the
// inspector (rows the page does not show are ignored there), without firing
// its change event, then refreshes it.
void PublishPrintSettings(TVorPrint &print, TInspector &reportInspector);
