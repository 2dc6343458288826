#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace velmora::app {

class FittedLabel;

// A small titled number: an optional symbol on a tinted circle, the value
// above its title, on a faint rounded background.
class StatTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int symbolFrame = 30;

    StatTile(const QString& title, const QString& value, std::optional<QString> symbol, const QColor& tint,
             QWidget* parent = nullptr);

    void setValue(const QString& value);
    FittedLabel* valueLabel() const { return m_value; }
    FittedLabel* titleLabel() const { return m_title; }
    // The symbol's circle; absent when the tile has no symbol.
    QWidget* symbolBadge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_badge = nullptr;
    FittedLabel* m_value;
    FittedLabel* m_title;
};

} // namespace velmora::app
