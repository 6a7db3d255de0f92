#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;

// Picks one place, person or organisation of the story by name.
class CDiaSelect : public QDialog {
    Q_OBJECT

public:
    // kind is "space", "role" or "group"; names are that kind's names in model order.
    CDiaSelect(const QString& kind, const QStringList& names, QWidget* parent = nullptr);

    QString kind() const { return m_kind; }
    // Results of OK: the first selected name (empty when nothing was selected) and its position,
    // which is the record's index in the story.
    QString pickedName() const { return m_pickedName; }
    int pickedIndex() const { return m_pickedIndex; }

    QListWidget* list() const { return m_pList; }

    void accept() override;

private:
    QString m_kind;
    QString m_pickedName;
    int m_pickedIndex = -1;
    QListWidget* m_pList;
};
