#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A structured-storage compound file (the storage of an OLE object) read
// from memory through libgsf. Read only: objects are kept as the bytes they
// came in and written back unchanged.
class TCompoundFile
{
public:
    // Nil when the bytes are no compound file libgsf can open.
    static std::unique_ptr<TCompoundFile> Open(const QByteArray &bytes);
    ~TCompoundFile();
    TCompoundFile(const TCompoundFile &) = delete;
    TCompoundFile &operator=(const TCompoundFile &) = delete;

    // The names of the root storage's children, streams and storages, in
    // the file's order (control characters such as the "\1" of "\1CompObj"
    // included).
    QStringList Names() const;
    // A stream of the root storage; false when there is none, or when its
    // stated size is beyond the file's (a damaged directory).
    bool ReadStream(const QString &name, QByteArray &bytes) const;
    // The class identifier of the root storage as 16 bytes; empty when
    // unknown or all zero.
    QByteArray ClassId() const;

private:
    struct Data;
    explicit TCompoundFile(std::unique_ptr<Data> data);
    std::unique_ptr<Data> m_data;
};

// A class identifier in its registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString ClassIdText(const QByteArray &classId);
