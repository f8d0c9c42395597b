/*
 * Describes one print queue through libcups and submits finished files to it. Open looks the queue
 * up, copies its capabilities and fills the option list and the largest custom size; from then on
 * the object only reads them. Medium works from the copied capabilities, while Listed and
 * PrintFile use just the stored queue name and ask afresh. Helpers at the top turn IPP values
 * first into job option strings and then into captions, so the string, not the caption, is what a
 * job must carry.
 */
#include "platform/print/CupsQueue.h"

#include <QFile>

#include <cups/cups.h>
#include <cups/pwg.h>

#include <cmath>

namespace {
// A scheduler answers with as many values as it likes; a list of choices
// longer than this is damage, not a printer.
constexpr int MaxChoices = 256;

// Whole keywords are tried first, then numbered families by prefix, so "tray-2" reads "纸盒 2". A
// keyword that fits neither is shown as the queue spells it.
QString MediaSourceText(const QByteArray &value)
{
    static const std::pair<const char *, const char *> Texts[] = {
        {"auto", "自动选择"},   {"main", "主纸盒"},           {"alternate", "备用纸盒"},
        {"manual", "手动进纸"}, {"top", "上层纸盒"},          {"middle", "中层纸盒"},
        {"bottom", "下层纸盒"}, {"envelope", "信封"},         {"large-capacity", "大容量纸盒"},
        {"side", "侧面纸盒"},   {"by-pass-tray", "手送纸盘"}, {"rear", "后部纸盒"},
    };
    for (const auto &[keyword, text] : Texts) {
        if (value == keyword)
            return QString::fromUtf8(text);
    }
    for (const auto &[prefix, text] : {std::pair{"tray-", "纸盒 "}, std::pair{"roll-", "卷纸 "}}) {
        if (value.startsWith(prefix))
            return QString::fromUtf8(text) + QString::fromUtf8(value.mid(qstrlen(prefix)));
    }
    return QString::fromUtf8(value);
}

// Rows match on option and value together, because a value such as "3" has a meaning only within
// its option. A value without a row is shown raw rather than dropped.
QString ValueText(const QByteArray &option, const QByteArray &value)
{
    if (option == CUPS_MEDIA_SOURCE)
        return MediaSourceText(value);
    static const struct
    {
        const char *option, *value, *text;
    } Texts[] = {
        {CUPS_SIDES, CUPS_SIDES_ONE_SIDED, "单面"},
        {CUPS_SIDES, CUPS_SIDES_TWO_SIDED_PORTRAIT, "双面（长边翻转）"},
        {CUPS_SIDES, CUPS_SIDES_TWO_SIDED_LANDSCAPE, "双面（短边翻转）"},
        {CUPS_PRINT_QUALITY, "3", "草稿"},
        {CUPS_PRINT_QUALITY, "4", "普通"},
        {CUPS_PRINT_QUALITY, "5", "高质量"},
        {CUPS_PRINT_COLOR_MODE, "auto", "自动"},
        {CUPS_PRINT_COLOR_MODE, "color", "彩色"},
        {CUPS_PRINT_COLOR_MODE, "monochrome", "黑白"},
        {CUPS_PRINT_COLOR_MODE, "bi-level", "黑白（无灰度）"},
        {CUPS_PRINT_COLOR_MODE, "auto-monochrome", "自动黑白"},
        {CUPS_PRINT_COLOR_MODE, "process-monochrome", "黑白（彩色墨粉）"},
    };
    for (const auto &t : Texts) {
        if (option == t.option && value == t.value)
            return QString::fromUtf8(t.text);
    }
    // Works on a copy, since replace edits in place: "600x1200dpi" becomes "600 x 1200 dpi". The
    // job still gets the unspaced value.
    if (option == "printer-resolution") {
        QByteArray text = value;
        text.replace('x', " x ");
        return QString::fromUtf8(text.replace("dpi", " dpi").replace("dpcm", " dpcm"));
    }
    return QString::fromUtf8(value);
}

// One value of an attribute as a job option writes it.
QByteArray ValueString(ipp_attribute_t *attribute, int index)
{
    // The tag decides how a value may be read. Enums become decimal text, so a print quality of 4
    // yields "4", the form the table in ValueText compares with.
    switch (ippGetValueTag(attribute)) {
    case IPP_TAG_ENUM:
    case IPP_TAG_INTEGER:
        return QByteArray::number(ippGetInteger(attribute, index));
    case IPP_TAG_RESOLUTION: {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = ippGetResolution(attribute, index, &y, &units);
        const QByteArray unit = units == IPP_RES_PER_CM ? "dpcm" : "dpi";
        // Equal axes are written once: 600 by 600 gives "600dpi", 600 by 1200 gives "600x1200dpi".
        if (x == y)
            return QByteArray::number(x) + unit;
        return QByteArray::number(x) + 'x' + QByteArray::number(y) + unit;
    }
    case IPP_TAG_KEYWORD:
    case IPP_TAG_NAME:
    case IPP_TAG_NAMELANG:
    case IPP_TAG_TEXT:
    case IPP_TAG_TEXTLANG:
        return QByteArray(ippGetString(attribute, index, nullptr));
    // Ranges, collections and other kinds have no plain text here; Open skips the empty result.
    default:
        return QByteArray();
    }
}

struct TOptionKind
{
    const char *name;
    const char *text;
};
// Open walks this table in order and asks the queue about each row, so the row order is the order
// in which Options lists them.
const TOptionKind OptionKinds[] = {
    {CUPS_MEDIA_SOURCE, "纸张来源"}, {CUPS_SIDES, "双面打印"},         {CUPS_PRINT_QUALITY, "打印质量"},
    {CUPS_PRINT_COLOR_MODE, "颜色"}, {"printer-resolution", "分辨率"},
};
} // namespace

