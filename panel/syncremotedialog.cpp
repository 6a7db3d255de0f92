/*
 * Asks for one line of text and keeps OK in step with it: each edit reads the field back through
 * remote() and enables OK only when something is left after trimming. The same accessor serves the
 * caller, so the text that was judged is the text handed out.
 */
#include "panel/syncremotedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SyncRemoteDialog::SyncRemoteDialog(const QString& storyName, const QString& remote, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("syncRemoteDialog"));
    setWindowTitle(QStringLiteral("同步远程"));
    auto* explanation = new QLabel(
        QStringLiteral("“%1”同步到哪里？填 rclone 的远程路径，如 网盘:小说（远程在用户文件夹的 "
                       "rclone.conf 里配置，可用 rclone config 编辑），或连接字符串。")
            .arg(storyName),
        this);
    explanation->setWordWrap(true);
    auto* caption = new QLabel(QStringLiteral("远程(&R)："), this);
    m_pRemote = new QLineEdit(remote, this);
    m_pRemote->setObjectName(QStringLiteral("remote"));
    m_pRemote->setAccessibleName(QStringLiteral("远程"));
    m_pRemote->setMinimumWidth(420);
    caption->setBuddy(m_pRemote);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    m_pOk->setText(QStringLiteral("确定"));
    m_pOk->setAccessibleName(QStringLiteral("确定"));
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("取消"));
    cancel->setAccessibleName(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The constructor's parameter remote hides the method of that name here, hence this->.
    const auto check = [this] { m_pOk->setEnabled(!this->remote().isEmpty()); };
    connect(m_pRemote, &QLineEdit::textChanged, this, check);
    // The text given to the constructor came before the connection, so the first state is set by
    // hand; an empty remote starts with OK disabled.
    check();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(caption);
    layout->addWidget(m_pRemote);
    layout->addWidget(buttons);
}

// Trimmed, so a field of three spaces counts as empty.
QString SyncRemoteDialog::remote() const
{
    return m_pRemote->text().trimmed();
}
