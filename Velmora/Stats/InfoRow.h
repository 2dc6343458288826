#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace velmora::app {

// One line of facts: an optional colour dot, the label on the left and the
// value on the right (selectable, so it can be copied). Both plain text.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QString& label, const QString& value, const QColor& swatch = {}, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString label() const;
    QString value() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    QLabel* m_value;
    QColor m_swatch;
};

} // namespace velmora::app
