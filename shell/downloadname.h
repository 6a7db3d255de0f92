#pragma once

#include <QString>

// The file name a download is offered under: the name the server or the page suggests, reduced
// to a plain name inside the download folder. Percent-encoding is decoded first, then every
// folder part, control and format character and leading dot is dropped ("../.bashrc" becomes
// "bashrc"), and the name is cut to what a Linux file name holds (255 bytes), keeping its
// extension.
class DownloadName {
public:
    static QString safeBaseName(const QString& suggested);
    // Used when nothing is left of the suggested name.
    static QString fallbackName();
};
