#pragma once

#include <QWidget>

class QLabel;

namespace velmora::app {

// Shown in place of a screen when the activity database could not be
// opened: the error and the database file, no actions. When the disk that
// holds it is full (`diskFull`), the page says so and what to do instead of
// the database's own error, which is English and goes to the log.
class DatabaseUnavailableView : public QWidget {
    Q_OBJECT
public:
    DatabaseUnavailableView(const QString& error, const QString& databasePath, bool diskFull = false,
                            QWidget* parent = nullptr);

    QString title() const;
    QString description() const;

private:
    QLabel* m_title;
    QLabel* m_description;
};

} // namespace velmora::app
