#pragma once
// The project file: one compound file that packs every project item of the book for
// distribution, each item in a sub-storage named by the item's file name. Writing it makes the
// book run from it (its name becomes the book's project name).

#include "platform/core/hresult.h"

#include <QString>

#include <functional>
#include <vector>

class CFormItem;
struct IStorage;

enum : UINT {
    IDS_PROJECT_BAD_NAME = 28116, // "Ошибка в имени файла:\n"%1""
};

// Writes one item into a new sub-storage `item.m_fileName` of the root; false when it could not
// (the item is then missing from the file, which is not an error of the whole file).
using ProjectItemWriter = std::function<bool(IStorage* root, const CFormItem& item)>;

// The writer of each item kind: the form, dialog and sheet libraries, and the packed module.
bool WriteProjectItem(IStorage* root, const CFormItem& item);

// The name offered for the project file of a book opened from `title` (its data link's name):
// lower-cased, every "udl" replaced by "zcp".
QString ProposedProjectFileName(const QString& title);

// Writes the project file `path` with the items `ids`, in that order, under a progress meter.
// A name that cannot be a sub-storage is reported (28116) and skipped; a second item of the
// same file name is skipped silently. When the file cannot be created, probed or committed, the
// error is reported, a file this call created is deleted and the project name stays; otherwise
// the file's name becomes the book's project name. S_OK on success.
HRESULT WriteProjectFile(const QString& path, const std::vector<long>& ids,
                         const ProjectItemWriter& writer = WriteProjectItem);
