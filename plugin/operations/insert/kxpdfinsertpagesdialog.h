// SPDX-License-Identifier: MIT
#pragma once

// The insert-pages dialog, shell dialog 16547: size, direction and number of blank pages and
// where they go; the insertion itself runs in the dialog's task while the host's progress dialog
// shows. A request of a kind other than blank pages opens the file mode, which offers only the
// destination and ends its confirm with the "Unknown action" warning.
//
// Lifetime: the caller's reference and the modal show. While an insertion runs the dialog holds
// a reference on itself, and ShowModal (the silent one too) returns only after the task's end
// signal, so neither the dialog, its task nor the caller's request record can go under a running
// host call. A cancel before the progress dialog shows cancels the insertion; Escape waits until
// then. GUI thread only; the task's signals arrive queued.

#include "ui/kxpdfmetrostyledialog.h"

#include "core/khostaccess.h"
#include "tasks/kprogresssession.h"

#include "ikcorenotify.h"
#include "ikpagesoperacallback.h"
#include "kpdfpagesoperaparam.h"

#include <QDateTime>
#include <QSet>
#include <QSize>
#include <QSizeF>

class KPdfInsertPagesTask;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QWidget;

class KxPdfInsertPagesDialog final : public KxPdfMetroStyleDialog,
                                     public IKPdfCancelExec,
                                     public IKCoreNotify
{
    Q_OBJECT
    // From the confirm that started an insertion until its end signal (automation reads it).
    Q_PROPERTY(bool inserting READ isInserting)
public:
    explicit KxPdfInsertPagesDialog(QWidget* parent = nullptr);
    ~KxPdfInsertPagesDialog() override;

    // The creator registered with the dialog factory for 16547 while the module is loaded.
    static IShellDialogInit* createShellDialog(QWidget* parent);

    // IUnknown for all three interfaces: the shell dialog's real count.
    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Silent mode ("InsertSilence" = "true") confirms without showing the dialog and returns when
    // the insertion has ended, or at once when none started.
    HRESULT ShowModal(std::int32_t* result) override;

    // The host's progress dialog asks to stop: pause, ask, then cancel (0) or go on (1).
    std::int32_t cancel() override;

    KPdfInsertPagesTask* task() const { return m_task; }
    bool isFileMode() const { return m_kind != KPdfOperaNone && m_kind != KPdfOperaBlankPages; }
    bool isInserting() const { return m_progress.isRunning(); }
    QSize customSize() const { return m_customSize; }
    QSizeF defaultSize() const { return m_defaultSize; }
    // The page size the next confirm sends, in points (both sides clamped to 1..5080 mm).
    QSizeF confirmedSizePoints() const;
    // A temporary file this dialog made for the clipboard; the only kind it ever deletes.
    Q_INVOKABLE QString createClipboardFile();

signals:
    void sigQuit();

public slots:
    void onDesPageRangeChanged(int id);
    void onCancle();
    void onConfirm();
    void SendInsertPageBlankPageSetting();
    void onEdtPageSizeChanged();
    void onCbPageSizeChanged(int index);
    void onCbInsertDirection(int index);
    void onNewClipBoardFileFinish(const QString& path);
    void onClose();

private slots:
    void showProgressDialog();
    void onInsertDone(bool ok);
    void onProgressUpdate(int percent);
    void onValidateSrcDesPageRange();
    void onSkinChanged();
    void onDelayAfterInsertTask();
    void onInsertCancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    int dialogId() override;
    int dialogObjParamChanged() override;
    int dialogUserdataChanged() override;

private:
    enum CancelSource { CancelButton, CloseButton, OtherCaller };
    void cancelFrom(CancelSource source);
    void buildWidgets();
    void applyStyle();
    void prepareFileMode();
    void prepareBlankPages();
    void setSizeEdits(const QSize& size);
    QSize editSize() const;
    void updateCustomEntry(bool listed);
    void clampSizeEdits();
    void setDirectionFromEdits();
    QString destinationText() const;
    bool validateDestination(bool confirming);
    void insertBlankPages();
    bool checkInsertionPointLimit();
    void startInsertion(const KPdfInsertPagesRequest& request);
    void endInsertion();
    void refillPageEdit();
    void postDiagnostics(const QString& message);
    void postWinOperate(const QString& click);
    void postResult(const QString& loading);
    int pageCount() const;
    QString positionText() const { return m_position; }
    bool isSilent() const;
    void removeOwnClipboardFile(const QString& path);

    KHostAccess m_host;          // taken when made, again when the dialog prepares itself
    KPdfInsertPagesTask* m_task; // child
    KProgressSession m_progress;
    KPdfPagesOperaParam* m_request = nullptr; // the caller's, not owned
    QString m_filterIndex;
    bool m_hasFilterIndex = false;
    std::int32_t m_kind = KPdfOperaNone;
    QString m_position;
    QString m_clipboardFile;
    QSet<QString> m_ownFiles; // temporary files this dialog made
    QSizeF m_defaultSize;
    QSize m_customSize{0, 0};
    std::int32_t m_count = 1;
    QDateTime m_startTime;
    bool m_cancelled = false;
    bool m_selfHeld = false;
    QTimer* m_validateTimer; // child

    QWidget* m_blankPanel = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QComboBox* m_cbPageSize = nullptr;
    QLineEdit* m_edtPageWidth = nullptr;
    QLineEdit* m_edtPageHeight = nullptr;
    QComboBox* m_cbInsertDirection = nullptr;
    QSpinBox* m_sbInsertCount = nullptr;
    QButtonGroup* m_destination = nullptr;
    QRadioButton* m_btnDesFirstPage = nullptr;
    QRadioButton* m_btnDesLastPage = nullptr;
    QRadioButton* m_btnDesSpecPages = nullptr;
    QLineEdit* m_edtDesPageNum = nullptr;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_invalidLabel = nullptr;
    QLabel* m_helpIcon = nullptr;
    QComboBox* m_cbDesPosition = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
