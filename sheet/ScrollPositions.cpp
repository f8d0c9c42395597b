// Scroll positions kept across work that moves the view (a print preview
// filling its pages, a rebuild of the sheet) and restored afterwards.

#include "sheet/GridScroller.h"
#include "sheet/ScrollBarAdapter.h"
#include "sheet/VorGrids.h"

void TCustomVorGrid::SaveScrollPositions()
{
    m_savedVertScrollPos = m_scroller->ScrollPos(TScrollBarKind::Vert);
    m_savedHorzScrollPos = m_scroller->ScrollPos(TScrollBarKind::Horz);
}

void TCustomVorGrid::RestoreScrollPositions()
{
    // The bar is set first; the scroll message then only re-derives the
    // origin and what is in view from it.
    m_scroller->SetScrollPosition(m_savedVertScrollPos, TScrollBarKind::Vert);
    m_scroller->Scroll(TScrollBarKind::Vert, TScrollCode::Resync);
    m_scroller->SetScrollPosition(m_savedHorzScrollPos, TScrollBarKind::Horz);
    m_scroller->Scroll(TScrollBarKind::Horz, TScrollCode::Resync);
}
