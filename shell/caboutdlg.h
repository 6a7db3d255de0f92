#pragma once

#include <QDialog>

// "关于 Velmora写作助手": the program's icon, name, version, web site and rights notice.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
