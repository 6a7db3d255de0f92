#pragma once

// Qt's own texts (the buttons and captions of its standard dialogs, the dock and tab bar
// buttons, the browser engine's menus) in Chinese, from the translations Qt ships
// (Debian package qt6-translations-l10n).
class QtTranslations {
public:
    // Loads and installs them on the running application; the number of catalogues installed,
    // 0 when none was found.
    static int install();
};
