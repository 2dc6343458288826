/*
 * Shows one of two faces in a single column, sign-in or clean-up, depending on whether the
 * settings hold a mail account. A settings change runs refreshFace, which swaps the face only when
 * the other kind is needed, and a preview change runs refreshPreview, which opens, updates or
 * closes the sheet. Both run once at construction to pick up the present state.
 */
#include "Mail/MailView.h"

#include "AppModel/AppServices.h"
#include "Design/Feature.h"
#include "Mail/MailCleanupView.h"
#include "Mail/MailModel.h"
#include "Mail/MailPreviewSheet.h"
#include "Mail/MailSignInView.h"

#include <QVBoxLayout>

namespace velmora::app {

MailView::MailView(MailModel& model, AppServices& app, QWidget* parent) : QWidget(parent), m_model(model), m_app(app)
{
    setWindowTitle(title(Feature::mail));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_app, &AppServices::settingsChanged, this, &MailView::refreshFace);
    connect(&m_model, &MailModel::previewChanged, this, &MailView::refreshPreview);
    refreshFace();
    refreshPreview();
}

MailSignInView* MailView::signInView() const
{
    return qobject_cast<MailSignInView*>(m_face.data());
}

MailCleanupView* MailView::cleanupView() const
{
    return qobject_cast<MailCleanupView*>(m_face.data());
}

MailPreviewSheet* MailView::previewSheet() const
{
    return m_sheet;
}

void MailView::refreshFace()
{
    const bool signedIn = m_app.settings().mailAccount.has_value();
    // settingsChanged can come for settings that have nothing to do with mail. A face of the right
    // kind is kept, and with it whatever the user has typed or scrolled to.
    if (m_face && (signedIn ? cleanupView() != nullptr : signInView() != nullptr))
        return;
    if (m_face) {
        // The old face may be inside one of its own signals (a confirmation).
        m_column->removeWidget(m_face);
        // The old face lives on until the event loop deletes it, so it is hidden now to keep it
        // from showing beside the new one.
        m_face->hide();
        m_face->deleteLater();
    }
    if (signedIn)
        m_face = new MailCleanupView(m_model, m_app, this);
    else
        m_face = new MailSignInView(m_model, this);
    m_column->addWidget(m_face);
    m_face->show();
}

void MailView::refreshPreview()
{
    const auto& message = m_model.previewMessage();
    if (!message) {
        if (m_sheet) {
            // m_sheet is cleared before the sheet closes, so that the finished handler below no
            // longer recognises the sheet and does not clear the preview a second time.
            MailPreviewSheet* sheet = m_sheet;
            m_sheet = nullptr;
            sheet->close();
        }
        return;
    }
    if (!m_sheet) {
        m_sheet = new MailPreviewSheet(*message, m_model.previewText(), this);
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        MailPreviewSheet* sheet = m_sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            // True only when the sheet was closed from its own side, for instance by the user; the
            // model must then be told that the preview is over.
            if (m_sheet == sheet) {
                m_sheet = nullptr;
                m_model.clearPreview();
            }
        });
        m_sheet->open();
        return;
    }
    // The message is set again only when another one is previewed, while the text is always passed
    // on, as it may change for the same message.
    if (m_sheet->message().id() != message->id())
        m_sheet->setMessage(*message);
    m_sheet->setText(m_model.previewText());
}

} // namespace velmora::app
