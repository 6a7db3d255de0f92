#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for the remote a story is synced with: an rclone path ("网盘:小说", a remote of the
// user's rclone.conf) or a connection string. OK stays disabled while the field is empty.
class SyncRemoteDialog : public QDialog {
    Q_OBJECT

public:
    SyncRemoteDialog(const QString& storyName, const QString& remote, QWidget* parent = nullptr);

    QString remote() const;
    QLineEdit* remoteEdit() const { return m_pRemote; }

private:
    QLineEdit* m_pRemote = nullptr;
    QPushButton* m_pOk = nullptr;
};
