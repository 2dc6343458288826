/*
 * Builds the whole row in the constructor and has no way to update it, so a changed check needs a
 * new row. The status look gives one colour that the symbol, the bulb and the advice share. Qt's
 * parent tree owns the child widgets; the members only point at them.
 */
#include "Network/DoctorRow.h"

#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Network/NetworkTexts.h"

#include <QBoxLayout>
#include <QLabel>

namespace velmora::app {

namespace {

// Changes a copy of the label's palette and sets it back, so the other colour roles stay as they
// were.
void tint(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

DoctorRow::DoctorRow(const DoctorCheck& check, QWidget* parent) : QWidget(parent), m_check(check)
{
    const NetworkTexts::StatusLook look = NetworkTexts::statusLook(check.status);
    // A status without a colour of its own takes the placeholder text colour of this widget's
    // palette.
    const QColor color = look.color.value_or(palette().color(QPalette::PlaceholderText));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(spacing);

    auto* symbolColumnWidget = new QWidget(this);
    // The fixed width lets the titles of all rows start at the same x, however wide the symbol is.
    symbolColumnWidget->setFixedWidth(symbolColumn);
    auto* symbolLayout = new QVBoxLayout(symbolColumnWidget);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    m_status = new SymbolView(look.symbol, QFontMetrics(app::font(TextStyle::title3)).height(), symbolColumnWidget);
    m_status->setTint(color);
    symbolLayout->addWidget(m_status, 0, Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(symbolColumnWidget, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(lineSpacing);
    m_title = plainLabel(check.title, TextStyle::headline, this);
    m_title->setWordWrap(true);
    text->addWidget(m_title);
    m_detail = secondaryText(check.detail, TextStyle::body, this);
    text->addWidget(m_detail);
    // Without advice this block is skipped and m_fix stays null.
    if (check.fix) {
        auto* fix = new QHBoxLayout;
        fix->setSpacing(6);
        auto* bulb = new SymbolView(QStringLiteral("lightbulb.fill"), QFontMetrics(app::font(TextStyle::body)).height(), this);
        bulb->setTint(color);
        fix->addWidget(bulb, 0, Qt::AlignTop);
        m_fix = plainLabel(*check.fix, TextStyle::body, this);
        m_fix->setWordWrap(true);
        tint(m_fix, color);
        fix->addWidget(m_fix, 1);
        text->addLayout(fix);
    }
    row->addLayout(text, 1);
}

} // namespace velmora::app
