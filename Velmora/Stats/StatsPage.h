#pragma once

#include "Stats/StatsModule.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace velmora::app {

class InfoRow;
class Panel;
class StatsModel;
class ValueChip;

// What every statistics page shares: the model it reads, the module's accent
// set on itself for the widgets inside, a vertical stack of panels 16
// points apart, and its value chips found by their label (for the texts
// tests read). A page redraws from the model's published state on every
// applied reading; it changes nothing in the model unless it says so.
class StatsPage : public QWidget {
    Q_OBJECT
public:
    StatsPage(StatsModel& model, StatsModule module, QWidget* parent = nullptr);

    // The value shown by the chip labelled `label`; empty when there is none.
    QString chipValue(const QString& label) const;
    // Whether that chip is shown (a page hides what this machine cannot fill).
    bool showsChip(const QString& label) const;

protected:
    // Redraws from the model; called once the page is built and after every
    // applied reading.
    virtual void refresh() = 0;
    // Call at the end of the subclass's constructor.
    void finish();

    ValueChip* chip(const QString& label, const QColor& color = {});
    void setChip(const QString& label, const QString& value);
    void showChip(const QString& label, bool shown);
    Panel* addPanel(const QString& title = {});
    QVBoxLayout* stack() const { return m_stack; }
    // Shows `rows` (label, value) as info rows in `layout`, reusing the rows
    // whose labels stay.
    static void showRows(QVBoxLayout* layout, QList<InfoRow*>& widgets, const QList<std::pair<QString, QString>>& rows,
                         QWidget* parent);
    static QList<std::pair<QString, QString>> rowTexts(const QList<InfoRow*>& widgets);

    StatsModel& m_model;

private:
    QVBoxLayout* m_stack;
    QList<ValueChip*> m_chips;
};

} // namespace velmora::app
