#pragma once

#include <QLabel>

namespace velmora::app {

// A small section heading: the text in capitals, caption size, semibold,
// secondary colour, slightly spaced, filling the width.
class SectionTitle : public QLabel {
    Q_OBJECT
public:
    explicit SectionTitle(const QString& text, QWidget* parent = nullptr);
};

} // namespace velmora::app
