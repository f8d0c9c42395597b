#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace {
struct Batch
{
    int OpenCount = 0;
    std::unique_ptr<QMimeData> Pending; // created on the first change of the batch
};

Batch &CurrentBatch()
{
    static Batch batch;
    return batch;
}

QClipboard *SystemClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// The batch's data, started from a copy of what the clipboard holds now.
QMimeData &PendingData()
{
    Batch &batch = CurrentBatch();
    if (!batch.Pending) {
        batch.Pending = std::make_unique<QMimeData>();
        if (QClipboard *cb = SystemClipboard())
            if (const QMimeData *current = cb->mimeData())
                for (const QString &type : current->formats())
                    batch.Pending->setData(type, current->data(type));
    }
    return *batch.Pending;
}
// Inside an open batch its own formats are what the reader sees, as with an
// opened system clipboard.
const QMimeData *VisibleData()
{
    if (const Batch &batch = CurrentBatch(); batch.OpenCount > 0 && batch.Pending)
        return batch.Pending.get();
    QClipboard *cb = SystemClipboard();
    return cb ? cb->mimeData() : nullptr;
}
} // namespace

namespace Clipboard {

QString MimeTypeOf(const QString &format)
{
    if (format.compare(QLatin1String("CSV"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("text/csv");
    return QLatin1String("application/x-vorlix-") + format.toLower();
}

void Open()
{
    ++CurrentBatch().OpenCount;
}

void Empty()
{
    Batch &batch = CurrentBatch();
    batch.Pending = std::make_unique<QMimeData>();
    if (batch.OpenCount == 0)
        Close(); // outside a batch, empties the clipboard at once
}

void SetData(const QString &format, const QByteArray &bytes)
{
    Open();
    PendingData().setData(MimeTypeOf(format), bytes);
    Close();
}

void SetText(const QString &text)
{
    Open();
    PendingData().setText(text);
    Close();
}

void Close()
{
    Batch &batch = CurrentBatch();
    if (batch.OpenCount > 0)
        --batch.OpenCount;
    if (batch.OpenCount > 0 || !batch.Pending)
        return;
    std::unique_ptr<QMimeData> data = std::move(batch.Pending);
    if (QClipboard *cb = SystemClipboard())
        cb->setMimeData(data.release()); // the clipboard owns it from here
}

bool HasFormat(const QString &format)
{
    const QMimeData *data = VisibleData();
    return data && data->hasFormat(MimeTypeOf(format));
}

QByteArray Data(const QString &format)
{
    const QMimeData *data = VisibleData();
    return data ? data->data(MimeTypeOf(format)) : QByteArray();
}

QString Text()
{
    const QMimeData *data = VisibleData();
    return data && data->hasText() ? data->text() : QString();
}

bool HasText()
{
    const QMimeData *data = VisibleData();
    return data && data->hasText();
}

QByteArray RichText()
{
    const QMimeData *data = VisibleData();
    if (!data)
        return QByteArray();
    for (const char *type : {"text/rtf", "application/rtf", "text/richtext"})
        if (data->hasFormat(QLatin1String(type)))
            return data->data(QLatin1String(type));
    return QByteArray();
}

} // namespace Clipboard
