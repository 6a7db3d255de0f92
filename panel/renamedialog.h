#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the new name of a place, person, organisation or event.
class RenameDialog : public QDialog {
    Q_OBJECT

public:
    RenameDialog(const QString& oldName, QWidget* parent = nullptr);

    QString newName() const;
    QLineEdit* nameEdit() const { return m_pName; }

private:
    QLineEdit* m_pName = nullptr;
};
