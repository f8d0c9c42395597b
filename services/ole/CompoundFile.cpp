/*
 * Opens a structured-storage file held in memory and answers queries on its root storage: child
 * names, whole streams and the class identifier. Open is the way to an instance, as the
 * constructor is private, and it hands one out with both libgsf objects set, so the queries use
 * File without checking it. ReadStream also takes the size of the kept bytes as its upper limit.
 */
#include "services/ole/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <QtEndian>

struct TCompoundFile::Data
{
    // libgsf reads the bytes in place: they live as long as the file.
    QByteArray Bytes;
    GsfInput *Input = nullptr;
    GsfInfile *File = nullptr;

    // This body runs before the members are destroyed, so libgsf lets go of its objects while
    // Bytes still exists. Either pointer is null when Open gave up halfway.
    ~Data()
    {
        if (File)
            g_object_unref(File);
        if (Input)
            g_object_unref(Input);
    }
};

TCompoundFile::TCompoundFile(std::unique_ptr<Data> data) : m_data(std::move(data)) {}

TCompoundFile::~TCompoundFile() = default;

std::unique_ptr<TCompoundFile> TCompoundFile::Open(const QByteArray &bytes)
{
    // A local static is initialised once, even with several threads calling, and so gsf_init comes
    // before the first use of the library.
    static const bool initialised = [] {
        gsf_init();
        return true;
    }();
    Q_UNUSED(initialised);
    if (bytes.size() < 512)
        return nullptr;
    auto data = std::make_unique<Data>();
    data->Bytes = bytes;
    // The input is made from data->Bytes, not from the parameter, and FALSE leaves freeing the
    // buffer to the QByteArray.
    data->Input = gsf_input_memory_new(reinterpret_cast<const guint8 *>(data->Bytes.constData()),
                                       gsf_off_t(data->Bytes.size()), FALSE);
    if (!data->Input)
        return nullptr;
    GError *error = nullptr;
    data->File = gsf_infile_msole_new(data->Input, &error);
    if (error)
        g_error_free(error);
    if (!data->File)
        return nullptr;
    return std::unique_ptr<TCompoundFile>(new TCompoundFile(std::move(data)));
}

QStringList TCompoundFile::Names() const
{
    QStringList names;
    const int count = gsf_infile_num_children(m_data->File);
    for (int i = 0; i < count; ++i) {
        if (const char *name = gsf_infile_name_by_index(m_data->File, i))
            names << QString::fromUtf8(name);
    }
    return names;
}

bool TCompoundFile::ReadStream(const QString &name, QByteArray &bytes) const
{
    bytes.clear();
    const QByteArray utf8 = name.toUtf8();
    GsfInput *child = gsf_infile_child_by_name(m_data->File, utf8.constData());
    if (!child)
        return false;
    bool read = false;
    const gsf_off_t size = gsf_input_size(child);
    // No stream is larger than the file it lies in.
    // Storages answer a count of children; streams answer -1.
    const bool storage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
    if (size >= 0 && size <= gsf_off_t(m_data->Bytes.size()) && !storage) {
        bytes.resize(qsizetype(size));
        // An empty stream counts as read without a call to gsf_input_read, so true with no bytes
        // differs from a missing name.
        read = size == 0 || gsf_input_read(child, size_t(size), reinterpret_cast<guint8 *>(bytes.data())) != nullptr;
        if (!read)
            bytes.clear();
    }
    g_object_unref(child);
    return read;
}

QByteArray TCompoundFile::ClassId() const
{
    QByteArray id(16, '\0');
    if (!gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(m_data->File), reinterpret_cast<guint8 *>(id.data())))
        return QByteArray();
    return id == QByteArray(16, '\0') ? QByteArray() : id;
}

QString ClassIdText(const QByteArray &classId)
{
    if (classId.size() != 16)
        return QString();
    // The first three fields are stored little-endian and the last eight bytes in printing order:
    // 06 09 02 00 gives 00020906, while C0 00 stays C000.
    const auto *p = reinterpret_cast<const uchar *>(classId.constData());
    QString text = QStringLiteral("{%1-%2-%3-")
                       .arg(qFromLittleEndian<quint32>(p), 8, 16, QLatin1Char('0'))
                       .arg(qFromLittleEndian<quint16>(p + 4), 4, 16, QLatin1Char('0'))
                       .arg(qFromLittleEndian<quint16>(p + 6), 4, 16, QLatin1Char('0'));
    for (int i = 8; i < 16; ++i) {
        if (i == 10)
            text += u'-';
        text += QStringLiteral("%1").arg(p[i], 2, 16, QLatin1Char('0'));
    }
    return (text + u'}').toUpper();
}
