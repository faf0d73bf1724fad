#pragma once
// Resource ids of the operation editor and its dialogs (templates, strings, commands, bars).

#include "base/foundation/commandids.h"
#include "platform/ui/wintypes.h"
#include "program/shell/ids.h"

enum : UINT {
    IDD_OPERATION_GENERAL = 599,
    IDC_OPERATION_NAME = 1045,
    IDC_OPERATION_DOC_NO = 11082,
    IDC_OPERATION_DATE = 1031,
    IDC_OPERATION_SUM = 3027,
    IDC_OPERATION_TAG = 1036,
    IDC_OPERATION_FORM = 3150,
    IDC_OPERATION_TEMPLATE = 11083,
    IDC_OPERATION_MEMO = 3008,
    IDC_OPERATION_DONE = 11040,
    IDC_OPERATION_INCOMPLETE = 3001, // the note that the operation is not complete
    IDD_OPERATION_TRANS = 524,
    IDC_OPERATION_TRANS_BUTTONS = 11001,
    IDC_OPERATION_TRANS_GRID_PLACE = 1082, // marks where the grid of transactions goes
    IDD_PRICE_QTY_SUM = 557,
    IDC_PQS_QTY = 3025, // quantity, price and sum follow each other: the dialog walks them by number
    IDC_PQS_PRICE = 3026,
    IDC_PQS_SUM = 3027,
    IDC_PQS_UNIT = 3028,
    IDC_PQS_BASE_CURRENCY = 3029,
    IDC_PQS_DERIVED = 3031, // the check box and the group of the derived unit's quantity, unit and price
    IDC_PQS_DERIVED_GROUP = 11064,
    IDC_PQS_DERIVED_QTY = 11005,
    IDC_PQS_DERIVED_UNIT = 11006,
    IDC_PQS_DERIVED_PRICE = 11007,
    IDD_LINK_MAP = 498,
    IDC_LINK_MAP_BUTTONS = 11001,
    IDC_LINK_MAP_TREE = 11000,

    IDR_TRANS_BAR = 17068,
    IDR_LINK_MAP_BAR = 17112,
    IDC_TRANS_GRID = 53452,

    IDS_OPERATION_CAPTION = 22003, // "Операция %1"
    IDS_EDIT_SAVE_FAILED = 28054,
    IDS_TEMPLATE_NOT_STARTED = 28056,
    IDS_MIXED_BALANCE = 28103,
    IDS_UNLINK_CONFIRM = 28528,

    ID_TRANS_EDIT_CELL = 33282,
    ID_LINK_GO = 1011,
    ID_LINK_ADD = 31080,
    ID_LINK_REMOVE = 31081,
};
