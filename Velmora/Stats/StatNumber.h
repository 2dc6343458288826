#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace velmora::app {

class SymbolView;

// A symbol on a tinted circle beside a title and a large number (the
// read/write and download/upload rates).
class StatNumber : public QWidget {
    Q_OBJECT
public:
    StatNumber(const QString& title, const QColor& color, const QString& symbol, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString title() const;
    QString value() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    SymbolView* m_symbol;
    QLabel* m_title;
    QLabel* m_value;
};

} // namespace velmora::app