// Owns both libcups structures and keeps their types out of the header. Either pointer may be null
// while Open is still building the object.
struct TCupsQueue::TData
{
    cups_dest_t *dest = nullptr;
    cups_dinfo_t *info = nullptr;

    ~TData()
    {
        if (info)
            cupsFreeDestInfo(info);
        // cupsGetNamedDest returns a single destination, which is freed as an array of one.
        if (dest)
            cupsFreeDests(1, dest);
    }
};

TCupsQueue::TCupsQueue(std::unique_ptr<TData> data) : m_data(std::move(data)) {}

// Defined here because unique_ptr can delete TData only where the type is complete.
TCupsQueue::~TCupsQueue() = default;

std::unique_ptr<TCupsQueue> TCupsQueue::Open(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    // Qt names an instance of a queue "queue/instance"; jobs go to the queue.
    const QByteArray queueName = name.section(QLatin1Char('/'), 0, 0).toUtf8();
    // Everything after the first slash is the instance: "office/draft" gives queue "office" and
    // instance "draft". Without a slash it is empty and is passed as null below.
    const QByteArray instance = name.section(QLatin1Char('/'), 1).toUtf8();
    auto data = std::make_unique<TData>();
    data->dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queueName.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!data->dest)
        return nullptr;
    data->info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, data->dest);
    // The constructor is private, so make_unique cannot call it. After the move, data is empty and
    // the pointers must be read from the queue.
    std::unique_ptr<TCupsQueue> queue(new TCupsQueue(std::move(data)));
    queue->m_name = name;
    cups_dest_t *dest = queue->m_data->dest;
    cups_dinfo_t *info = queue->m_data->info;
    // A queue without capabilities is still returned: it can print, but has no options and no
    // custom size range.
    if (!info)
        return queue;
    // A range of sizes is listed among the media by its two corners.
    if (ipp_attribute_t *media = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA)) {
        const int count = qMin(ippGetCount(media), MaxChoices * 4);
        for (int i = 0; i < count; ++i) {
            const char *name = ippGetString(media, i, nullptr);
            if (!name || qstrncmp(name, "custom_max_", 11) != 0)
                continue;
            // PWG sizes are in hundredths of a millimetre, so a width of 21590 is 215.9 mm. If
            // several maxima are listed, the last valid one stays.
            if (const pwg_media_t *size = pwgMediaForPWG(name); size && size->width > 0 && size->length > 0)
                queue->m_largestCustom = QSizeF(size->width / 100.0, size->length / 100.0);
        }
    }
    for (const TOptionKind &kind : OptionKinds) {
        ipp_attribute_t *supported = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, kind.name);
        if (!supported)
            continue;
        TOption option;
        option.Name = kind.name;
        option.Text = QString::fromUtf8(kind.text);
        const int count = qMin(ippGetCount(supported), MaxChoices);
        for (int i = 0; i < count; ++i) {
            const QByteArray value = ValueString(supported, i);
            if (!value.isEmpty())
                option.Choices.append({value, ValueText(option.Name, value)});
        }
        // An option whose values were all unreadable is left out, so an entry in m_options has at
        // least one choice.
        if (option.Choices.isEmpty())
            continue;
        if (ipp_attribute_t *standard = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, kind.name))
            option.Default = ValueString(standard, 0);
        if (option.Default.isEmpty() && option.Name == CUPS_MEDIA_SOURCE) {
            // Printers name their default tray inside the default medium.
            if (ipp_attribute_t *media = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media-col")) {
                // The tray is a member of the collection, not an attribute of the queue. If any
                // step finds nothing, Default stays empty.
                if (ipp_t *collection = ippGetCollection(media, 0)) {
                    if (ipp_attribute_t *source = ippFindAttribute(collection, CUPS_MEDIA_SOURCE, IPP_TAG_KEYWORD))
                        option.Default = ValueString(source, 0);
                }
            }
        }
        queue->m_options.append(option);
    }
    return queue;
}

