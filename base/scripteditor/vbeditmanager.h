#pragma once
// The script editors of the process: searching modules for find in files.

#include <QString>

class FIND_IN_FILES;
struct FIND_IN_FILES_RESULT;

class CVBEditManager {
public:
    // Searches one script module. A name the redirection cannot resolve goes to OnItemNotFound;
    // a module stored packed is not searched.
    void FindInFiles(const QString& moduleName, FIND_IN_FILES& search);
};
