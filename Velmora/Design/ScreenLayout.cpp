/*
 * Builds the top of a tool's screen and hands back the column it sits in: header and divider go in
 * first, so whatever the caller adds lands below them, edge to edge.
 */
#include "Design/ScreenLayout.h"

#include "Design/PageHeader.h"

#include <QBoxLayout>
#include <QFrame>

namespace velmora::app {

QVBoxLayout* screenLayout(QWidget* screen, Feature feature, QWidget* trailing)
{
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageHeader(feature, std::nullopt, std::nullopt, trailing, screen));
    auto* divider = new QFrame(screen);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    return column;
}

} // namespace velmora::app
