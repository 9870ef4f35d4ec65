#pragma once
// The engine's run-time configuration: typed default values under the keys the charts read
// ("lines.linewidth", "axes.prop_cycle"...), the "default" style, and the rc file reader.
#include <mutex>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tvn::plot {

class RcParams {
public:
    static RcParams &instance();

    QVariant value(const QString &key) const;  // KeyError for an unknown key
    double number(const QString &key) const { return value(key).toDouble(); }
    bool flag(const QString &key) const { return value(key).toBool(); }
    QString text(const QString &key) const { return value(key).toString(); }
    // Sets one key after checking the value against the key's kind (ValueError/KeyError).
    void set(const QString &key, const QVariant &v);
    QStringList keys() const;
    bool contains(const QString &key) const;

    // The colours of "axes.prop_cycle".
    QStringList cycleColors() const;
    void setCycleColors(const QStringList &colors);

    // Restores every key to its default.
    void resetToDefaults();
    // style.use(name); names: availableStyles(). ValueError for an unknown style.
    void useStyle(const QString &name);
    static QStringList availableStyles();

    // Applies "key : value  # comment" lines over the current values. Bad lines are skipped and
    // reported in the returned messages; nothing else changes for them.
    QStringList readRcFile(const QString &path, bool useDefaultTemplate = false);
    QStringList readRcText(const QString &text);

    // A font size value ("medium", "large", 12) in points, relative to "font.size".
    double fontSizePoints(const QVariant &size) const;

private:
    RcParams();
    QVariant validate(const QString &key, const QVariant &v) const;

    mutable std::recursive_mutex m_mutex;
    std::vector<QString> m_order;
    QHash<QString, QVariant> m_values;
    QHash<QString, QVariant> m_defaults;
    QHash<QString, int> m_kinds;
    QStringList m_cycle;
};

inline RcParams &rc()
{
    return RcParams::instance();
}

}  // namespace tvn::plot
