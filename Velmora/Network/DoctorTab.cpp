/*
 * Shows the doctor's run purely from the model's state: the constructor builds the widgets once
 * and refresh() fills them. A click calls diagnose() on the model, whose doctorChanged signal
 * leads back to refresh(), so the tab keeps no run state of its own. Rows are added as checks
 * arrive and rebuilt only when those on screen no longer match the start of the model's list.
 */
#include "Network/DoctorTab.h"

#include "Design/Card.h"
#include "Design/FeatureIcon.h"
#include "Design/PrimaryButton.h"
#include "Design/SeverityLook.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Network/DoctorRow.h"
#include "Network/NetworkModel.h"
#include "Network/NetworkTexts.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

namespace velmora::app {

namespace {

constexpr int introPadding = 18;
constexpr int introSpacing = 16;
constexpr int introIconSize = 56;
constexpr int listPadding = 4;
constexpr int progressMargin = 12;
constexpr int buttonExtraHeight = 8;

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

DoctorTab::DoctorTab(NetworkModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The introduction with the run button.
    auto* intro = new QWidget(this);
    auto* introRow = new QHBoxLayout(intro);
    introRow->setContentsMargins(0, 0, 0, 0);
    introRow->setSpacing(introSpacing);
    introRow->addWidget(new FeatureIcon(Feature::network, introIconSize, intro), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    QLabel* title = plainLabel(L("Internet not working right?"), TextStyle::title3, intro, QFont::DemiBold);
    title->setWordWrap(true);
    words->addWidget(title);
    words->addWidget(secondaryText(L("One click checks your connection, Wi-Fi, router, DNS, websites and stability, "
                                     "and tells you what is wrong and how to fix it."),
                                   TextStyle::body, intro));
    introRow->addLayout(words, 1);
    m_run = new PrimaryButton(QString(), intro);
    m_run->setIcon(SymbolIcon::icon(QStringLiteral("stethoscope"), Qt::white));
    // The button has its icon but no text yet, so the minimum is that hint plus 8 pixels;
    // refresh() sets the text later.
    m_run->setMinimumHeight(m_run->sizeHint().height() + buttonExtraHeight);
    connect(m_run, &QPushButton::clicked, &m_model, &NetworkModel::diagnose);
    introRow->addWidget(m_run, 0, Qt::AlignVCenter);
    column->addWidget(card(intro, introPadding));

    // The verdict line, not on a card.
    m_verdict = new QWidget(this);
    auto* verdictRow = new QHBoxLayout(m_verdict);
    verdictRow->setContentsMargins(0, 0, 0, 0);
    verdictRow->setSpacing(8);
    const QFont verdictFont = app::font(TextStyle::title3, QFont::DemiBold);
    m_verdictSymbol = new SymbolView(QString(), QFontMetrics(verdictFont).height(), m_verdict);
    verdictRow->addWidget(m_verdictSymbol, 0, Qt::AlignVCenter);
    m_verdictText = plainLabel(QString(), TextStyle::title3, m_verdict, QFont::DemiBold);
    m_verdictText->setWordWrap(true);
    verdictRow->addWidget(m_verdictText, 1);
    column->addWidget(m_verdict);

    // The finished checks, then "Checking…" while the run goes on.
    m_checks = new Card(listPadding, this);
    m_checks->contentLayout()->setSpacing(0);
    // The rows get a layout of their own inside the card, so that appending to it keeps them above
    // the progress row.
    m_rowColumn = new QVBoxLayout;
    m_rowColumn->setSpacing(0);
    m_checks->contentLayout()->addLayout(m_rowColumn);
    m_progress = new QWidget(m_checks);
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(progressMargin, progressMargin, progressMargin, progressMargin);
    progressRow->setSpacing(8);
    auto* spinner = new QProgressBar(m_progress);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(28, 6);
    progressRow->addWidget(spinner, 0, Qt::AlignVCenter);
    progressRow->addWidget(secondaryText(L("Checking…"), TextStyle::body, m_progress));
    progressRow->addStretch(1);
    m_checks->contentLayout()->addWidget(m_progress);
    column->addWidget(m_checks);
    column->addStretch(1);

    connect(&m_model, &NetworkModel::doctorChanged, this, &DoctorTab::refresh);
    // The model may already hold checks or a report when the tab is made, and no signal would
    // announce them.
    refresh();
}

void DoctorTab::refresh()
{
    m_run->setText(NetworkTexts::doctorButton(m_model.diagnosing()));
    m_run->setEnabled(!m_model.diagnosing());

    const auto& report = m_model.doctorReport();
    m_verdict->setVisible(report.has_value());
    if (report) {
        const SeverityLook look = SeverityLook::of(NetworkTexts::verdictSeverity(report->worst));
        m_verdictSymbol->setSymbol(look.symbol);
        m_verdictSymbol->setTint(look.color);
        m_verdictText->setText(report->verdict);
        QPalette palette = m_verdictText->palette();
        palette.setColor(QPalette::WindowText, look.color);
        m_verdictText->setPalette(palette);
    }

    // Rows are only ever appended during a run; anything else rebuilds them.
    const QList<DoctorCheck>& checks = m_model.doctorChecks();
    // Row i must show check i. With 2 rows and 3 checks of which the first two match, only the
    // third is added; with 3 rows and 0 checks, as when a new run starts, the size test fails and
    // all rows go. That test also keeps checks[i] in range.
    bool appendOnly = m_rows.size() <= checks.size();
    for (int i = 0; appendOnly && i < m_rows.size(); ++i)
        appendOnly = m_rows[i]->check() == checks[i];
    if (!appendOnly) {
        // Deleting a widget also takes it out of its layout. The lists must be cleared afterwards,
        // or the code below and rows() would use dangling pointers.
        qDeleteAll(m_rows);
        qDeleteAll(m_dividers);
        m_rows.clear();
        m_dividers.clear();
    }
    // Each row brings one divider, so both lists keep the same length and the last divider can be
    // hidden by its index: with 3 rows, dividers 0 and 1 show and 2 does not.
    for (qsizetype i = m_rows.size(); i < checks.size(); ++i) {
        auto* row = new DoctorRow(checks[i], m_checks);
        m_rows.append(row);
        m_rowColumn->addWidget(row);
        QFrame* line = divider(m_checks);
        m_dividers.append(line);
        m_rowColumn->addWidget(line);
    }
    // A divider goes between rows only.
    for (qsizetype i = 0; i < m_dividers.size(); ++i)
        m_dividers[i]->setVisible(i + 1 < m_dividers.size());
    // The progress row is a child of this card, so it appears only once the first check of a run
    // is in.
    m_checks->setVisible(!checks.isEmpty());
    m_progress->setVisible(m_model.diagnosing());
}

} // namespace velmora::app
