#pragma once

// Command and message ids of the whole program. The values are fixed: menus, the toolbar, the
// writing panel, the composite view and the posted messages all refer to them by number.

// Window messages, posted to the Qt event loop as PostedMessage events (postedmessage.h).
constexpr int WM_USER_BASE = 1024;
constexpr int UM_REOPEN_BROWSER = WM_USER_BASE + 110; // 1134: browser view -> main frame
constexpr int UM_BROWSER_REFRESH = WM_USER_BASE + 111; // 1135: browser view -> itself
constexpr int UM_COMPOSITE_REFRESH = WM_USER_BASE + 114; // 1138: writing panel -> main frame
constexpr int UM_PROGRESS = WM_USER_BASE + 115; // 1139: writing panel -> main frame
constexpr int UM_COMPOSITE_SCROLLSIZE = WM_USER_BASE + 116; // 1140: composite view -> itself
constexpr int UM_COMPOSITE_SELECT = WM_USER_BASE + 117; // 1141: composite view -> itself

// UM_REOPEN_BROWSER with both parameters at this value: open the new window maximized.
constexpr int REOPEN_MAXIMIZED = 10000;

// Dialog results and the "return" button of the full-screen window.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int ID_RETURN_BUTTON = 1070;

// Window buttons at the right end of the toolbar.
constexpr int ID_WINDOW_CLOSE_BUTTON = 1000;
constexpr int ID_WINDOW_MAXIMIZE_BUTTON = 1001;
constexpr int ID_WINDOW_MINIMIZE_BUTTON = 1002;

// Favourite menu items: entry i has id ID_FAVOURITE_FIRST + i; only the first 64 can be opened.
constexpr int ID_FAVOURITE_FIRST = 10000;
constexpr int ID_FAVOURITE_LAST = 10063;

// Toolbar controls and main menu commands.
constexpr int ID_TITLE_TEXT = 32771; // the title text on the toolbar
constexpr int ID_ADDRESS_BOX = 32772; // a history entry was picked in the address box
constexpr int ID_MAIN_MENU = 32773; // "主菜单"
constexpr int ID_GO_BACK = 32774; // "后退"
constexpr int ID_GO_FORWARD = 32775; // "前进"
constexpr int ID_NEW_WINDOW_NAVIGATE = 32776; // "开新窗口并导航"
constexpr int ID_REFRESH = 32777; // "刷新"
constexpr int ID_STOP = 32778; // "停止"
constexpr int ID_HOME_PAGE = 32779; // "官网主页" / "主页"
constexpr int ID_FORBID_NEW_WINDOWS = 32786; // "禁止衍生新窗口"
constexpr int ID_ALLOW_NEW_WINDOWS = 32788; // "允许衍生新窗口"
constexpr int ID_ADD_FAVOURITE = 32790; // "加入收藏夹"
constexpr int ID_OPEN_FAVOURITES = 32792; // "打开收藏夹" (toolbar pop-up)
constexpr int ID_EDIT_FAVOURITES = 32810; // "编辑收藏夹"
constexpr int ID_FULL_SCREEN = 32815; // "全屏显示"
constexpr int ID_HELP_DOCUMENT = 32846; // "帮助及免责声明" / "帮助文档"
constexpr int ID_BLOCK_IMAGES = 32852; // "屏蔽图片"
constexpr int ID_BLOCK_SCRIPTS = 32853; // "屏蔽脚本"
constexpr int ID_BLOCK_JAVA = 32854; // "屏蔽Java "
constexpr int ID_BLOCK_ACTIVEX = 32855; // "屏蔽活动对象"
constexpr int ID_CLOSE_PAGE = 32856; // "关闭当前网页"
constexpr int ID_SHOW_WRITING_PANEL = 32864; // "显示写作面板" / toolbar button "写作面板"

// The writing menu "写作菜单", handled by the writing panel.
constexpr int ID_REFRESH_COMPOSITE = 32858; // "刷新综合视图"
constexpr int ID_EXPORT_STORY = 32860; // "导出作品"
constexpr int ID_SETUP_COMPOSITE = 32862; // "设置综合视图"
constexpr int ID_COUNT_CHAPTER = 32866; // "统计当前章字数"

// Standard commands, with the values the original resources use.
constexpr int ID_FILE_NEW = 57600; // Ctrl+N: a new browser window
constexpr int ID_FILE_OPEN = 57601; // Ctrl+O
constexpr int ID_FILE_SAVE = 57603; // Ctrl+S
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_PRINT = 57607; // Ctrl+P: print the active view
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
constexpr int ID_EDIT_COPY = 57634; // Ctrl+C, Ctrl+Insert
constexpr int ID_EDIT_CUT = 57635; // Ctrl+X, Shift+Delete
constexpr int ID_EDIT_PASTE = 57637; // Ctrl+V, Shift+Insert
constexpr int ID_EDIT_UNDO = 57643; // Ctrl+Z, Alt+Backspace
constexpr int ID_WINDOW_CASCADE = 57650; // "层叠窗口"
constexpr int ID_WINDOW_TILE_HORZ = 57651; // "平铺窗口（垂直）": one above another
constexpr int ID_WINDOW_TILE_VERT = 57652; // "平铺窗口（水平）": side by side
constexpr int ID_APP_ABOUT = 57664; // "关于 Velmora写作助手..."
constexpr int ID_APP_EXIT = 57665; // "退出(&X)"
constexpr int ID_NEXT_PANE = 57680; // F6
constexpr int ID_PREV_PANE = 57681; // Shift+F6

// Resource ids that name things other code refers to.
constexpr int IDR_MAINFRAME = 128; // main frame: title, icon, toolbar, accelerators
constexpr int IDR_BROWSER = 129; // browser window template
constexpr int IDR_POPUPMENUS = 136; // the pop-up menus, taken by position (below)
constexpr int IDR_EVENTVIEW = 151; // composite view template
constexpr int IDD_WRITING_PANEL = 1076;

// Positions of the pop-ups in the menu resource IDR_POPUPMENUS.
constexpr int POPUP_MAIN_MENU = 0; // "主菜单"
constexpr int POPUP_FAVOURITES = 1; // "打开收藏夹"
constexpr int POPUP_IMAGE_SEARCH = 2; // "相似图片（人脸）搜索", kept only for the positions
constexpr int POPUP_WRITING_MENU = 3; // "写作菜单"
