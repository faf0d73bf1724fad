#pragma once
// The numbers of the dialog designer: its commands (the document's, the view's and the tool
// palette's), the messages it exchanges with the main window and the property pane, and the
// resources of its frame.

#include "base/foundation/commandids.h"
#include "base/foundation/messages.h"
#include "platform/core/types.h"

enum : UINT {
    ID_DESIGN_TEST_RUN = 36000,
    ID_DESIGN_FONT = 36001,
    ID_DESIGN_ALIGN_LEFT = 36002,
    ID_DESIGN_ALIGN_RIGHT = 36003,
    ID_DESIGN_ALIGN_TOP = 36004,
    ID_DESIGN_ALIGN_BOTTOM = 36005,
    ID_DESIGN_SAME_WIDTH = 36006,
    ID_DESIGN_SAME_HEIGHT = 36007,
    ID_DESIGN_SAME_SIZE = 36008,
    ID_DESIGN_CENTER_HORZ = 36009,
    ID_DESIGN_CENTER_VERT = 36010,
    ID_DESIGN_SNAP = 36011,
    ID_DESIGN_SHOW_PROGRAM = 36012,
    ID_DESIGN_GRID_SETUP = 36013,
    ID_DESIGN_SHOW_GRID = 36014,
    ID_DESIGN_BUTTONS_RIGHT = 36015,
    ID_DESIGN_BUTTONS_BOTTOM = 36016,
    ID_DESIGN_TAB_ORDER = 36017,
    ID_DESIGN_SPACE_HORZ = 36018,
    ID_DESIGN_SPACE_VERT = 36019,
    ID_DESIGN_TO_FRONT = 36020,
    ID_DESIGN_TO_BACK = 36021,
    ID_DESIGN_AUTO_SIZE = 36022,
    ID_DESIGN_LOCK = 36023,
    ID_DESIGN_SIZE_TO_CONTENT = 36025,
    ID_DESIGN_COMPILE = 36026,
    ID_DESIGN_SELECT_PAGE_ITEMS = 36027,
    ID_DESIGN_TOOL_FIRST = 36100, // the select tool; 36101-36118 the item kinds 1-18
    ID_DESIGN_TOOL_LAST = 36118,
    ID_DESIGN_PALETTE_BAR = 36119,
    ID_DESIGN_LAYOUT_BAR = 36120,
    ID_DESIGN_GOTO_ERROR = 36121,
    // The script editor's "run in document": the frame comes to the top and the dialog runs.

    // The main window's property pane is shown or hidden by ID_PROPERTY_PANE
    // (base/foundation/commandids.h); whether it is visible: WM_ZEM_FLOATSTATE with
    // FLOAT_PROPERTY_PANE.

    // Status-bar panes of the designer's frame: ID_INDICATOR_DESIGN_POS and _SIZE (commandids.h).

    // Resources of the designer.
    IDR_DIALOG_DESIGNER = 6001, // menu, accelerators and title of the designer's frames
    IDR_DESIGNER_CONTEXT = 6100, // context menus: 0 dialog, 1 item, 2 several, 3 tab headers, 4 hosted control
    IDR_DESIGNER_BARS_CONTEXT = 6101, // the frame's bars
    IDR_DESIGNER_MAIN_BAR = 17048,
    IDR_DESIGNER_PALETTE = 17050,
    IDR_DESIGNER_LAYOUT_BAR = 17052,
    IDD_GRID_SETUP = 800,
    IDD_INSERT_CONTROL = 802,

    // The in-place caption editor's control id and its notifications to the view.
    IDC_CAPTION_EDIT = 511,
    CEN_COMMIT = 0x604,
    CEN_CANCEL = 0x605,
};
