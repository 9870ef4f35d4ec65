#include "shell/unbuiltfigure.h"

#include <algorithm>

#include "base/errormessage.h"
#include "base/errors.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "h5/storedgroup.h"

namespace tvn::shell {

UnbuiltFigure::UnbuiltFigure(std::shared_ptr<project::KeptStore> store, QString group, Dict info,
                             windowkinds::StoredFigureReader reader)
    : m_store(std::move(store)), m_group(std::move(group)), m_info(std::move(info)), m_reader(std::move(reader))
{
    m_origin = m_store;
    m_readInfo = m_info;
}

const windowkinds::StoredFigure &UnbuiltFigure::built() const
{
    if (m_built.content)
        return m_built;
    const windowkinds::StoredFigureBuild build = read();
    try {
        adopt(build());
    } catch (const std::exception &e) {
        failed(errorMessage(e));
        throw;
    }
    return m_built;
}

windowkinds::StoredFigureBuild UnbuiltFigure::read() const
{
    if (m_failure)
        throw Error(*m_failure);
    if (m_built.content)
        return [made = m_built] { return made; };
    try {
        return m_reader(m_store->group(m_group), m_info);
    } catch (const std::exception &e) {
        // the same reason every time, without reading again what cannot be read
        failed(errorMessage(e));
        throw;
    }
}

namespace {

herr_t countValues(hid_t object, const char *name, const H5O_info_t *info, void *data)
{
    if (info->type != H5O_TYPE_DATASET)
        return 0;
    const hid_t set = H5Dopen2(object, name, H5P_DEFAULT);
    if (set < 0)
        return 0;
    const hid_t space = H5Dget_space(set);
    if (space >= 0) {
        const hssize_t n = H5Sget_simple_extent_npoints(space);
        if (n > 0)
            *static_cast<std::size_t *>(data) += std::size_t(n);
        H5Sclose(space);
    }
    H5Dclose(set);
    return 0;
}

}  // namespace

std::size_t UnbuiltFigure::storedValues() const
{
    if (!m_store)
        return 0;
    std::size_t values = 0;
    // the arrays' shapes alone: no value is read
    const h5::Group group = m_store->group(m_group);
    if (H5Ovisit2(group.id(), H5_INDEX_NAME, H5_ITER_INC, countValues, &values, H5O_INFO_BASIC) < 0)
        H5Eclear2(H5E_DEFAULT);
    return values;
}

void UnbuiltFigure::adopt(windowkinds::StoredFigure made) const
{
    if (!made.content || !made.view)
        throw ValueError(QStringLiteral("a stored figure needs its content and its window"));
    // the file is still here: what the building could not draw is kept as stored
    if (m_store) {
        try {
            made.content->keepUndrawn(m_store->group(m_group));
        } catch (const std::exception &) {
            // its line stays "left out"
        }
    }
    m_built = std::move(made);
    // The document holds the figure now; the file goes with the last figure that needs it. A part
    // its reading left out (a group the library cannot copy) is still in that file: the figure
    // goes back from it while unchanged, or the next save would drop that part without a word.
    const LoadProblems problems = m_built.content->loadProblems();
    if (std::none_of(problems.begin(), problems.end(), [](const LoadProblem &p) { return p.leftOut(); }))
        m_store.reset();
}

bool UnbuiltFigure::writtenAsStored() const
{
    return m_store && (!m_built.content || !m_built.content->changedSinceReading());
}

bool UnbuiltFigure::changedSinceReading() const
{
    return m_built.content && m_built.content->changedSinceReading();
}

LoadProblems UnbuiltFigure::loadProblems() const
{
    if (!m_built.content)
        return {};
    LoadProblems problems = m_built.content->loadProblems();
    if (m_store)
        for (LoadProblem &p : problems)
            if (p.leftOut()) {
                p.fate = LoadProblem::Fate::KeptAsStored;
                p.keepFailure.clear();
            }
    return problems;
}

LoadProblems UnbuiltFigure::leftOutBySave() const
{
    if (!m_store || !m_built.content || writtenAsStored())
        return {};
    LoadProblems lost;
    for (const LoadProblem &p : m_built.content->loadProblems())
        if (p.leftOut())
            lost << p;
    return lost;
}

std::optional<std::pair<QString, QString>> UnbuiltFigure::unchangedFrom() const
{
    if (m_origin && changedSinceReading())
        m_origin.reset();  // an edit undone later is written anew: the file need not stay for it
    // renamed since: the stored record no longer names the item
    if (!m_origin || m_info != m_readInfo)
        return std::nullopt;
    return std::pair{m_origin->path(), m_group};
}

bool UnbuiltFigure::groupCopies() const
{
    if (!m_store)
        return true;
    if (!m_groupCopies) {
        try {
            const QString parent = m_group.section(QLatin1Char('/'), 0, -2);
            const h5::StoredGroup copy(m_store->group(parent.isEmpty() ? QStringLiteral("/") : parent),
                                       m_group.section(QLatin1Char('/'), -1));
            m_groupCopies = true;
        } catch (const std::exception &) {
            m_groupCopies = false;
        }
    }
    return *m_groupCopies;
}

void UnbuiltFigure::letGoStored()
{
    if (m_built.content)
        m_store.reset();
}

void UnbuiltFigure::failed(const QString &reason) const
{
    m_failure = reason;
}

void UnbuiltFigure::setItemname(const QString &name)
{
    if (m_built.content)
        m_built.content->setItemname(name);
    // what writeOverStored writes over the stored group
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
    if (!writtenAsStored()) {
        m_built.content->getsavefigIO(store, figgroup);
        return;
    }
    h5::copyGroupInto(m_store->group(m_group), figgroup);
    writeOverStored(figgroup);
}

std::optional<std::pair<QString, QString>> UnbuiltFigure::storedGroup() const
{
    if (!writtenAsStored())
        return std::nullopt;
    return std::pair{m_store->path(), m_group};
}

void UnbuiltFigure::writeOverStored(const h5::Group &figgroup)
{
    // A record as stored is left alone: the figure goes back byte for byte, and a damaged stored
    // header is not written to.
    if (recordAsStored(figgroup))
        return;
    // the record as a built figure writes it: renamed and filed where the item is now
    h5::writeAttribute(figgroup.id(), QStringLiteral("charttypes"), h5::fromVariant(m_info.toVariant()));
}

bool UnbuiltFigure::recordAsStored(const h5::Group &figgroup) const
{
    try {
        const QVariant stored = h5::toVariant(h5::readAttribute(figgroup.id(), QStringLiteral("charttypes")));
        return Dict::isDict(stored) && stored.value<Dict>() == m_info;
    } catch (const std::exception &) {
        return false;
    }
}

plot::Figure *UnbuiltFigure::figure() const
{
    return built().content->figure();
}

}  // namespace tvn::shell
