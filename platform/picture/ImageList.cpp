#include "platform/picture/ImageList.h"

#include <algorithm>

TImageList::TImageList(int width, int height) : m_width(qBound(1, width, MaxSide)), m_height(qBound(1, height, MaxSide))
{
}

TImageList::~TImageList()
{
    // Each link is out of the list before it hears, so that whatever it does
    // then (unregistering, registering elsewhere) never touches this list.
    while (!m_links.empty()) {
        TChangeLink *link = m_links.back();
        m_links.pop_back();
        link->m_sender = nullptr;
        if (link->OnFreed)
            link->OnFreed(*this);
    }
}

void TImageList::SetSize(int width, int height)
{
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide)
        return;
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    m_images.clear();
    Change();
}

QImage TImageList::Piece(const QImage &premultiplied, int left) const
{
    // Pixels outside the image come out as 0: transparent in this format.
    return premultiplied.copy(QRect(left, 0, m_width, m_height));
}

int TImageList::Add(const QImage &image)
{
    if (image.isNull())
        return -1;
    const int first = Count();
    const QImage strip = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int pieces = qMax(1, strip.width() / m_width);
    for (int i = 0; i < pieces; ++i)
        m_images.push_back(Piece(strip, i * m_width));
    Change();
    return first;
}

bool TImageList::Replace(int index, const QImage &image)
{
    if (index < 0 || index >= Count() || image.isNull())
        return false;
    m_images[size_t(index)] = Piece(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), 0);
    Change();
    return true;
}

void TImageList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_images.erase(m_images.begin() + index);
    Change();
}

void TImageList::Clear()
{
    if (m_images.empty())
        return;
    m_images.clear();
    Change();
}

QImage TImageList::GetBitmap(int index) const
{
    if (index < 0 || index >= Count())
        return QImage();
    return m_images[size_t(index)];
}

void TImageList::RegisterChanges(TChangeLink &link)
{
    if (link.m_sender == this)
        return;
    if (link.m_sender)
        link.m_sender->UnRegisterChanges(link);
    link.m_sender = this;
    m_links.push_back(&link);
}

void TImageList::UnRegisterChanges(TChangeLink &link)
{
    const auto it = std::find(m_links.begin(), m_links.end(), &link);
    if (it == m_links.end())
        return;
    m_links.erase(it);
    link.m_sender = nullptr;
}

void TImageList::Change()
{
    // A listener may unregister (or destroy) itself or another link while
    // it hears: only links still registered are told, and a link is looked
    // up before it is touched.
    const std::vector<TChangeLink *> links = m_links;
    for (TChangeLink *link : links) {
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end() && link->OnChange)
            link->OnChange(*this);
    }
}

TChangeLink::~TChangeLink()
{
    if (m_sender)
        m_sender->UnRegisterChanges(*this);
}
