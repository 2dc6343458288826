#pragma once

#include <QAbstractButton>

namespace velmora::app {

// The chip of one authorised folder on the Organizer page: a check mark (or
// an empty circle) and the folder's text on a capsule, filled with the
// organizer's gradient while the folder is included. Clicking runs the
// page's folder choice; the chip holds no state of its own.
class FolderChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 5;
    static constexpr int symbolSize = 14;
    static constexpr int gap = 5;

    // `home` decides whether the chip reads "Home folder".
    FolderChip(const QString& path, bool isOn, const QString& home, QWidget* parent = nullptr);

    const QString& path() const { return m_path; }
    bool isOn() const { return m_isOn; }
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    bool m_isOn;
};

} // namespace velmora::app
