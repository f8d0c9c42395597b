#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TFrmMain;

// The program's start once the application object exists: the services
// every sheet uses, then the main window, the one designer window of the
// program (its inspector window is the one whose place the settings keep),
// placed as the settings say, shown, with the template named first on the
// command line (arguments without the program's own name) opened in it.
// settingsFile: an ini file (tests), or the user's settings when empty.
std::unique_ptr<TFrmMain> StartProgram(const QStringList &arguments, const QString &settingsFile = QString());
