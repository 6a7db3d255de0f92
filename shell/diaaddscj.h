#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the name of a new favourite ("收藏名称：").
class DiaAddScj : public QDialog {
    Q_OBJECT

public:
    explicit DiaAddScj(const QString& name, QWidget* parent = nullptr);

    QString name() const;
    QLineEdit* nameEdit() const { return m_pEdit; }

private:
    QLineEdit* m_pEdit;
};
