/*
 * Keeps two process-wide holders, each created on first use, through which one part of the program
 * leaves objects for another.
 */
#include "config/sharedparams.h"

namespace tvn::config {

void Gvparm::set_value(const QVariant &figtype, std::shared_ptr<const Mapping> value)
{
    m_figtype = figtype;
    m_mapping = std::move(value);
}

QVariant Gvparm::get_value(const QString &name, const QVariant &defValue) const
{
    // No mapping is set before the first set_value() or after clear().
    if (!m_mapping)
        return defValue;
    const auto it = m_mapping->constFind(name);
    return it == m_mapping->cend() ? defValue : *it;
}

void Gvparm::clear()
{
    m_figtype = QVariant();
    m_mapping.reset();
    m_setupio.reset();
}

Gvparm &glchartopts()
{
    static Gvparm holder;
    return holder;
}

CopyObject &copyobject()
{
    static CopyObject holder;
    return holder;
}

}  // namespace tvn::config
