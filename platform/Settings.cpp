/*
 * Reads and writes named values through QSettings, inside one group that both constructors open
 * and nothing closes, so every name is relative to it: "Left" is stored as "Vorlix/Left".
 */
#include "platform/Settings.h"

#include <QSettings>

namespace {
// The group that stands for the registry key below the root.
const char *const KeyGroup = "Vorlix";
} // namespace

Settings::Settings() : m_settings(std::make_unique<QSettings>(QStringLiteral("Vorlix"), QStringLiteral("Vorlix")))
{
    m_settings->beginGroup(QLatin1String(KeyGroup));
}

Settings::Settings(const QString &iniPath) : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    m_settings->beginGroup(QLatin1String(KeyGroup));
}

// Defined here because unique_ptr needs the complete QSettings to delete it, and the header only
// declares that class.
Settings::~Settings() = default;

bool Settings::ValueExists(const QString &name) const
{
    return m_settings->contains(name);
}

int Settings::ReadInteger(const QString &name, int defaultValue) const
{
    const QVariant value = m_settings->value(name);
    if (!value.isValid())
        return defaultValue;
    // Tells a stored 0 from text that does not convert: "12" gives 12, "abc" gives defaultValue.
    bool ok = false;
    const int result = value.toInt(&ok);
    return ok ? result : defaultValue;
}

void Settings::WriteInteger(const QString &name, int value)
{
    m_settings->setValue(name, value);
}

QString Settings::ReadString(const QString &name, const QString &defaultValue) const
{
    const QVariant value = m_settings->value(name);
    return value.isValid() ? value.toString() : defaultValue;
}

void Settings::WriteString(const QString &name, const QString &value)
{
    m_settings->setValue(name, value);
}

void Settings::DeleteValue(const QString &name)
{
    // An empty name removes every value in the group.
    m_settings->remove(name);
}

void Settings::Sync()
{
    m_settings->sync();
}
