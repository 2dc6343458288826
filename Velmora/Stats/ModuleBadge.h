#pragma once

#include "Stats/StatsModule.h"

#include <QWidget>

namespace velmora::app {

// A module's square badge: its symbol in white on a gradient of its accent.
class ModuleBadge : public QWidget {
    Q_OBJECT
public:
    ModuleBadge(StatsModule module, int size, QWidget* parent = nullptr);
    void setModule(StatsModule module);
    StatsModule module() const { return m_module; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatsModule m_module;
    int m_size;
};

} // namespace velmora::app
