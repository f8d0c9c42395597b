#pragma once

#include <QString>

#include <memory>

class QSettings;

// The program's persisted settings, standing in for the registry key
// "SOFTWARE\Vorlix" (organisation "Vorlix"). Values keep the names of the
// registry values ("Left", "Top", ...).
class Settings
{
public:
    // The user's settings of the organisation "Vorlix".
    Settings();
    // Settings kept in an explicit ini file (tests use a temporary one).
    explicit Settings(const QString &iniPath);
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    bool ValueExists(const QString &name) const;
    // The stored integer, or defaultValue when absent or not an integer.
    int ReadInteger(const QString &name, int defaultValue) const;
    void WriteInteger(const QString &name, int value);
    // The stored text, or defaultValue when absent.
    QString ReadString(const QString &name, const QString &defaultValue = QString()) const;
    void WriteString(const QString &name, const QString &value);
    void DeleteValue(const QString &name);
    // Writes pending changes to storage (also done on destruction).
    void Sync();

private:
    std::unique_ptr<QSettings> m_settings;
};
