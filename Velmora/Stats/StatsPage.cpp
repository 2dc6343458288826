/*
 * Provides the frame a statistics page is built in: an accent, a vertical stack of panels and
 * chips addressed by label. The constructor prepares the stack, the subclass fills it, and
 * finish() then ties refresh() to the model's updates.
 */
#include "Stats/StatsPage.h"

#include "Stats/InfoRow.h"
#include "Stats/Panel.h"
#include "Stats/StatsModel.h"
#include "Stats/ValueChip.h"

#include <QVBoxLayout>

namespace velmora::app {

namespace {
constexpr int sectionSpacing = 16;
} // namespace

StatsPage::StatsPage(StatsModel& model, StatsModule module, QWidget* parent) : QWidget(parent), m_model(model)
{
    // Set before any child exists, so widgets that look up the accent while being built already
    // find it.
    setStatsAccent(this, accent(module));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(sectionSpacing);
}

// Left to the subclass because refresh() is pure virtual and cannot be called from this class's
// constructor. The stretch keeps panels at the top, so they must be added before it.
void StatsPage::finish()
{
    m_stack->addStretch();
    connect(&m_model, &StatsModel::updated, this, &StatsPage::refresh);
    refresh();
}

ValueChip* StatsPage::chip(const QString& label, const QColor& color)
{
    // The page owns the chip, but the caller has to place it in a layout.
    auto* chip = new ValueChip(label, color, this);
    m_chips.append(chip);
    return chip;
}

void StatsPage::setChip(const QString& label, const QString& value)
{
    for (ValueChip* c : m_chips)
        if (c->label() == label)
            c->setValue(value);
}

void StatsPage::showChip(const QString& label, bool shown)
{
    for (ValueChip* c : m_chips)
        if (c->label() == label)
            c->setVisible(shown);
}

bool StatsPage::showsChip(const QString& label) const
{
    for (ValueChip* c : m_chips)
        if (c->label() == label)
            return !c->isHidden();
    // isHidden() reflects the chip's own setting, so the answer holds even while the page is not
    // on screen.
    return false;
}

QString StatsPage::chipValue(const QString& label) const
{
    for (ValueChip* c : m_chips)
        if (c->label() == label)
            return c->value();
    return {};
}

Panel* StatsPage::addPanel(const QString& title)
{
    auto* panel = new Panel(title, this);
    m_stack->addWidget(panel);
    return panel;
}

void StatsPage::showRows(QVBoxLayout* layout, QList<InfoRow*>& widgets, const QList<std::pair<QString, QString>>& rows,
                         QWidget* parent)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i < widgets.size() && widgets[i]->label() == rows[i].first) {
            widgets[i]->setValue(rows[i].second);
            continue;
        }
        // Rows can only be appended, so the first differing label drops everything from there on:
        // going from A, B, C to A, C keeps A, deletes B and C, and creates a new C.
        while (widgets.size() > i)
            delete widgets.takeLast();
        auto* row = new InfoRow(rows[i].first, rows[i].second, QColor(), parent);
        layout->addWidget(row);
        widgets.append(row);
    }
    while (widgets.size() > rows.size())
        delete widgets.takeLast();
}

QList<std::pair<QString, QString>> StatsPage::rowTexts(const QList<InfoRow*>& widgets)
{
    QList<std::pair<QString, QString>> rows;
    for (const InfoRow* row : widgets)
        rows.append({row->label(), row->value()});
    return rows;
}

} // namespace velmora::app
