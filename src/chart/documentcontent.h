#pragma once
// What the project holds of a figure drawn by a document (a chart's or a statistical figure's):
// the document itself, which names, draws and writes the figure with its own item record, with
// or without a window over it.
#include <memory>

#include "windowkinds/windowkinds.h"

namespace tvn::chart {

template <typename Document> class DocumentContent final : public project::FigureContent {
public:
    explicit DocumentContent(std::shared_ptr<Document> doc) : m_doc(std::move(doc)) {}
    void setItemname(const QString &name) override { m_doc->info.insert(QStringLiteral("itemname"), name); }
    void savefig(const QString &path, double dpi, bool transparent) override { m_doc->savefig(path, dpi, transparent); }
    void exporttvnfig(const QString &path) override
    {
        m_doc->exportFile(path, m_doc->info.value(QStringLiteral("itemname"), QStringLiteral("figure")).toString());
    }
    void getsavefigIO(h5::File &, const h5::Group &figgroup) override
    {
        // a chart's document writes its tag and info, a statistical one its info
        if constexpr (requires { m_doc->writeGroup(figgroup); })
            m_doc->writeGroup(figgroup);
        else
            m_doc->writeGroup(figgroup, m_doc->info);
    }
    plot::Figure *figure() const override { return std::to_address(m_doc->figure()); }
    void keepUndrawn(const h5::Group &figgroup) override
    {
        if constexpr (requires { m_doc->keepUndrawn(figgroup); })
            m_doc->keepUndrawn(figgroup);
    }
    // Every edit is a step of the document's undo stack, which is clean until the first.
    bool changedSinceReading() const override { return !m_doc->undoStack().isClean(); }
    LoadProblems loadProblems() const override
    {
        if constexpr (requires { m_doc->loadProblems(); })
            return m_doc->loadProblems();
        else
            return {};
    }

private:
    std::shared_ptr<Document> m_doc;
};

}  // namespace tvn::chart
