#pragma once
// The shell's reads and writes of the settings object.
#include <QString>
#include <QVariant>

namespace tvn::shell {

// The value of `key` in `section`, or `fallback` when the section or key is missing.
QVariant setting(const QString &section, const QString &key, const QVariant &fallback = QVariant());
// Changes a key in memory; `writeSettings` writes the file.
void setSetting(const QString &section, const QString &key, const QVariant &value);
void writeSettings();

// Addresses the shell opens; settings so that a packager can point them elsewhere.
QString updateIndexUrl();
QString installPageUrl();
QString websiteUrl();

}  // namespace tvn::shell
