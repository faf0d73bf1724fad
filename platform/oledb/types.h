/*
 * Gives the data layer the numeric types, status values, result codes and interface ids of OLE DB
 * without needing the system's own headers. The constants are inline, so each has one definition
 * however many sources include them.
 */
#pragma once
// Types and codes of the data-access contract, with the values of their public documentation.

#include "platform/core/guid.h"
#include "platform/core/hresult.h"

#include <cstddef>
#include <cstdint>

namespace oledb {

using DBTYPE = std::uint16_t;
using DBLENGTH = std::size_t;
using DBSTATUS = std::uint32_t;

inline constexpr DBTYPE DBTYPE_I2 = 2;
inline constexpr DBTYPE DBTYPE_I4 = 3;
inline constexpr DBTYPE DBTYPE_R8 = 5;
inline constexpr DBTYPE DBTYPE_VARIANT = 12;
inline constexpr DBTYPE DBTYPE_IUNKNOWN = 13;
inline constexpr DBTYPE DBTYPE_UI4 = 19;
inline constexpr DBTYPE DBTYPE_GUID = 72;
inline constexpr DBTYPE DBTYPE_WSTR = 130;

inline constexpr DBSTATUS DBSTATUS_S_OK = 0;
// A null is reported as a success status of its own, so a reader has to test for it before using
// the value.
inline constexpr DBSTATUS DBSTATUS_S_ISNULL = 3;

// The high bit is clear, so SUCCEEDED() holds for these two: a fetch loop must compare with the
// code itself to notice the end.
inline constexpr HRESULT DB_S_ENDOFROWSET = 0x00040EC6;
inline constexpr HRESULT DB_S_NORESULT = 0x00040EC9;
// The value is above the largest signed 32-bit number, hence the unsigned literal and the cast. It
// becomes negative, which is what FAILED() tests.
inline constexpr HRESULT DB_E_ERRORSINCOMMAND = static_cast<HRESULT>(0x80040E14u);
inline constexpr HRESULT DB_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x80040E10u);
inline constexpr HRESULT DB_E_NOTABLE = static_cast<HRESULT>(0x80040E37u);
inline constexpr HRESULT DB_E_BADTYPE = static_cast<HRESULT>(0x80040E30u);
inline constexpr HRESULT DB_SEC_E_AUTH_FAILED = static_cast<HRESULT>(0x80040E4Du);
inline constexpr HRESULT XACT_E_XTIONEXISTS = static_cast<HRESULT>(0x8004D013u);
inline constexpr HRESULT XACT_E_NOTRANSACTION = static_cast<HRESULT>(0x8004D00Eu);

// Identities of the interfaces through which a failed call was made (kept with its error).
inline constexpr IID IID_ICommand{0x0c733a63, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
// The command, initialize, open-rowset and rowset ids differ in their first field alone.
inline constexpr IID IID_IDBInitialize{0x0c733a8b, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
inline constexpr IID IID_IOpenRowset{0x0c733a69, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
inline constexpr IID IID_IRowset{0x0c733a7c, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
inline constexpr IID IID_ITransaction{0x0fb15084, 0xaf41, 0x11ce, {0xbd, 0x2b, 0x20, 0x4c, 0x4f, 0x4f, 0x50, 0x20}};

} // namespace oledb
