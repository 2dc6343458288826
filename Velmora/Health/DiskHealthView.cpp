/*
 * Shows the disk health screen as a stack of three pages: the disk cards, a progress page and an
 * empty state. The Refresh button calls the model, the model emits changed(), and refresh() here
 * redraws from the model's entries and loading flag; the view keeps no disk data of its own. The
 * constructor starts no read, while create() does so when the model has no entries yet. The model
 * is held by reference and must outlive the view.
 */
#include "Health/DiskHealthView.h"

#include "Design/Card.h"
#include "Design/EmptyStateView.h"
#include "Design/PrimaryButton.h"
#include "Design/ScreenLayout.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Health/DiskCard.h"
#include "Health/DiskHealthModel.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

namespace velmora::app {

namespace {

constexpr int maximumColumnWidth = 900;
constexpr int columnMargin = 24;
constexpr int columnSpacing = 18;
constexpr int smartPadding = 16;

} // namespace

DiskHealthView::DiskHealthView(DiskHealthModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setWindowTitle(L("Disk Health"));
    m_refresh = new PrimaryButton(L("Refresh"), this);
    m_refresh->setIcon(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), Qt::white));
    connect(m_refresh, &QPushButton::clicked, &m_model, &DiskHealthModel::refresh);
    QVBoxLayout* page = screenLayout(this, Feature::diskHealth, m_refresh);

    m_stack = new QStackedWidget(this);

    // The disks: a centred column of cards with "What is SMART?" below.
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal scrolling the content has to fit the viewport's width, which
    // setWidgetResizable() makes it follow; long texts wrap instead.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* area = new QWidget(scroll);
    auto* centring = new QHBoxLayout(area);
    centring->setContentsMargins(columnMargin, columnMargin, columnMargin, columnMargin);
    auto* column = new QWidget(area);
    column->setMaximumWidth(maximumColumnWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(columnSpacing);
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setSpacing(columnSpacing);
    // Nested here so that m_cardColumn->parentWidget() resolves to `column`, which refresh() uses
    // as the parent of new cards.
    columnLayout->addLayout(m_cardColumn);

    auto* smart = new QWidget(column);
    auto* smartLayout = new QVBoxLayout(smart);
    smartLayout->setContentsMargins(0, 0, 0, 0);
    smartLayout->setSpacing(4);
    m_smartToggle = new QToolButton(smart);
    m_smartToggle->setText(L("What is SMART?"));
    m_smartToggle->setCheckable(true);
    m_smartToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_smartToggle->setArrowType(Qt::RightArrow);
    m_smartToggle->setAutoRaise(true);
    m_smartText = secondaryText(L("SMART is a self-test built into disks. The drive itself counts errors, wear, "
                                  "temperature and power-on time. The app reads these numbers (no administrator "
                                  "rights needed) and explains them; it never writes to the disk."),
                                TextStyle::body, smart);
    // Starts closed, matching the unchecked button and its right arrow; toggled() changes arrow
    // and text together from then on.
    m_smartText->setVisible(false);
    connect(m_smartToggle, &QToolButton::toggled, this, [this](bool open) {
        m_smartToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_smartText->setVisible(open);
    });
    smartLayout->addWidget(m_smartToggle, 0, Qt::AlignLeft);
    smartLayout->addWidget(m_smartText);
    columnLayout->addWidget(card(smart, smartPadding));
    columnLayout->addStretch(1);

    centring->addStretch(1);
    // The stretch of 100 against 1 on either side gives the column nearly all the width until it
    // reaches its maximum; the equal side stretches then centre it. An area 1248 wide has 1200
    // inside its margins, so a column of 900 leaves 150 on each side.
    centring->addWidget(column, 100);
    centring->addStretch(1);
    scroll->setWidget(area);
    // The pages are added as disks, loading, empty. content() and refresh() convert between stack
    // index and Content by a plain cast, so this order must match the enum's values.
    m_stack->addWidget(scroll);

    // Reading: a progress indicator and its text, centred.
    auto* loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    auto* busy = new QProgressBar(loading);
    // An empty range makes the bar show endless activity, as the read reports no progress.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(200);
    loadingLayout->addWidget(busy, 0, Qt::AlignHCenter);
    loadingLayout->addWidget(plainLabel(L("Reading disk health…"), TextStyle::body, loading), 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    m_stack->addWidget(loading);

    m_empty = new EmptyStateView(Feature::diskHealth, L("No disks found"), L("No physical disks could be read."), {},
                                 m_stack);
    m_stack->addWidget(m_empty);

    page->addWidget(m_stack, 1);
    connect(&m_model, &DiskHealthModel::changed, this, &DiskHealthView::refresh);
    // Comes last because it uses the button, the stack and the card column. It also shows entries
    // the model already holds.
    refresh();
}

DiskHealthView* DiskHealthView::create(DiskHealthModel& model, QWidget* parent)
{
    auto* view = new DiskHealthView(model, parent);
    // Entries from an earlier read are shown as they are. Otherwise the model emits changed()
    // inside this call, so the view is already on the loading page when it is returned.
    if (model.entries().isEmpty())
        model.refresh();
    return view;
}

DiskHealthView::Content DiskHealthView::content() const
{
    return Content(m_stack->currentIndex());
}

void DiskHealthView::refresh()
{
    m_refresh->setEnabled(!m_model.isLoading());
    const auto& entries = m_model.entries();
    // Cards stay during a new read; they are rebuilt when it is published.
    const bool rebuild = m_cards.size() != entries.size() || !m_model.isLoading();
    if (rebuild) {
        // Deleting a card also takes it out of the layout. Pointers to cards or their labels do
        // not survive a rebuild.
        qDeleteAll(m_cards);
        m_cards.clear();
        for (const DiskHealthModel::Entry& entry : entries) {
            auto* card = new DiskCard(entry, m_cardColumn->parentWidget());
            m_cards.append(card);
            m_cardColumn->addWidget(card);
        }
    }
    // Entries are tested before the loading flag, so the progress page appears only while there is
    // nothing to show.
    if (!entries.isEmpty())
        m_stack->setCurrentIndex(int(Content::disks));
    else if (m_model.isLoading())
        m_stack->setCurrentIndex(int(Content::loading));
    else
        m_stack->setCurrentIndex(int(Content::empty));
}

} // namespace velmora::app
