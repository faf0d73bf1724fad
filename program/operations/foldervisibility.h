#pragma once
// Which folders' documents a list may show the user: the folder's rights (the root's for
// documents outside any folder), asked once per folder while one list is read.

#include <unordered_map>

class CFolderVisibility {
public:
    // The rights the user must hold on a folder; the view right by default.
    explicit CFolderVisibility(unsigned long rights = 0x1) : m_rights(rights) {}
    bool Allows(long folder);

private:
    unsigned long m_rights;
    std::unordered_map<long, bool> m_known;
};
