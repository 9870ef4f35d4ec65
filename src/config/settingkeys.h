#pragma once
// The keys of the settings file, each named once with its default. The defaults file is built
// from the keys marked as written, in their order; a read of a key that the file lacks gives the
// key's default.
#include <QList>
#include <QString>
#include <QVariant>

namespace tvn::config {

class IniSection;

struct SettingKey {
    const char *section;  // a top-level section of the settings file
    const char *name;
};

namespace settingkeys {
inline constexpr SettingKey version{"General", "version"};
inline constexpr SettingKey windowstyle{"General", "windowstyle"};
inline constexpr SettingKey iconstyle{"General", "iconstyle"};
inline constexpr SettingKey language{"General", "language"};
inline constexpr SettingKey theme{"General", "theme"};
inline constexpr SettingKey modelpath{"General", "modelpath"};
inline constexpr SettingKey updateurl{"General", "updateurl"};
inline constexpr SettingKey installurl{"General", "installurl"};
inline constexpr SettingKey website{"General", "website"};
inline constexpr SettingKey pltstyle{"matplotlib", "pltstyle"};
inline constexpr SettingKey figwidth{"matplotlib", "figwidth"};
inline constexpr SettingKey figheight{"matplotlib", "figheight"};
inline constexpr SettingKey figdpi{"matplotlib", "figdpi"};
inline constexpr SettingKey colormap{"matplotlib", "colormap"};
inline constexpr SettingKey mplrcpath{"matplotlib", "mplrcpath"};
inline constexpr SettingKey originalcolor{"pyqtgraph", "originalcolor"};
inline constexpr SettingKey fitcolor{"pyqtgraph", "fitcolor"};
inline constexpr SettingKey curvecolor{"pyqtgraph", "curvecolor"};
inline constexpr SettingKey plotDataitemcolor{"pyqtgraph", "plotDataitemcolor"};
inline constexpr SettingKey curosecolor{"pyqtgraph", "curosecolor"};
inline constexpr SettingKey curosewidth{"pyqtgraph", "curosewidth"};
inline constexpr SettingKey baselinecolor{"pyqtgraph", "baselinecolor"};
inline constexpr SettingKey labelcolor{"pyqtgraph", "labelcolor"};
inline constexpr SettingKey labelmarkersize{"pyqtgraph", "labelmarkersize"};
inline constexpr SettingKey mergeth{"nanopore", "mergeth"};
inline constexpr SettingKey baselinepoint{"nanopore", "baselinepoint"};
inline constexpr SettingKey th{"nanopore", "th"};
}  // namespace settingkeys

struct SettingRow {
    SettingKey key;
    QVariant value;  // the default; numbers are numbers here, texts once read back from the file
    bool written;    // whether the defaults file carries the key
};

// Every key with its default, in the order the defaults file keeps them.
const QList<SettingRow> &settingTable();

// The default of `key`; KeyError for a key not in the table.
QVariant settingDefault(const SettingKey &key);

// The value of `key` in `root` (a settings document's root), or the key's default.
QVariant readSetting(const IniSection &root, const SettingKey &key);
// The stored value of `key` in `root`; null when the file lacks it.
QVariant storedSetting(const IniSection &root, const SettingKey &key);

// Sets `key` in `root`, adding its section when missing.
void writeSetting(IniSection &root, const SettingKey &key, const QVariant &value);

}  // namespace tvn::config