// The pointer refers into m_options, which is filled only in Open, so it lasts as long as the
// queue object. Null means the queue reported no such option.
const TCupsQueue::TOption *TCupsQueue::Option(const QByteArray &name) const
{
    for (const TOption &option : m_options) {
        if (option.Name == name)
            return &option;
    }
    return nullptr;
}

QByteArray TCupsQueue::Medium(const QSizeF &millimetres, QMarginsF &edges) const
{
    // Cleared first, so that a refused or custom size does not keep the margins of the paper
    // before it.
    edges = QMarginsF();
    // The negated comparisons also turn away NaN. The upper limit of ten metres keeps the rounded
    // hundredths at 1,000,000 or less, well within int.
    if (!(millimetres.width() > 0) || !(millimetres.height() > 0) || millimetres.width() > 10000 ||
        millimetres.height() > 10000)
        return QByteArray();
    const int width = int(std::lround(millimetres.width() * 100));
    const int length = int(std::lround(millimetres.height() * 100));
    cups_size_t size{};
    if (m_data->info && cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, m_data->dest, m_data->info, width, length,
                                               CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
        // Margins come in hundredths of a millimetre too: 423 becomes 4.23 mm.
        edges = QMarginsF(size.left / 100.0, size.top / 100.0, size.right / 100.0, size.bottom / 100.0);
        return QByteArray(size.media);
    }
    char name[128];
    if (!pwgFormatSizeName(name, sizeof name, "custom", nullptr, width, length, nullptr))
        return QByteArray();
    return QByteArray(name);
}

bool TCupsQueue::Listed(QString &why) const
{
    // A fresh lookup with the stored name and instance; the copy made in Open would not show that
    // the queue has gone since.
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_data->dest->name, m_data->dest->instance);
    if (!dest) {
        why = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    cupsFreeDests(1, dest);
    return true;
}

int TCupsQueue::PrintFile(const QString &path, const QString &title, const QList<TJobOption> &options,
                          QString &error) const
{
    cups_option_t *list = nullptr;
    int count = 0;
    // cupsAddOption may reallocate the list and returns the new count, so both are carried along.
    // A repeated name replaces its earlier value: the last one wins.
    for (const TJobOption &option : options)
        count = cupsAddOption(option.first.constData(), option.second.constData(), count, &list);
    // Only the queue name is passed, not the instance. The converted strings are temporaries that
    // live until this call returns.
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, m_data->dest->name, QFile::encodeName(path).constData(),
                                   title.toUtf8().constData(), count, list);
    cupsFreeOptions(count, list);
    if (job == 0)
        error = QString::fromUtf8(cupsLastErrorString());
    return job;
}

void SetCupsServer(const QString &server)
{
    // Null makes libcups go back to its configured server, which an empty string would not say.
    cupsSetServer(server.isEmpty() ? nullptr : server.toUtf8().constData());
}
