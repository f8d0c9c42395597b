#include "platform/picture/PaintBudget.h"

#include <QPainter>
#include <QPen>
#include <QRectF>

#include <algorithm>
#include <tuple>

namespace {

thread_local PicturePaintBudget *t_budget = nullptr;

} // namespace

PicturePaintBudget::PicturePaintBudget(TMode mode, qint64 work) : m_mode(mode), m_work(work), m_previous(t_budget)
{
    t_budget = this;
}

PicturePaintBudget::~PicturePaintBudget()
{
    t_budget = m_previous;
}

PicturePaintBudget *PicturePaintBudget::Current()
{
    return t_budget;
}

bool PicturePaintBudget::Spend(qint64 work)
{
    if (m_mode == TMode::KeptOnly) {
        ++m_missed;
        return false;
    }
    if (m_spent > 0 && m_spent + work > m_work)
        return false;
    m_spent += work;
    return true;
}

void PicturePaintBudget::NoteRefused(bool deferred, const QRect &where)
{
    // A picture a thread that makes nothing leaves for want of budget is
    // made by the paint that follows on the user-interface thread, which
    // tells of it if it must. One past the limits would be refused there
    // too: it is counted here, for the paint this one is part of.
    if (m_mode == TMode::KeptOnly && deferred) {
        ++m_missed;
        return;
    }
    ++m_refused;
    if (deferred)
        ++m_deferred;
    if (where.isValid())
        m_refusedAt.push_back(where);
}

void PicturePaintBudget::NoteRefusedIn(const std::vector<QRect> &places)
{
    const auto before = [](const QRect &a, const QRect &b) {
        return std::tuple(a.x(), a.y(), a.width(), a.height()) < std::tuple(b.x(), b.y(), b.width(), b.height());
    };
    std::vector<QRect> own = m_refusedAt;
    std::sort(own.begin(), own.end(), before);
    std::vector<QRect> added = places;
    std::sort(added.begin(), added.end(), before);
    added.erase(std::unique(added.begin(), added.end()), added.end());
    for (const QRect &where : added) {
        if (std::binary_search(own.begin(), own.end(), where, before))
            continue;
        m_refusedAt.push_back(where);
        ++m_refused;
    }
}

void PicturePaintBudget::DrawPlaceholder(QPainter &painter, const QRectF &target)
{
    if (target.isEmpty())
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(160, 160, 160), 0));
    const QRectF frame = target.adjusted(0, 0, -1, -1);
    painter.drawRect(frame);
    painter.drawLine(frame.topLeft(), frame.bottomRight());
    painter.drawLine(frame.bottomLeft(), frame.topRight());
    painter.restore();
}

QString PicturePaintBudget::RefusedText(int count, TWhere where)
{
    switch (where) {
    case TWhere::Paper:
        return QStringLiteral("有 %1 幅图片解码所需的工作超出了一页的限度，打印时以灰色方框代替。").arg(count);
    case TWhere::Preview:
        return QStringLiteral("有 %1 幅图片解码所需的工作超出了一页的限度，预览中以灰色方框代替。").arg(count);
    case TWhere::Sheet:
        break;
    }
    return QStringLiteral("有 %1 幅图片解码所需的工作超出了一次绘制的限度，暂以灰色方框代替。").arg(count);
}
