#include "shell/unbuiltfigure.h"

#include "base/errormessage.h"
#include "base/errors.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

namespace tvn::shell {

UnbuiltFigure::UnbuiltFigure(std::shared_ptr<project::KeptStore> store, QString group, Dict info,
                             windowkinds::StoredFigureReader reader)
    : m_store(std::move(store)), m_group(std::move(group)), m_info(std::move(info)), m_reader(std::move(reader))
{
}

const windowkinds::StoredFigure &UnbuiltFigure::built() const
{
    if (m_built.content)
        return m_built;
    if (m_failure)
        throw Error(*m_failure);
    try {
        windowkinds::StoredFigure made = m_reader(m_store->group(m_group), m_info);
        if (!made.content || !made.view)
            throw ValueError(QStringLiteral("a stored figure needs its content and its window"));
        m_built = std::move(made);
    } catch (const std::exception &e) {
        // the same reason every time, without building again what cannot be built
        m_failure = errorMessage(e);
        throw;
    }
    // the document holds the figure now; the file goes with the last figure that needs it
    m_store.reset();
    return m_built;
}

void UnbuiltFigure::setItemname(const QString &name)
{
    if (m_built.content)
        m_built.content->setItemname(name);
    else
        m_info.insert(QStringLiteral("itemname"), name);
}

void UnbuiltFigure::savefig(const QString &path, double dpi, bool transparent)
{
    built().content->savefig(path, dpi, transparent);
}

void UnbuiltFigure::exporttvnfig(const QString &path)
{
    built().content->exporttvnfig(path);
}

void UnbuiltFigure::getsavefigIO(h5::File &store, const h5::Group &figgroup)
{
    if (m_built.content) {
        m_built.content->getsavefigIO(store, figgroup);
        return;
    }
    project::copyGroupInto(m_store->group(m_group), figgroup);
    // the record as a built figure writes it: renamed and filed where the item is now
    h5::writeAttribute(figgroup.id(), QStringLiteral("charttypes"), h5::fromVariant(m_info.toVariant()));
}

plot::Figure *UnbuiltFigure::figure() const
{
    return built().content->figure();
}

}  // namespace tvn::shell
