#include "platform/Exception.h"

Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

EReadError::EReadError() : Exception(QStringLiteral("Stream read error")) {}

EWriteError::EWriteError() : Exception(QStringLiteral("Stream write error")) {}

EFOpenError::EFOpenError(const QString &path) : Exception(QStringLiteral("Cannot open file \"%1\"").arg(path)) {}
