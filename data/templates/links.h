#pragma once
// Links kept as ordered pairs of ids (templates to templates, project items to project items).

#include <QString>
#include <vector>

// Runs the link query (one marker: the id) and sorts each pair (a, b) into the lists: a == id
// appends b to `second` (what the element links to), b == id appends a to `first` (what links
// to it); a pair of the element with itself lands in both. The lists are not emptied first.
// False after a reported failure, ids appended before it kept.
bool DB_LoadPairLinks(const QString& text, long id, std::vector<long>& first, std::vector<long>& second);
