#pragma once
// The parts of a folder's archive in a project file: one recording, one workbook and one figure
// file, each a member of fixed name. Spelled here once for the open, the save and the folder
// exports.
#include <array>

#include <QString>
#include <QtGlobal>

namespace tvn::project {

struct FolderPart {
    const char *member;  // "Data.tvndat"
    const char *kind;    // the kind of its items in a folder: "Data"
    const char *items;   // its items as the user reads of them ("Tarvena" context): "recordings"
    const char *file;    // one file of them, as a loss names it: "recording"
};

// In the order they are written and read.
inline constexpr std::array<FolderPart, 3> kFolderParts{{
    {"Data.tvndat", "Data", QT_TRANSLATE_NOOP("Tarvena", "recordings"), "recording"},
    {"Table.tvntbz", "Table", QT_TRANSLATE_NOOP("Tarvena", "workbooks"), "workbook"},
    {"Figure.tvnfigz", "Figure", QT_TRANSLATE_NOOP("Tarvena", "figures"), "figure"},
}};

// The part stored as `member`, or null for a member that is no part.
const FolderPart *folderPartOf(const QString &member);
// The part holding the items of `kind` ("Data", "Table", "Figure"); null for another kind.
const FolderPart *folderPartOfKind(const QString &kind);

}  // namespace tvn::project
