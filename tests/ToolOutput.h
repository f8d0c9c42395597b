#pragma once

#include <QString>
#include <QStringList>

// What an outside program (pdftotext, pdfinfo, pdffonts) printed on its
// standard output; empty when it could not start, ran past a minute or
// failed.
QString ToolOutput(const QString &program, const QStringList &arguments);
