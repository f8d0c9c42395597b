#pragma once

// A print link for page-line tests: pages of a fixed size in sheet pixels
// laid over the sheet's extent, left to right and then down, as a print
// component without margins, titles or breaks would lay them out; every
// time the sheet asks for them is counted.

#include <QRect>

#include <vector>

#include "model/SheetModel.h"
#include "sheet/VorGrids.h"

inline std::vector<QRect> PagesOf(const TSheetModel &sheet, int pageWidth, int pageHeight)
{
    std::vector<QRect> pages;
    const int width = sheet.TotalColWidth();
    const int height = sheet.TotalRowHeight();
    for (int y = 0; y < height; y += pageHeight)
        for (int x = 0; x < width; x += pageWidth)
            pages.emplace_back(x, y, qMin(pageWidth, width - x), qMin(pageHeight, height - y));
    return pages;
}

// Links the pages to grid; asked counts the requests (it must outlive the
// link).
inline void LinkCountedPages(TCustomVorGrid &grid, int pageWidth, int pageHeight, int &asked)
{
    grid.PageLines().SetPrintLink([&grid, pageWidth, pageHeight, &asked](std::vector<QRect> &rects) {
        ++asked;
        rects = PagesOf(grid.Model(), pageWidth, pageHeight);
    });
}
