/*
 * Keeps one table of picture file kinds and builds Qt file dialog filter strings from it, so the
 * entries offered and the kinds listed stay in step.
 */
#include "platform/picture/PictureFiles.h"

#include <QStringList>

namespace {

// The table's order is the order of the dialog entries. The PNG row shares Kind::Bitmap with the
// first row, and its false flag keeps it out of the filter for bitmaps alone.
const TPictureFileKind FileKinds[] = {
    {Picture::Kind::Bitmap, true, "Bitmaps", "*.bmp", "bmp", u"位图"},
    {Picture::Kind::Jpeg, true, "JPEG Image File", "*.jpg *.jpeg", "jpg", u"JPEG"},
    {Picture::Kind::Gif, true, "GIF Image", "*.gif", "gif", u"GIF"},
    {Picture::Kind::Icon, true, "Icons", "*.ico", "ico", u"图标"},
    {Picture::Kind::Emf, true, "Enhanced Metafiles", "*.emf", "emf", u"增强型图元文件"},
    {Picture::Kind::Wmf, true, "Metafiles", "*.wmf", "wmf", u"Windows 图元文件"},
    {Picture::Kind::Bitmap, false, "PNG Image", "*.png", "png", u"PNG"},
};

QString EntryOf(const TPictureFileKind &kind)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(kind.Description), QLatin1String(kind.Patterns));
}

} // namespace

std::span<const TPictureFileKind> PictureFileKinds()
{
    return FileKinds;
}

QString PictureFileFilter(Picture::Kind kind)
{
    if (kind != Picture::Kind::None) {
        // A kind's own files: those kept as they are read.
        for (const TPictureFileKind &file : FileKinds)
            if (file.Kind == kind && file.KeptAsRead)
                return EntryOf(file);
        return QString();
    }
    // Patterns are joined by spaces inside one entry, while ";;" separates whole entries.
    QStringList all;
    QStringList each;
    for (const TPictureFileKind &file : FileKinds) {
        all.append(QLatin1String(file.Patterns));
        each.append(EntryOf(file));
    }
    return QStringLiteral("All (%1);;").arg(all.join(u' ')) + each.join(QStringLiteral(";;"));
}
