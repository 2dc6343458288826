#pragma once

#include <QListView>

namespace velmora::app {

// A list of painted rows inside a scrolling column: no scroll bars and no
// frame of its own, always as tall as all its rows, so the column around
// it scrolls instead. Rows are not selectable.
class RowList : public QListView {
    Q_OBJECT
public:
    explicit RowList(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

private:
    void fitToRows();
};

} // namespace velmora::app
