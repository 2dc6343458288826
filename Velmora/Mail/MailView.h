#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace velmora::app {

class AppServices;
class MailCleanupView;
class MailModel;
class MailPreviewSheet;
class MailSignInView;

// The "Clean Up Mail" page: the sign-in form while no account is saved,
// the clean-up page once one is (each made afresh when the account comes or
// goes), and the preview sheet over either while the model previews a
// message; closing the sheet clears the preview. Main thread.
class MailView : public QWidget {
    Q_OBJECT
public:
    MailView(MailModel& model, AppServices& app, QWidget* parent = nullptr);

    // The face now shown; null when the other one is.
    MailSignInView* signInView() const;
    MailCleanupView* cleanupView() const;
    MailPreviewSheet* previewSheet() const;

private:
    void refreshFace();
    void refreshPreview();

    MailModel& m_model;
    AppServices& m_app;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_face;
    QPointer<MailPreviewSheet> m_sheet;
};

} // namespace velmora::app
