#pragma once
// The two process-wide clipboards of the chart windows: the settings of the chart copied last
// (`glchartopts`) and the chart element copied last (`copyobject`). They hold the caller's own
// objects (shared ownership, no copies) and live until the process ends. GUI thread only.
#include <any>
#include <memory>

#include <QHash>
#include <QString>
#include <QVariant>

namespace tvn::config {

class Gvparm {
public:
    // Parameter mapping: a figure type's name to its parameter value.
    using Mapping = QHash<QString, QVariant>;

    // Replaces the figure type and the parameter mapping, without copying either.
    void set_value(const QVariant &figtype, std::shared_ptr<const Mapping> value);
    // The mapping's entry for `name` (also when that entry is null), else `defValue`.
    QVariant get_value(const QString &name, const QVariant &defValue = QVariant()) const;

    // The settings store of the chart whose settings were copied; holds a std::shared_ptr of the
    // store's type, or nothing.
    const std::any &setupio() const { return m_setupio; }
    void setSetupio(std::any obj) { m_setupio = std::move(obj); }

    void clear();

    const QVariant &figtype() const { return m_figtype; }

private:
    QVariant m_figtype;
    std::shared_ptr<const Mapping> m_mapping;
    std::any m_setupio;
};

class CopyObject {
public:
    // The copied element itself (despite the name, not a function); a std::shared_ptr of the
    // element's type, or nothing.
    const std::any &copyfunc() const { return m_element; }
    void setCopyfunc(std::any func) { m_element = std::move(func); }

private:
    std::any m_element;
};

Gvparm &glchartopts();
CopyObject &copyobject();

}  // namespace tvn::config
