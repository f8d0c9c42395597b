#include "platform/Exception.h"

Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

EReadError::EReadError() : Exception(QStringLiteral("读取数据时出错")) {}

EWriteError::EWriteError() : Exception(QStringLiteral("写入数据时出错")) {}

EFOpenError::EFOpenError(const QString &path) : Exception(QStringLiteral("无法打开文件“%1”").arg(path)) {}
