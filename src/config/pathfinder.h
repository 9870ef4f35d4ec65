#pragma once
// Where the per-user files of a purpose live on the running platform: the documents folder
// ("Doc"), the window-state file ("uiconfig") and the settings file ("sysconfig").
#include <functional>
#include <optional>

#include <QString>

namespace tvn::config {

// What the folder rules read of the platform: its name ("Windows", "Linux", "Darwin") and the
// environment. Tests put in another platform to check the rules of all three.
struct PlatformInfo {
    QString osName;
    std::function<std::optional<QString>(const QString &)> env;

    // The running platform and the process environment.
    static PlatformInfo current();
    // The platform the folder rules use; `override` replaces it until reset with nullopt.
    static PlatformInfo active();
    static void setOverride(std::optional<PlatformInfo> platform);
};

// The path for purpose `ref`, creating the folder concerned (with its parents) when missing; the
// files themselves are not created. Nothing for an unknown purpose or, for the two ini files, an
// unknown platform. Errors: KeyError naming an environment variable the rule needs and that is
// unset; ValueError for "Doc" on an unknown platform; IOError when a folder cannot be made.
std::optional<QString> getdefaultspath(const QString &ref = QStringLiteral("Doc"));

// The documents folder, "/" and `file`; an absent name is written as "None".
QString buildfile(const std::optional<QString> &file = std::nullopt);

}  // namespace tvn::config
