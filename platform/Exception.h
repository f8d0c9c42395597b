#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of every error this program raises. The message is the user-facing (or,
// for programming errors, the English) text; what() gives it as UTF-8.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A stream ended before the bytes asked for.
class EReadError : public Exception
{
public:
    EReadError();
    using Exception::Exception;
};

class EWriteError : public Exception
{
public:
    EWriteError();
    using Exception::Exception;
};

// A text did not convert to a number or a date.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

class EFOpenError : public Exception
{
public:
    explicit EFOpenError(const QString &path);
};
