#pragma once
// The shell's reads and writes of the settings object, by the keys of the settings table.
#include <QString>
#include <QVariant>

#include "config/settingkeys.h"

namespace tvn::shell {

// The value of `key`, or its default when the file lacks it.
QVariant setting(const config::SettingKey &key);
// The value of `key` as the file has it; null when missing.
QVariant storedSetting(const config::SettingKey &key);
// Changes a key in memory; `writeSettings` writes the file.
void setSetting(const config::SettingKey &key, const QVariant &value);
void writeSettings();
// Why the settings of this session are not kept in the settings file; empty while they are.
QString settingsNotKept();

// Addresses the shell opens; settings so that a packager can point them elsewhere.
QString updateIndexUrl();
QString installPageUrl();
QString websiteUrl();

}  // namespace tvn::shell
