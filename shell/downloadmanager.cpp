#include "shell/downloadmanager.h"

#include "commands/apptitle.h"
#include "shell/cbrowserview.h"
#include "shell/downloadname.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace {

// Whether a browser window went to this address itself, as the user asked it to: one prompt per
// click or key (or address the user sent it to); downloads a page starts on its own are dropped.
// The request's page() is not asked: the page may be gone by now (a window re-created by a
// blocking switch), and the engine's answer then points at freed memory.
bool userWentTo(const QUrl& url)
{
    bool allowed = false;
    for (CbrowserView* view : CbrowserView::openViews()) {
        if (view->navigatedTo(url) && view->takeDownloadPermission(url))
            allowed = true;
    }
    return allowed;
}

// Where the save dialog starts: the browser's download folder, or the home folder while that
// does not exist.
QString downloadFolder(const QWebEngineProfile* profile)
{
    const QString folder = profile->downloadPath();
    return QDir(folder).exists() ? folder : QDir::homePath();
}

} // namespace

DownloadManager::DownloadManager(
    QWidget* owner, QWebEngineProfile* profile, std::function<bool()> shuttingDown)
    : QObject(owner)
    , m_pOwner(owner)
    , m_pProfile(profile)
    , m_shuttingDown(std::move(shuttingDown))
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::handle);
}

void DownloadManager::handle(QWebEngineDownloadRequest* download)
{
    if (m_shuttingDown() || !userWentTo(download->url())) {
        download->cancel();
        return;
    }
    // The name comes from the server: it must not lead out of the download folder (the engine's
    // own directory of the download already follows a "../" in it).
    const QString suggested
        = QDir(downloadFolder(m_pProfile))
              .filePath(DownloadName::safeBaseName(download->suggestedFileName()));
    QPointer<QWebEngineDownloadRequest> pending(download);
    const QString path
        = QFileDialog::getSaveFileName(m_pOwner, QStringLiteral("保存下载的文件"), suggested);
    // The dialog runs its own event loop: the download may have been cancelled meanwhile.
    if (!pending)
        return;
    if (path.isEmpty() || m_shuttingDown()) {
        download->cancel();
        return;
    }
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] {
        if (download->state() != QWebEngineDownloadRequest::DownloadInterrupted)
            return;
        QMessageBox::warning(m_pOwner, appTitle(),
            QStringLiteral("“%1”没有下载完：%2")
                .arg(download->downloadFileName(), download->interruptReasonString()),
            QMessageBox::Ok);
    });
    download->accept();
}
