#pragma once
// A figure of a project being opened, not built yet: its group stays in its folder's figure file,
// kept in a scratch folder, and it is built into its document (and its chart window made over that) the first time
// anything needs it: its folder shown, the item opened, an export, the console. Saved unbuilt, it is written back as it
// was read, so an open never pays for figures nobody looks at and loses none of them.
//
// Building is read, then build: read() reads the group on the thread that holds HDF5 (the GUI
// thread), and the building it returns touches no file, so a shown folder builds its figures as
// a drawing job; the figure stays unbuilt until adopt() takes what that built.
#include <cstddef>
#include <memory>
#include <optional>

#include <QString>

#include "base/dict.h"
#include "project/projectitem.h"
#include "project/storedgroup.h"
#include "windowkinds/windowkinds.h"

namespace tvn::shell {

class UnbuiltFigure final : public project::FigureContent {
public:
    // `group`: the path of the figure's group in `store`; `info`: its item record, which the built
    // document takes; `reader`: the kind's reader of a stored figure.
    UnbuiltFigure(std::shared_ptr<project::KeptStore> store, QString group, Dict info,
                  windowkinds::StoredFigureReader reader);

    // The figure built (its content and the maker of its window), built now when it was not. A
    // figure that cannot be built throws its reason, now and at every later call, and stays as
    // stored.
    const windowkinds::StoredFigure &built() const;
    bool isBuilt() const { return bool(m_built.content); }

    // The figure's group read (with the item record as it is now) and what is left to build it;
    // throws the reason a figure cannot be built, and keeps it as built() does. The figure stays
    // unbuilt: what the building makes is its own until adopt() takes it.
    windowkinds::StoredFigureBuild read() const;
    // The values of the group's stored arrays: what its building draws, about.
    std::size_t storedValues() const;
    // What a building of read() made becomes the figure (its stored group is let go), or the
    // reason it failed is kept, as built() keeps one.
    void adopt(windowkinds::StoredFigure made) const;
    void failed(const QString &reason) const;

    void setItemname(const QString &name) override;
    void savefig(const QString &path, double dpi, bool transparent) override;
    void exporttvnfig(const QString &path) override;
    // Unbuilt: the stored group, with the item record as it is now.
    void getsavefigIO(h5::File &store, const h5::Group &figgroup) override;
    // Unbuilt, or built without a part its reading could not keep and not changed since: its kept
    // file and group; writeOverStored writes the item record as it is now.
    std::optional<std::pair<QString, QString>> storedGroup() const override;
    void writeOverStored(const h5::Group &figgroup) override;
    bool changedSinceReading() const override;
    // Unbuilt, or built and not changed since, and not renamed.
    std::optional<std::pair<QString, QString>> unchangedFrom() const override;
    // Whether the store library can copy its stored group whole, and so write it back whatever
    // else its folder's save writes anew.
    bool groupCopies() const;
    // Built and changed: the parts its reading left out, which its file still holds.
    LoadProblems leftOutBySave() const override;
    void letGoStored() override;
    // Builds the figure; throws when it cannot be built.
    plot::Figure *figure() const override;
    // The built figure's; none while it is unbuilt.
    // While the figure goes back as stored, a part its reading left out is kept as stored too.
    LoadProblems loadProblems() const override;

private:
    // Whether a save writes the figure's stored group back (with the item record as it is now)
    // rather than its document.
    bool writtenAsStored() const;
    // Whether the item record stored in `figgroup` is the one the figure has now.
    bool recordAsStored(const h5::Group &figgroup) const;

    // built on first need, also from the const readers
    mutable std::shared_ptr<project::KeptStore> m_store;  // until built
    // the file it was read from, while the figure may still be as read there
    mutable std::shared_ptr<project::KeptStore> m_origin;
    mutable std::optional<bool> m_groupCopies;
    QString m_group;
    mutable windowkinds::StoredFigure m_built;
    mutable std::optional<QString> m_failure;
    Dict m_info;
    Dict m_readInfo;  // the item record as the open filed it
    windowkinds::StoredFigureReader m_reader;
};

}  // namespace tvn::shell
