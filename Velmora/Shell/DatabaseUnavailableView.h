#pragma once

#include <QWidget>

class QLabel;

namespace velmora::app {

// Shown in place of every screen when the activity database could not be
// opened: the error and the database file, no actions.
class DatabaseUnavailableView : public QWidget {
    Q_OBJECT
public:
    DatabaseUnavailableView(const QString& error, const QString& databasePath, QWidget* parent = nullptr);

    QString title() const;
    QString description() const;

private:
    QLabel* m_title;
    QLabel* m_description;
};

} // namespace velmora::app
