#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <vector>

class QPainter;
class QRectF;

// The work one paint (the sheet's view, a page of the preview, a printed
// page) may spend on pictures: decoding, parsing and averaging them down to
// the size drawn. Every form a paint needs that is not kept costs its work
// before it is made; once a paint has spent its budget, a picture whose form
// would cost more is drawn as a placeholder (DrawPlaceholder), counted, and
// its caller tells the user once for the paint or the command. The first
// picture of a paint is always made (what one decode may cost is bounded on
// its own: the raster caps, the JPEG scan limit), so that a picture that
// fits the limits is never kept from showing by the others: a view that
// drew placeholders for want of budget paints again, and makes more, for
// as long as each paint makes some.
//
// A budget is installed for the thread that paints, for its lifetime, and
// replaces the one before it until it ends; without one, pictures are made
// whatever they cost (within the limits of one decode). A paint that must
// not make anything (the stripes of the sheet's view, painted by worker
// threads) installs one that takes only forms already kept and counts what
// it missed, so that the view is painted again on the user-interface
// thread. A picture past the limits of one decode is no miss there: no
// paint would make it, so the stripe draws its placeholder and keeps its
// pixels, and the paint the stripes belong to counts it (NoteRefusedIn)
// to tell the user.
class PicturePaintBudget
{
public:
    enum class TMode { Make, KeptOnly };

    explicit PicturePaintBudget(TMode mode = TMode::Make, qint64 work = PaintWork);
    ~PicturePaintBudget();
    PicturePaintBudget(const PicturePaintBudget &) = delete;
    PicturePaintBudget &operator=(const PicturePaintBudget &) = delete;

    // This thread's budget; nil when none is installed.
    static PicturePaintBudget *Current();

    // Whether a form that costs work may be made now; spends it if so. A
    // budget that makes nothing answers false and counts a miss.
    bool Spend(qint64 work);
    // A picture was drawn as a placeholder: past the budget (deferred: a
    // paint that follows, with a budget of its own, may make it), or past
    // the limits of one decode. where: the device pixels it covers, by
    // which the parts of one paint drawn on several threads count it once.
    void NoteRefused(bool deferred = false, const QRect &where = QRect());
    // Counts as refused by this paint the pictures that paints of its parts
    // on other threads refused (the places they noted, RefusedAt), each
    // place once however many parts drew it.
    void NoteRefusedIn(const std::vector<QRect> &places);

    qint64 Spent() const { return m_spent; }
    int Refused() const { return m_refused; }
    // Of Refused, those past the budget alone.
    int Deferred() const { return m_deferred; }
    int Missed() const { return m_missed; }
    // Where the pictures counted in Refused were drawn, when it was said.
    const std::vector<QRect> &RefusedAt() const { return m_refusedAt; }

    // Samples a paint of the screen may read for its pictures: some half a
    // second of decoding on an ordinary processor, as much as the largest
    // picture one decode may make. A printed page, which the user waits for
    // behind the print progress, may read four times as much.
    static constexpr qint64 PaintWork = qint64(20) * 4096 * 4096;
    static constexpr qint64 PageWork = 4 * PaintWork;

    // What stands for a picture that was not made: a grey frame with its
    // diagonals, within target.
    static void DrawPlaceholder(QPainter &painter, const QRectF &target);

    // What the user is told once a paint or a command drew count pictures as
    // placeholders: on the sheet, on paper, or in the preview.
    enum class TWhere { Sheet, Paper, Preview };
    static QString RefusedText(int count, TWhere where);

private:
    TMode m_mode;
    qint64 m_work;
    qint64 m_spent = 0;
    int m_refused = 0;
    int m_deferred = 0;
    int m_missed = 0;
    std::vector<QRect> m_refusedAt;
    PicturePaintBudget *m_previous;
};
