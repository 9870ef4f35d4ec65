/*
 * Keeps the table of setting keys with their defaults, and reads or writes single values in a
 * settings document. A read looks for the key's section and name in the document and turns to the
 * table when either is absent; a write adds the section if needed. The defaults document is built
 * from the same table, so the row order shows up there.
 */
#include "config/settingkeys.h"

#include <cstring>

#include "base/errors.h"
#include "base/version.h"
#include "config/inicodec.h"
#include "config/settingsbase.h"

namespace tvn::config {

namespace {

bool sameKey(const SettingKey &a, const SettingKey &b)
{
    // Compares the characters, since equal literals need not share an address.
    return std::strcmp(a.section, b.section) == 0 && std::strcmp(a.name, b.name) == 0;
}

QString text(const char *s)
{
    return QString::fromLatin1(s);
}

}  // namespace

// Rows marked false, such as updateurl, stay out of the defaults document but are still found by
// settingDefault().
const QList<SettingRow> &settingTable()
{
    using namespace settingkeys;
    // Built on first use: two paths lie beside the program, which the application object knows.
    static const QList<SettingRow> rows = {
        {version, programVersion(), true},
        {windowstyle, QStringLiteral("default"), true},
        {iconstyle, QStringLiteral("blue"), true},
        {language, QStringLiteral("zh-CN"), true},
        {theme, QStringLiteral("lightblue"), true},
        {modelpath, defaultModelPath(), true},
        {updateurl, QStringLiteral("https://tarvena.org/pypi/tarvena/json"), false},
        {installurl, QStringLiteral("https://tarvena.org/install"), false},
        {website, QStringLiteral("https://tarvena.org"), false},
        {pltstyle, QStringLiteral("default"), true},
        {figwidth, 12, true},
        {figheight, 10, true},
        {figdpi, 100, true},
        {colormap, QStringLiteral("jet"), true},
        {mplrcpath, defaultMplrcPath(), true},
        {originalcolor, QStringLiteral("#1f77b4ff"), true},
        {fitcolor, QStringLiteral("#ff7f0eff"), true},
        {curvecolor, QStringLiteral("#2ca02cff"), true},
        {plotDataitemcolor, QStringLiteral("blue"), true},
        {curosecolor, QStringLiteral("#DAA520"), true},
        {curosewidth, 3, true},
        {baselinecolor, QStringLiteral("red"), true},
        {labelcolor, QStringLiteral("#DAA520"), true},
        {labelmarkersize, 15, true},
        {mergeth, 1, true},
        {baselinepoint, 100, true},
        {th, 3, true},
    };
    return rows;
}

QVariant settingDefault(const SettingKey &key)
{
    for (const SettingRow &row : settingTable())
        if (sameKey(row.key, key))
            return row.value;
    // The message names the key in quotes, for example 'General/foo'.
    throw KeyError(QStringLiteral("'%1/%2'").arg(text(key.section), text(key.name)));
}

QVariant readSetting(const IniSection &root, const SettingKey &key)
{
    const IniSection *section = root.findSection(text(key.section));
    const QString name = text(key.name);
    // Presence decides, not the value: a key stored with an empty text does not get the default.
    return section && section->contains(name) ? section->get(name) : settingDefault(key);
}

QVariant storedSetting(const IniSection &root, const SettingKey &key)
{
    const IniSection *section = root.findSection(text(key.section));
    return section ? section->get(text(key.name)) : QVariant();
}

void writeSetting(IniSection &root, const SettingKey &key, const QVariant &value)
{
    IniSection *section = root.findSection(text(key.section));
    // The pointer refers to what setSection() returns, so the value goes into the section just
    // added.
    if (!section)
        section = &root.setSection(text(key.section), IniSection());
    section->set(text(key.name), value);
}

}  // namespace tvn::config
