#pragma once

#include <QStringList>
#include <QWidget>

class QPushButton;

namespace velmora::app {

// The note under the results when some Library locations could not be read:
// each given line, then the sentence on how to include them, and the button
// that opens the matching settings page where this system has one (here it
// has none, so the button is hidden).
class FullDiskAccessNote : public QWidget {
    Q_OBJECT
public:
    static constexpr auto settingsLink = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

    explicit FullDiskAccessNote(const QStringList& notes, QWidget* parent = nullptr);

    QStringList lines() const;
    QPushButton* openButton() const { return m_open; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_lines;
    QPushButton* m_open;
};

} // namespace velmora::app
