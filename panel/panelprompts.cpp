/*
 * Puts the panel's questions to the user through Qt's modal boxes and file dialogs. Each call
 * blocks until the user answers, and a cancelled path question comes back as an empty string that
 * callers have to test for.
 */
#include "panel/panelprompts.h"

#include "commands/apptitle.h"
#include "panel/core/storybackup.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

const char* const kStoryFilter = "db Fliex(*.db);;All Files (*)";

} // namespace

QString PanelPrompts::title()
{
    return appTitle();
}

void PanelPrompts::message(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, title(), text, QMessageBox::Ok);
}

bool PanelPrompts::confirm(QWidget* parent, const QString& text)
{
    // Closing the box with Escape counts as Cancel, so only an explicit OK gives true; Enter picks
    // OK, the default button.
    return QMessageBox::question(
               parent, title(), text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

QString PanelPrompts::openStoryPath(QWidget* parent)
{
    QFileDialog dialog(parent, title(), QString(), QString::fromUtf8(kStoryFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The backups made when a story is closed are one click away.
    QList<QUrl> places = dialog.sidebarUrls();
    // Appended to the existing sidebar entries, since setSidebarUrls replaces the whole list.
    places << QUrl::fromLocalFile(QString::fromStdString(StoryBackup::DefaultFolder()));
    dialog.setSidebarUrls(places);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string on an empty list, where indexing would assert.
    return dialog.selectedFiles().value(0);
}

QString PanelPrompts::saveStoryPath(QWidget* parent, const QString& suggestedName)
{
    return QFileDialog::getSaveFileName(
        parent, title(), suggestedName, QString::fromUtf8(kStoryFilter));
}

QString PanelPrompts::exportFolder(QWidget* parent)
{
    return QFileDialog::getExistingDirectory(parent, title());
}

int PanelPrompts::execDialog(QDialog& dialog)
{
    return dialog.exec();
}
