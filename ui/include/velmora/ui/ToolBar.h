#pragma once
// The pieces of the tool bar that Qt has no widget for: the cool bar (a
// strip with one band and its gripper) and the separator, an 8-pixel gap
// with an etched line.

#include <QWidget>

namespace velmora::ui {

class TCoolBar final : public QWidget {
    Q_OBJECT
public:
    explicit TCoolBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TToolSeparator final : public QWidget {
    Q_OBJECT
public:
    TToolSeparator(QWidget* toolBar, const QString& name, int left);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
