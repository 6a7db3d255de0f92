#pragma once

#include <QDockWidget>

// The communication bar "通讯面板": docked at the right edge and hidden; nothing shows it.
class CMsgDiaBar : public QDockWidget {
    Q_OBJECT

public:
    explicit CMsgDiaBar(QWidget* parent = nullptr);
};
