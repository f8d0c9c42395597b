#include "platform/picture/PaintBudget.h"

#include <QPainter>
#include <QPen>
#include <QRectF>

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

void PicturePaintBudget::NoteRefused(bool deferred)
{
    // A thread that makes nothing leaves the telling to the paint that
    // follows on the user-interface thread.
    if (m_mode == TMode::KeptOnly) {
        ++m_missed;
        return;
    }
    ++m_refused;
    if (deferred)
        ++m_deferred;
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
