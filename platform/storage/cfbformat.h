#pragma once
// The on-disk compound-file format: parsing a whole file image into a tree of
// storages and streams, and writing such a tree back as a file image.
// Everything above this (modes, locks, transactions, COM-style objects) lives
// in storage.cpp; this file knows only bytes.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace cfb {

// One element of the tree. The flags at the end are run-time state of the
// object layer and are never written to a file.
struct Node {
    QString name;
    bool isStorage = false;
    std::array<uint8_t, 16> clsid{};
    uint32_t stateBits = 0;
    uint64_t created = 0; // FILETIME, storages only
    uint64_t modified = 0; // FILETIME, storages only
    QByteArray data; // streams only
    std::vector<std::shared_ptr<Node>> children; // storages only

    bool open = false; // an object currently works on this element
    bool reverted = false; // detached by revert, commit-over or destroy
};
using NodePtr = std::shared_ptr<Node>;

enum class ParseError {
    None,
    NotCompound, // too short or without the signature
    OldFormat, // a header version we do not read
    Corrupt, // inconsistent structures: cycles, out-of-range sectors, bad entries
    Truncated, // a structure points past the end of the file
};

struct ParseResult {
    ParseError error = ParseError::None;
    NodePtr root; // a storage named "Root Entry" when error is None
};

// True when the bytes begin with the compound-file signature.
bool hasSignature(const QByteArray& image);

// Reads a complete file image. Never reads out of bounds, never follows a
// chain twice through one sector, never allocates more than the image holds.
ParseResult parse(const QByteArray& image);

// Writes the tree (root must be a storage) as a version 3 file image with
// 512-byte sectors, a mini stream for streams below 4,096 bytes and a
// balanced red-black directory tree per storage.
QByteArray serialize(const Node& root);

// Element names: at most 31 UTF-16 units, not empty, none of / \ : !
bool isValidName(const QString& name);
// The format's ordering of sibling names: shorter first, then by the
// upper-case form of each UTF-16 unit. Equal means "the same element".
int compareNames(const QString& a, const QString& b);

// Deep copy of a subtree (run-time flags cleared).
NodePtr clone(const Node& node);
// Marks a detached subtree so that objects still holding it report reverted.
void markReverted(Node& node);
// Child lookup by the format's name comparison.
NodePtr findChild(const Node& storage, const QString& name);

} // namespace cfb
